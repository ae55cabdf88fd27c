// Tests for the limits per client address: a cap on connections still in their TLS handshake, a
// short time to finish it, a cap on all connections of one address, and the client's address taken
// from a PROXY protocol header only when a trusted balancer sends it. Loopback has a whole /8, so
// "other clients" connect from 127.0.0.2, 127.0.0.3, ... to the server on 127.0.0.1.
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

using eng::test::TempDir;
using eng::test::WriteFileText;

// A TCP connection from source (an address of 127/8) to the server; -1 when it cannot be made.
int ConnectFrom(const char* source, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the server closes the connection within sec (it reads EOF or a reset).
bool ClosedWithin(int fd, double sec) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(sec * 1000)) <= 0) {
        return false;
    }
    char byte;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

// How many of the connections the server has closed, waiting up to sec for `expected` of them.
int CountClosed(const std::vector<int>& fds, int expected, double sec) {
    std::vector<bool> closed(fds.size(), false);
    int count = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(sec);
    while (count < expected && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!closed[i] && ClosedWithin(fds[i], 0.0)) {
                closed[i] = true;
                ++count;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return count;
}

// One GET /health over TLS from source, after `prefix` (a PROXY header) when given: the status,
// or 0 when the server would not talk.
int HealthFrom(const char* source, int port, const std::string& caFile, const std::string& prefix = "") {
    int fd = ConnectFrom(source, port);
    if (fd < 0) {
        return 0;
    }
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (!prefix.empty() &&
        ::send(fd, prefix.data(), prefix.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(prefix.size())) {
        ::close(fd);
        return 0;
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    SSL_set_tlsext_host_name(ssl.get(), "localhost");
    int status = 0;
    std::string request = "GET /health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    char reply[64] = {};
    if (SSL_connect(ssl.get()) == 1 &&
        SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) > 0 &&
        SSL_read(ssl.get(), reply, sizeof reply - 1) > 12 &&
        std::string_view(reply).starts_with("HTTP/1.1 ")) {
        status = std::atoi(reply + 9);
    }
    ERR_clear_error();
    ::close(fd);
    return status;
}

// A connection from source that finished its TLS handshake and then idles (keep-alive).
struct IdleTls {
    IdleTls(const char* source, int port, const std::string& caFile)
        : ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free), ssl(nullptr, SSL_free) {
        fd = ConnectFrom(source, port);
        SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr);
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
        ssl.reset(SSL_new(ctx.get()));
        SSL_set_fd(ssl.get(), fd);
        SSL_set_tlsext_host_name(ssl.get(), "localhost");
        handshaken = fd >= 0 && SSL_connect(ssl.get()) == 1;
        ERR_clear_error();
    }
    ~IdleTls() {
        ssl.reset();
        ::close(fd);
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl;
    int fd = -1;
    bool handshaken = false;
};

std::string ProxyHeader(const char* client) {
    return std::string("PROXY TCP4 ") + client + " 127.0.0.1 40000 443\r\n";
}

// A PROXY protocol v2 header: signature, version 2 and the command (1 PROXY, 0 LOCAL), the
// family, then the length and the address bytes (source first) as given.
std::string ProxyV2(int command, int family, std::string addresses) {
    std::string header("\r\n\r\n\0\r\nQUIT\n", 12);
    header += static_cast<char>(0x20 | command);
    header += static_cast<char>(family);
    header += static_cast<char>(addresses.size() >> 8);
    header += static_cast<char>(addresses.size() & 0xFF);
    return header + addresses;
}

// The v2 address block of a TCP-over-IPv4 client a.b.c.d talking to 127.0.0.1:443.
std::string V4Addresses(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    return std::string{static_cast<char>(a),
                       static_cast<char>(b),
                       static_cast<char>(c),
                       static_cast<char>(d),
                       127,
                       0,
                       0,
                       1,
                       static_cast<char>(0x9C),
                       0x40,
                       0x01,
                       static_cast<char>(0xBB)};
}

class AServerWithLimitsPerAddress : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        signal(SIGPIPE, SIG_IGN);  // OpenSSL writes to sockets the server may have closed.
        args.insert(args.end(), {"--threads", "2"});
        eng::Result<std::unique_ptr<ServerProcess>> started =
            ServerProcess::Start({.dataDir = dir_.File("data"), .args = args});
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server_ = std::move(*started);
    }
    void TearDown() override {
        for (int fd : held_) {
            ::close(fd);
        }
        if (HasFailure() && server_) {
            std::cerr << "server log:\n" << server_->Stderr();
        }
    }
    // Opens count connections from source that send prefix and then nothing.
    void Hold(const char* source, int count, const std::string& prefix = "") {
        for (int i = 0; i < count; ++i) {
            int fd = ConnectFrom(source, server_->Port());
            ASSERT_GE(fd, 0);
            if (!prefix.empty()) {
                ASSERT_EQ(::send(fd, prefix.data(), prefix.size(), MSG_NOSIGNAL),
                          static_cast<ssize_t>(prefix.size()));
            }
            held_.push_back(fd);
        }
    }
    int Health(const char* source, const std::string& prefix = "") {
        return HealthFrom(source, server_->Port(), server_->CaFile(), prefix);
    }

    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
    std::vector<int> held_;
};

