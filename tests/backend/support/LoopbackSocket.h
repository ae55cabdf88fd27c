// LoopbackSocket: the blocking loopback sockets that the tests' small relays and fake services are
// built on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace srv::test {

// A connection to 127.0.0.1:port, or -1 when nothing answers there.
inline int ConnectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends every byte; false when the peer has gone (no SIGPIPE).
inline bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Passes what either of a pair of polled sockets has ready on to the other; false once a side has
// closed (or the other cannot take it).
inline bool ForwardReady(pollfd (&fds)[2]) {
    char buffer[16384];
    for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        if (got <= 0 || !SendAll(fds[1 - i].fd, buffer, static_cast<size_t>(got))) {
            return false;
        }
    }
    return true;
}

// Listens on a free loopback port and sets *port to it; false when it cannot. *listenFd is set
// either way, so the caller's clean-up closes it.
inline bool ListenLoopback(int backlog, int* listenFd, int* port) {
    *listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(*listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(*listenFd, backlog) != 0 ||
        ::getsockname(*listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    *port = ntohs(address.sin_port);
    return true;
}

}  // namespace srv::test
