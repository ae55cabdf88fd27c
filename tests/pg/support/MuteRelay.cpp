// MuteRelay on blocking sockets, a thread per connection pair.
#include "tests/pg/support/MuteRelay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/backend/support/LoopbackSocket.h"

namespace srv::test {

// Relays TCP bytes between clients and an upstream port, and can go silent on demand. One acceptor
// thread polls the listening socket and gives each client accepted while passing its own Serve
// thread, which connects upstream and runs Pipe until a side closes. The atomics `stopping` and
// `muted` steer these loops, which re-read them after short timeouts. `openFds`, guarded by
// `mutex`, lets Unmute and the destructor shut down sockets that other threads are using.
struct MuteRelay::Impl {
    int upstreamPort = 0;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> muted{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<int> openFds;  // Every connection's socket, both sides, and the unanswered ones.
    std::vector<std::thread> pipes;

    ~Impl() {
        stopping.store(true);
        // The acceptor goes first: once it has ended, `pipes` can no longer grow, so the loop
        // below may walk it without the lock. Holding the lock while joining would deadlock with
        // Forget.
        if (acceptor.joinable()) {
            acceptor.join();
        }
        CloseAll();
        for (std::thread& thread : pipes) {
            thread.join();
        }
        std::lock_guard lock(mutex);
        for (int fd : openFds) {
            ::close(fd);  // The unanswered ones; every pipe has closed its own.
        }
        ::close(listenFd);
    }

    // Shuts down without closing: the descriptor number stays taken while a pipe thread may still
    // poll it, and that thread closes it through Forget.
    void CloseAll() {
        std::lock_guard lock(mutex);
        for (int fd : openFds) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }

    void AcceptLoop() {
        while (!stopping.load()) {
            pollfd pfd{listenFd, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0) {
                continue;
            }
            int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::lock_guard lock(mutex);
            openFds.push_back(client);
            // A client accepted while muted gets no thread: its connect succeeds, nothing answers,
            // and its socket stays in `openFds` until the destructor closes it.
            if (!muted.load()) {
                pipes.emplace_back([this, client] { Serve(client); });
            }
        }
    }

    // Erase and close share one lock. Closing before taking it would let accept4 reuse the number,
    // and the erase would then drop the new connection's entry too.
    void Forget(int fd) {
        std::lock_guard lock(mutex);
        openFds.erase(std::remove(openFds.begin(), openFds.end(), fd), openFds.end());
        ::close(fd);
    }

    void Serve(int client) {
        int upstream = ConnectLoopback(upstreamPort);
        if (upstream >= 0) {
            {
                std::lock_guard lock(mutex);
                openFds.push_back(upstream);
            }
            Pipe(client, upstream);
            Forget(upstream);
        }
        Forget(client);
    }

    void Pipe(int client, int upstream) {
        pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        while (!stopping.load()) {
            if (muted.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;  // Held back: neither side hears from the other.
            }
            if (::poll(fds, 2, 20) < 0) {
                return;
            }
            if (!ForwardReady(fds)) {
                return;  // One side closed: end both.
            }
        }
    }
};

MuteRelay::MuteRelay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MuteRelay::~MuteRelay() = default;

eng::Result<std::unique_ptr<MuteRelay>> MuteRelay::Start(int upstreamPort) {
    auto impl = std::make_unique<Impl>();
    impl->upstreamPort = upstreamPort;
    if (!ListenLoopback(256, &impl->listenFd, &impl->port)) {
        return eng::Fail("MuteRelay: cannot listen on loopback");
    }
    impl->acceptor = std::thread([raw = impl.get()] { raw->AcceptLoop(); });
    return std::unique_ptr<MuteRelay>(new MuteRelay(std::move(impl)));
}

int MuteRelay::Port() const {
    return impl_->port;
}

void MuteRelay::Mute() {
    impl_->muted.store(true);
}

void MuteRelay::Unmute() {
    // Shut down before unmuting, so that a pipe that resumes finds dead sockets and cannot deliver
    // what it held back.
    impl_->CloseAll();
    impl_->muted.store(false);
}

}  // namespace srv::test
