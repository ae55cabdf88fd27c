// FakeSntpServer: an SNTP server on a free loopback UDP port, for tests of the clock calibration.
// It answers each request on its own thread with the time it is told to tell (a fixed Unix time
// in milliseconds, not its own clock), and can instead stay silent, answer as a "kiss-o'-death",
// or answer with a wrong originate time stamp. Header only; the thread stops with the object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace eng::test {

class FakeSntpServer {
public:
    enum class Mode { Answer, Silent, KissOfDeath, WrongOriginate, Unsynchronised };

    explicit FakeSntpServer(int64_t tellUtcMs, Mode mode = Mode::Answer) : tellUtcMs_(tellUtcMs), mode_(mode) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeSntpServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    FakeSntpServer(const FakeSntpServer&) = delete;
    FakeSntpServer& operator=(const FakeSntpServer&) = delete;

    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_; }
    // The first byte of the last request (leap, version, mode), for the request's shape.
    int LastFirstByte() const { return lastFirstByte_; }

private:
    static void Put32(unsigned char* p, uint32_t v) {
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
    }
    void PutTime(unsigned char* p) const {
        const int64_t ntpSec = tellUtcMs_ / 1000 + 2208988800LL;
        Put32(p, static_cast<uint32_t>(ntpSec & 0xFFFFFFFF));
        Put32(p + 4, static_cast<uint32_t>((tellUtcMs_ % 1000) * 4294967296.0 / 1000.0));
    }

    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            std::array<unsigned char, 128> in{};
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(fd_, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 48) {
                continue;
            }
            ++requests_;
            lastFirstByte_ = in[0];
            if (mode_ == Mode::Silent) {
                continue;
            }
            std::array<unsigned char, 48> out{};
            out[0] = static_cast<unsigned char>(((mode_ == Mode::Unsynchronised ? 3 : 0) << 6) | (4 << 3) | 4);
            out[1] = mode_ == Mode::KissOfDeath ? 0 : 2;  // Stratum.
            if (mode_ == Mode::KissOfDeath) {
                out[12] = 'R', out[13] = 'A', out[14] = 'T', out[15] = 'E';
            }
            std::copy(in.begin() + 40, in.begin() + 48, out.begin() + 24);  // Originate = their transmit.
            if (mode_ == Mode::WrongOriginate) {
                out[31] ^= 0xFF;
            }
            PutTime(&out[32]);  // Receive.
            PutTime(&out[40]);  // Transmit.
            ::sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int64_t tellUtcMs_;
    Mode mode_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> lastFirstByte_{0};
    std::thread thread_;
};

}  // namespace eng::test
