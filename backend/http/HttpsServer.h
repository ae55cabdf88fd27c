// HttpsServer: the TLS listener in front of the Router. Boost.Beast over Asio with a pool of
// worker threads; each connection is TLS 1.2 or later, keep-alive, TCP_NODELAY, with limits on
// request size and time-outs on slow clients. Requests that are not requests of the protocol at
// all (too large, too slow, broken, over the connection limit) are answered here with a 4xx/5xx
// and never reach the Router. Handlers run on the worker threads, one request per connection at
// a time; a request that must wait (see Waiting.h) runs again on one of the wait threads.
// Boost stays inside HttpsServer.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace srv {

class Router;

struct HttpsServerDef {
    std::string address = "127.0.0.1";  // Loopback unless the operator says otherwise.
    int port = 0;                       // 0 picks a free port; Port() tells which.
    int threads = 4;
    int waitThreads = 12;  // Run requests that wait for a commit, PostgreSQL or an outside service.
    std::string certFile;            // PEM certificate (chain); required.
    std::string keyFile;             // PEM private key; required.
    size_t maxTargetBytes = 8192;    // A longer path and query gets 414.
    size_t maxHeaderBytes = 131072;  // Request line and headers; beyond: 414 or 431.
    size_t maxBodyBytes = 16384;     // A larger body gets 413 (the protocol sends none).
    double readTimeoutSec = 15.0;    // For the handshake, each request, and keep-alive idling.
    int maxConnections = 1024;       // Further connections get 503 and are closed.
    // Per client address, before the global cap: connections still in their TLS handshake (a
    // client holding many idle sockets is cut off here), and all of them (sized for carrier NAT,
    // where many players share one address). Beyond either, a connection is closed at once.
    int maxHandshakingPerAddress = 16;
    int maxConnectionsPerAddress = 256;
    double handshakeTimeoutSec = 5.0;  // For the PROXY header and the TLS handshake.
    // Balancers whose connections start with a PROXY protocol (v1) header naming the client; the
    // client's address then counts in the caps. Connections from anywhere else never may.
    std::vector<std::string> trustedProxies;
};

class HttpsServer {
public:
    // Loads the certificate, binds, and starts the workers. router must outlive the server.
    [[nodiscard]] static eng::Result<std::unique_ptr<HttpsServer>> Start(const HttpsServerDef& def,
                                                                         Router& router);
    ~HttpsServer();  // Stops first if still running.
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int Port() const;  // The bound port (the chosen one when the def said 0).
    // Stops accepting, lets requests in progress finish for up to drainSec, closes every
    // connection and joins the workers. Idempotent; call from any thread but a worker.
    void Stop(double drainSec = 5.0);

private:
    struct Impl;
    explicit HttpsServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace srv
