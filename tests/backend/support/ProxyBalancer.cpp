// ProxyBalancer on blocking sockets, a thread per connection pair.
#include "tests/backend/support/ProxyBalancer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/backend/support/LoopbackSocket.h"

namespace srv::test {

// Accepts clients on one thread and serves each on a thread of its own, which connects to a
// backend, sends it the PROXY line and then moves bytes until a side closes or stopping is set.
// The acceptor and the serving threads share openFds under the mutex, so the destructor can reach
// sockets that other threads own. Start must finish listening before the acceptor runs.
struct ProxyBalancer::Impl {
    std::vector<int> backends;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> next{0};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<int> openFds;
    std::vector<std::thread> pipes;

    // The acceptor ends first, so pipes no longer grows and can be walked without the lock.
    // Shutting the sockets down wakes threads blocked on them; the joins come after the lock is
    // released because Forget takes it.
    ~Impl() {
        stopping.store(true);
        if (acceptor.joinable()) {
            acceptor.join();
        }
        {
            std::lock_guard lock(mutex);
            for (int fd : openFds) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        for (std::thread& thread : pipes) {
            thread.join();
        }
        ::close(listenFd);
    }

    void AcceptLoop() {
        while (!stopping.load()) {
            pollfd pfd{listenFd, POLLIN, 0};
            // The 50 ms limit bounds how long a quiet listener takes to notice stopping.
            if (::poll(&pfd, 1, 50) <= 0) {
                continue;
            }
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            int client = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            // Held over both lines, so the descriptor is listed before its thread can call Forget
            // on it.
            std::lock_guard lock(mutex);
            openFds.push_back(client);
            pipes.emplace_back([this, client, peer] { Serve(client, peer); });
        }
    }

    // Unlisting and closing under one lock keeps the destructor from shutting down a number the
    // system has since given to another socket.
    void Forget(int fd) {
        std::lock_guard lock(mutex);
        openFds.erase(std::remove(openFds.begin(), openFds.end(), fd), openFds.end());
        ::close(fd);
    }

    void Serve(int client, sockaddr_in peer) {
        int backend = -1;
        for (size_t tried = 0; tried < backends.size() && backend < 0; ++tried) {
            // The counter is shared by the connections and moves on for refused tries too: with
            // three backends and next at 4, the tries go to 1, 2, then 0.
            backend = ConnectLoopback(backends[next.fetch_add(1) % backends.size()]);
        }
        if (backend >= 0) {
            {
                std::lock_guard lock(mutex);
                openFds.push_back(backend);
            }
            char source[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &peer.sin_addr, source, sizeof source);
            std::string header =
                fmt::format("PROXY TCP4 {} 127.0.0.1 {} {}\r\n", source, ntohs(peer.sin_port), port);
            if (SendAll(backend, header.data(), header.size())) {
                Pipe(client, backend);
            }
            Forget(backend);
        }
        Forget(client);
    }

    void Pipe(int client, int backend) {
        pollfd fds[2] = {{client, POLLIN, 0}, {backend, POLLIN, 0}};
        // A backend listed after the destructor's shutdown pass still ends here, through the flag.
        while (!stopping.load()) {
            if (::poll(fds, 2, 100) < 0) {
                return;
            }
            if (!ForwardReady(fds)) {
                return;  // One side closed: end both, as a TCP balancer does.
            }
        }
    }
};

ProxyBalancer::ProxyBalancer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ProxyBalancer::~ProxyBalancer() = default;

eng::Result<std::unique_ptr<ProxyBalancer>> ProxyBalancer::Start(std::vector<int> backendPorts) {
    auto impl = std::make_unique<Impl>();
    impl->backends = std::move(backendPorts);
    if (!ListenLoopback(256, &impl->listenFd, &impl->port)) {
        return eng::Fail("ProxyBalancer: cannot listen on loopback");
    }
    // The raw pointer stays good when impl moves into the ProxyBalancer, since only the owning
    // pointer moves.
    impl->acceptor = std::thread([raw = impl.get()] { raw->AcceptLoop(); });
    return std::unique_ptr<ProxyBalancer>(new ProxyBalancer(std::move(impl)));
}

int ProxyBalancer::Port() const {
    return impl_->port;
}

}  // namespace srv::test
