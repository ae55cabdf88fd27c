// ProxyBalancer: a small TCP load balancer on loopback for tests, in front of several servers.
// Each client connection goes to the next backend in turn (skipping one that refuses), starting
// with a PROXY protocol v1 header naming the client, as a production balancer in TCP mode would;
// then the bytes flow both ways unchanged. Its destructor closes every connection.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Result.h"

namespace srv::test {

class ProxyBalancer {
public:
    [[nodiscard]] static eng::Result<std::unique_ptr<ProxyBalancer>> Start(std::vector<int> backendPorts);
    ~ProxyBalancer();
    ProxyBalancer(const ProxyBalancer&) = delete;
    ProxyBalancer& operator=(const ProxyBalancer&) = delete;

    int Port() const;  // Where clients connect, on 127.0.0.1.

private:
    struct Impl;
    explicit ProxyBalancer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace srv::test