TEST_F(AServerWithLimitsPerAddress, CutsOffOneAddressHoldingIdleSocketsAndStillAnswersAnother) {
    Start({"--max-handshaking-per-address", "4", "--max-connections-per-address", "6",
           "--handshake-timeout-sec", "60", "--max-connections", "1000"});
    Hold("127.0.0.2", 200);  // Idle: no TLS handshake ever starts.
    // Beyond its four, the server closes this address's connections at once.
    EXPECT_EQ(CountClosed(held_, 196, 5.0), 196);
    EXPECT_EQ(CountClosed(held_, 197, 0.3), 196);  // Four stay.
    EXPECT_EQ(Health("127.0.0.2"), 0);
    EXPECT_EQ(Health("127.0.0.1"), 200);
    EXPECT_EQ(Health("127.0.0.3"), 200);

    // Once it lets go, the address is served again.
    for (int fd : held_) {
        ::close(fd);
    }
    held_.clear();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = Health("127.0.0.2");
    }
    EXPECT_EQ(status, 200);
}

TEST_F(AServerWithLimitsPerAddress, CapsAllConnectionsOfOneAddressAndClosesASlowHandshake) {
    Start({"--max-handshaking-per-address", "2", "--max-connections-per-address", "3",
           "--handshake-timeout-sec", "0.3"});
    std::vector<std::unique_ptr<IdleTls>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<IdleTls>("127.0.0.3", server_->Port(), server_->CaFile()));
        EXPECT_TRUE(open.back()->handshaken);
    }
    EXPECT_EQ(Health("127.0.0.3"), 0);  // Its fourth, although none of the three is handshaking.
    EXPECT_EQ(Health("127.0.0.4"), 200);
    open.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = Health("127.0.0.3");
    }
    EXPECT_EQ(status, 200);

    Hold("127.0.0.2", 2);
    // Two idle connections, closed once their handshake time is up; not the read time-out's 15 s.
    EXPECT_EQ(CountClosed(held_, 2, 5.0), 2);
    EXPECT_EQ(Health("127.0.0.2"), 200);
}

