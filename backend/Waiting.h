// Waiting: keeps the HTTP workers from waiting. A worker answers many connections, so a commit's
// fsync or a round trip to PostgreSQL or an outside service there would stall all of them. Inside
// a WaitFreeScope (the workers live in one), whatever is about to wait calls ExpectWait first,
// which throws MustWait; the server then runs the whole request again on a thread that may wait.
// So a request's first run must change and answer nothing before its first ExpectWait: stores
// call it before they write (or, for PostgreSQL, before every statement), routes before every
// outside service.
#pragma once

#include <functional>

#include <boost/asio/any_io_executor.hpp>

namespace srv {

// Not a std::exception, so that no handler's catch of those takes it for a failure.
struct MustWait {};

// Thrown inside a WaitFreeScope by a store that can read what the request needs without blocking
// the worker (PostgreSQL in pipeline mode on the worker's own connection). The server calls start
// with the worker's loop; start calls resume on that loop once the read is done (or failed), and
// resume runs the whole request again at once, where the store finds what it read. Like MustWait,
// the first run must have changed and answered nothing.
struct MustFetch {
    using Resume = std::function<void()>;
    using Start = std::function<void(const boost::asio::any_io_executor& loop, Resume resume)>;
    Start start;
};

// True inside a WaitFreeScope, where a read may be fetched on the loop (MustFetch) rather than waited for.
bool OnWaitFreeLoop();

class WaitFreeScope {
public:
    WaitFreeScope();
    ~WaitFreeScope();
    WaitFreeScope(const WaitFreeScope&) = delete;
    WaitFreeScope& operator=(const WaitFreeScope&) = delete;

private:
    bool outer_;
};

// Throws MustWait inside a WaitFreeScope; returns at once anywhere else.
void ExpectWait();

}  // namespace srv
