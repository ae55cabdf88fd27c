// MuteRelay: a TCP relay on loopback in front of one port (a database), for tests of a database
// that is still there but has stopped answering. Passing, it copies bytes both ways unchanged.
// Muted, it copies nothing more on the connections it has, and accepts new ones without ever
// answering or connecting them on. Its destructor closes every connection.
#pragma once

#include <memory>

#include "engine/core/Result.h"

namespace srv::test {

class MuteRelay {
public:
    [[nodiscard]] static eng::Result<std::unique_ptr<MuteRelay>> Start(int upstreamPort);
    ~MuteRelay();
    MuteRelay(const MuteRelay&) = delete;
    MuteRelay& operator=(const MuteRelay&) = delete;

    int Port() const;  // Where clients connect, on 127.0.0.1.
    void Mute();
    // Closes every connection it has (what they held back is lost, as after a restart of the
    // database) and passes new ones again.
    void Unmute();

private:
    struct Impl;
    explicit MuteRelay(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace srv::test