TEST_F(AServerWithLimitsPerAddress, TakesTheClientFromAProxyHeaderOnlyFromATrustedBalancer) {
    Start({"--trusted-proxies", "127.0.0.5, 127.0.0.6", "--max-handshaking-per-address", "2",
           "--handshake-timeout-sec", "60"});
    struct Case {
        const char* name;
        const char* source;
        std::string prefix;
        int status;
    };
    const Case cases[] = {
        {"a client through the balancer", "127.0.0.5", ProxyHeader("203.0.113.7"), 200},
        {"a client through the second balancer", "127.0.0.6", ProxyHeader("198.51.100.2"), 200},
        {"the balancer's own check", "127.0.0.5", "PROXY UNKNOWN\r\n", 200},
        {"an IPv6 client through the balancer", "127.0.0.5", "PROXY TCP6 2001:db8::7 ::1 40000 443\r\n", 200},
        {"the balancer without a header", "127.0.0.5", "", 0},
        {"a malformed header", "127.0.0.5", "PROXY TCP4 nonsense 127.0.0.1 1 2\r\n", 0},
        {"an IPv6 address claimed as TCP4", "127.0.0.5", "PROXY TCP4 2001:db8::7 ::1 40000 443\r\n", 0},
        {"a header from an untrusted address", "127.0.0.2", ProxyHeader("203.0.113.7"), 0},
        {"a plain client", "127.0.0.2", "", 200},
        {"a v2 client through the balancer", "127.0.0.5", ProxyV2(1, 0x11, V4Addresses(203, 0, 113, 9)), 200},
        {"a v2 IPv6 client", "127.0.0.5",
         ProxyV2(1, 0x21,
                 "\x20\x01\x0d\xb8" + std::string(11, '\0') + "\x07" + std::string(16, '\0') +
                     "\x9c\x40\x01\xbb"),
         200},
        {"a v2 client with a TLV after its addresses", "127.0.0.5",
         ProxyV2(1, 0x11, V4Addresses(203, 0, 113, 10) + std::string("\x04\x00\x01\x00", 4)), 200},
        {"the balancer's own v2 check", "127.0.0.5", ProxyV2(0, 0x00, ""), 200},
        {"a v2 header too short for its family", "127.0.0.5", ProxyV2(1, 0x11, "\xcb\x00\x71"), 0},
        {"a v2 header of another version", "127.0.0.5",
         [] {
             std::string header = ProxyV2(1, 0x11, V4Addresses(203, 0, 113, 9));
             header[12] = 0x31;
             return header;
         }(),
         0},
        {"a v2 header from an untrusted address", "127.0.0.2", ProxyV2(1, 0x11, V4Addresses(203, 0, 113, 9)),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Health(c.source, c.prefix), c.status);
    }

    // The caps count the address the header names, not the balancer's.
    Hold("127.0.0.5", 2, ProxyHeader("203.0.113.7"));
    EXPECT_EQ(CountClosed(held_, 1, 0.3), 0);
    EXPECT_EQ(Health("127.0.0.5", ProxyHeader("203.0.113.7")), 0);
    EXPECT_EQ(Health("127.0.0.5", ProxyHeader("203.0.113.8")), 200);
    // Whichever version names it.
    EXPECT_EQ(Health("127.0.0.5", ProxyV2(1, 0x11, V4Addresses(203, 0, 113, 7))), 0);
    EXPECT_EQ(Health("127.0.0.5", ProxyV2(1, 0x11, V4Addresses(203, 0, 113, 8))), 200);
}

TEST_F(AServerWithLimitsPerAddress, LimitsNewPlayersPerAddressAndPerDevice) {
    WriteFileText(dir_.File("rules.json"), R"({"registrations": {"perAddress": 3, "perDevice": 2}})");
    Start({"--rules-file", dir_.File("rules.json")});
    int codes = 0;
    auto registerFrom = [&](const char* source, const char* device) {
        HttpsClient client(server_->CaFile());
        client.SetSourceAddress(source);
        HttpsReply reply =
            client.Post(server_->Url(fmt::format("/Login_VOR_Test?_id=&platform=dev&release=0&os=android&"
                                                 "version=1.1.3&device_id={}&type=11&code=dev:{:032x}",
                                                 device, ++codes)));
        EXPECT_EQ(reply.status, 200) << reply.error;
        nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        return body.contains("_id") ? std::string("created") : body.value("message", reply.body);
    };
    EXPECT_EQ(registerFrom("127.0.0.2", "phone-a"), "created");
    EXPECT_EQ(registerFrom("127.0.0.2", "phone-a"), "created");
    EXPECT_THAT(registerFrom("127.0.0.2", "phone-a"),
                ::testing::HasSubstr("too many new players from this device"));
    EXPECT_EQ(registerFrom("127.0.0.2", "phone-b"), "created");
    EXPECT_THAT(registerFrom("127.0.0.2", "phone-c"),
                ::testing::HasSubstr("too many new players from this address"));
    EXPECT_EQ(registerFrom("127.0.0.3", "phone-c"), "created");  // Another address, another count.
    EXPECT_THAT(registerFrom("127.0.0.3", "phone-a"),
                ::testing::HasSubstr("device"));  // One device, any address.
}

}  // namespace
}  // namespace srv::test
