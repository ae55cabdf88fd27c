// FakeHttpsService on OpenSSL and blocking sockets, a thread per connection.
#include "tests/backend/support/FakeHttpsService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "backend/http/LocalCertificates.h"
#include "tests/backend/support/LoopbackSocket.h"

namespace srv::test {

// Runs a TLS server for tests: Start loads the certificate, opens the listener and starts an
// accept thread, which hands each connection to a thread of its own. That thread reads one
// request, records it, asks the handler for an answer and sends it, holds it back or hangs up. The
// threads share one mutex over the request list and the open descriptors, and a stop flag with a
// condition variable that ends their waits. Teardown has an order: the accept thread is joined
// first, then open sockets are shut down, then the connection threads are joined.
std::string FakeRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The match is exact on names already lowered by ReadRequest, so pass lower case; when a
        // header repeats, the first one wins.
        if (key == name) {
            return value;
        }
    }
    return "";
}

struct FakeHttpsService::Impl {
    Handler handler;
    std::string caFile;
    int listenFd = -1;
    int port = 0;
    SSL_CTX* ctx = nullptr;
    std::thread acceptor;
    std::atomic<bool> stopping{false};
    // Guards requests and openFds, and is the mutex that waits on stopped use.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    std::vector<FakeRequest> requests;
    std::vector<int> openFds;
    std::vector<std::thread> connections;

    ~Impl() {
        stopping.store(true);
        stopped.notify_all();
        // Joined before connections is walked, since AcceptLoop is what appends to it. After a
        // failed Start there is no thread to join.
        if (acceptor.joinable()) {
            acceptor.join();
        }
        {
            std::lock_guard lock(mutex);
            for (int fd : openFds) {
                ::shutdown(fd, SHUT_RDWR);  // Wakes a thread blocked in SSL_read.
            }
        }
        // Joined without the mutex: each Serve takes it on its way out, so holding it here would
        // deadlock.
        for (std::thread& thread : connections) {
            thread.join();
        }
        if (listenFd >= 0) {
            ::close(listenFd);
        }
        SSL_CTX_free(ctx);
    }

    void AcceptLoop() {
        while (!stopping.load()) {
            pollfd pfd{listenFd, POLLIN, 0};
            // The 50 ms limit lets the loop see stopping even when no client comes; a plain
            // blocking accept would hold up the join in ~Impl.
            if (::poll(&pfd, 1, 50) <= 0) {
                continue;
            }
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            std::lock_guard lock(mutex);
            openFds.push_back(fd);
            connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads one request: the head up to the blank line, then Content-Length bytes of body.
    static bool ReadRequest(SSL* ssl, FakeRequest& request) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0 || data.size() > (1 << 20)) {
                return false;
            }
            data.append(buffer, static_cast<size_t>(got));
        }
        std::string head = data.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        size_t space1 = line.find(' ');
        size_t space2 = line.find(' ', space1 + 1);
        request.method = line.substr(0, space1);
        // For "POST /pay HTTP/1.1" the spaces are at 4 and 9, so the target is the 4 characters
        // from 5: "/pay".
        request.target = line.substr(space1 + 1, space2 - space1 - 1);
        size_t contentLength = 0;
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            // The last header has no line end, because head stops before the blank line; npos then
            // takes the rest.
            std::string header = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? head.size() : end + 2;
            size_t colon = header.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::string name = header.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            std::string value = header.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (name == "content-length") {
                contentLength = std::stoul(value);
            }
            request.headers.emplace_back(name, value);
        }
        // The read that completed the head may have brought body bytes too; they are kept, and the
        // loop below reads only what is still lacking.
        request.body = data.substr(headEnd + 4);
        while (request.body.size() < contentLength) {
            int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            request.body.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    void Serve(int fd) {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        FakeRequest request;
        if (SSL_accept(ssl) == 1 && ReadRequest(ssl, request)) {
            {
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            // Called without the mutex, so handlers of several connections can run at once and
            // must guard their own state.
            FakeAnswer answer = handler(request);
            std::unique_lock lock(mutex);
            if (answer.silent) {
                stopped.wait(lock, [&] { return stopping.load(); });
            } else {
                stopped.wait_for(lock, std::chrono::duration<double>(answer.delaySec),
                                 [&] { return stopping.load(); });
            }
            lock.unlock();
            // Once a silent wait has ended, stopping is set, so no reply is written.
            if (answer.hangUp) {
                SSL_shutdown(ssl);
            } else if (!stopping.load()) {
                std::string reply = fmt::format(
                    "HTTP/1.1 {} Fake\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
                    "Connection: close\r\n\r\n{}",
                    answer.status, answer.body.size(), answer.body);
                SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
                SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        // Erasing and closing under one lock keeps ~Impl from shutting down a descriptor number
        // that was closed and given to something else.
        std::lock_guard lock(mutex);
        openFds.erase(std::remove(openFds.begin(), openFds.end(), fd), openFds.end());
        ::close(fd);
    }
};

FakeHttpsService::FakeHttpsService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FakeHttpsService::~FakeHttpsService() = default;

eng::Result<std::unique_ptr<FakeHttpsService>> FakeHttpsService::Start(const std::string& certDir,
                                                                       Handler handler) {
    eng::Result<LocalCertificates> certificates = EnsureLocalCertificates(certDir);
    if (!certificates) {
        return certificates.error();
    }
    auto impl = std::make_unique<Impl>();
    impl->handler = std::move(handler);
    impl->caFile = certificates->caFile;
    impl->ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(impl->ctx, certificates->certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(impl->ctx, certificates->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        return eng::Fail("fake service: cannot load its certificate");
    }
    if (!ListenLoopback(64, &impl->listenFd, &impl->port)) {
        return eng::Fail("fake service: cannot listen on loopback");
    }
    // The raw pointer stays good when impl is moved into the service: the Impl itself does not
    // move.
    impl->acceptor = std::thread([raw = impl.get()] { raw->AcceptLoop(); });
    return std::unique_ptr<FakeHttpsService>(new FakeHttpsService(std::move(impl)));
}

std::string FakeHttpsService::BaseUrl() const {
    return fmt::format("https://127.0.0.1:{}", impl_->port);
}

const std::string& FakeHttpsService::CaFile() const {
    return impl_->caFile;
}

std::vector<FakeRequest> FakeHttpsService::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace srv::test
