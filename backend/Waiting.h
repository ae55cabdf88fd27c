// Waiting: keeps the HTTP workers from waiting. A worker answers many connections, so a commit's
// fsync or a round trip to PostgreSQL or an outside service there would stall all of them. Inside
// a WaitFreeScope (the workers live in one), whatever is about to wait calls ExpectWait first,
// which throws MustWait; the server then runs the whole request again on a thread that may wait.
// So a request's first run must change and answer nothing before its first ExpectWait: stores
// call it before they write (or, for PostgreSQL, before every statement), routes before every
// outside service.
#pragma once

namespace srv {

// Not a std::exception, so that no handler's catch of those takes it for a failure.
struct MustWait {};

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
