// LocalHttpServer: a small plain-HTTP/1.1 listener on a free loopback port, for tests of the
// network code: each request is answered by the handler (on the server's own thread) and kept for
// the test to read. One request per connection ("Connection: close"). A handler may hold the reply
// back (holdSec) to test time-outs. Header-only; the thread stops with the object.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace eng::test {

// The constructor opens the listening socket and starts one thread, which accepts a connection,
// reads and parses the request, records it, asks the handler for a reply and sends it after the
// hold. Connections are served one after another, so a held reply also delays the next one. The
// test's thread and the server's thread share the recorded requests under the mutex and the stop
// flag as an atomic. Each waiting loop checks that flag, so the destructor can join the thread
// without sitting out a hold or a silent client.
struct ReceivedRequest {
    std::string method;
    std::string target;                          // "/path?query".
    std::map<std::string, std::string> headers;  // Names in lower case.
    std::string body;
};

// Tests fill this with designated initialisers, which must follow the order of the fields. Left
// alone, it is an empty 200 reply without delay.
struct CannedReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    double holdSec = 0;  // Wait this long before answering (the test's client may time out first).
};

class LocalHttpServer {
public:
    using Handler = std::function<CannedReply(const ReceivedRequest&)>;

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // getsockname below tells which one it was.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The thread starts last because Serve uses the listening socket at once, and port_ is no
        // longer written after this.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        // The thread must be gone before the socket is closed, since Serve polls and accepts on
        // fd_ until it sees stop_.
        thread_.join();
        ::close(fd_);
    }
    // The thread holds this object's address, so the object can be neither copied nor moved.
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy because the server's thread may append at any time. A request is recorded
    // before its reply is sent, so a client that has its reply finds its request here.
    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int RequestCount() const { return static_cast<int>(Requests().size()); }

    // A loopback port that nothing listens on (bound, then closed): connecting is refused.
    static int ClosedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short time-out brings the loop back to stop_ when nobody connects; a blocking
            // accept would keep the destructor's join waiting.
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            Answer(client);
            ::close(client);
        }
    }

    // Reads until the headers and Content-Length bytes of body are in, or the peer goes away.
    bool ReadRequest(int client, ReceivedRequest& request) {
        std::string data;
        char buffer[8192];
        size_t headerEnd = std::string::npos;
        size_t want = 0;
        while (!stop_) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            // Zero means that the peer closed the connection and a negative value an error; the
            // unfinished request is then dropped without being recorded.
            if (n <= 0) {
                return false;
            }
            data.append(buffer, static_cast<size_t>(n));
            // The head is parsed once, when its blank line first appears. The search covers all
            // data so far, so a blank line split over two reads is still found.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                ParseHead(data.substr(0, headerEnd), request);
                auto it = request.headers.find("content-length");
                want = it != request.headers.end() ? std::stoul(it->second) : 0;
            }
            // The 4 is the length of the blank-line mark: a head of 50 bytes with a Content-Length
            // of 11 is complete at 65 bytes.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + want) {
                request.body = data.substr(headerEnd + 4, want);
                return true;
            }
        }
        return false;
    }

    static void ParseHead(const std::string& head, ReceivedRequest& request) {
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t sp1 = first.find(' ');
        size_t sp2 = first.find(' ', sp1 + 1);
        request.method = first.substr(0, sp1);
        // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from position 4.
        request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
            // at stands on the line break before the header, so two characters are skipped. The
            // last header has no break after it; end is then npos and stops the loop.
            size_t start = at + 2;
            size_t end = head.find("\r\n", start);
            std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                size_t v = line.find_first_not_of(' ', colon + 1);
                // A header without a value is kept as an empty string, and a repeated name keeps
                // its last value.
                request.headers[name] = v == std::string::npos ? "" : line.substr(v);
            }
            at = end;
        }
    }

    void Answer(int client) {
        ReceivedRequest request;
        if (!ReadRequest(client, request)) {
            return;
        }
        {
            // The lock covers the recording alone, so the handler may call Requests() without a
            // deadlock, and a request whose client times out is recorded all the same.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        CannedReply reply = handler_(request);
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(reply.holdSec);
        // Sleeping in slices of 5 ms lets the destructor end a long hold early.
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) +
                          " X\r\nContent-Type: " + reply.contentType +
                          "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply.body;
        for (size_t sent = 0; sent < out.size();) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that has already gone into an error return instead of a SIGPIPE, which would end the
            // test process.
            ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
    }

    Handler handler_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
};

}  // namespace eng::test
