// SessionPool: the store's open database sessions, handed to one thread at a time. A thread waits
// when every session is out; a session that broke (the database restarted, the network cut) is
// reconnected when it is next handed out. Internal to backend/store; any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "backend/store/detail/SqlSession.h"

namespace srv::detail {

class SessionPool {
public:
    // One session, returned to the pool when the lease ends; never outlives the pool.
    class Lease {
    public:
        Lease(SessionPool& pool, std::unique_ptr<SqlSession> session)
            : pool_(pool), session_(std::move(session)) {}
        ~Lease() { pool_.Return(std::move(session_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlSession& operator*() { return *session_; }

    private:
        SessionPool& pool_;
        std::unique_ptr<SqlSession> session_;
    };

    void Add(std::unique_ptr<SqlSession> session);  // Before the first Acquire.
    // True when every statement is a round trip to a database server: Acquire then calls
    // ExpectWait, which moves a request off an HTTP worker before it waits (backend/Waiting.h).
    void SetStatementsWait(bool wait) { statementsWait_ = wait; }

    Lease Acquire();  // Blocks until a session is free.

private:
    void Return(std::unique_ptr<SqlSession> session);

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlSession>> idle_;
    bool statementsWait_ = false;
};

}  // namespace srv::detail
