// The session pool.
#include "backend/store/detail/SessionPool.h"

#include "backend/ServerLog.h"
#include "backend/Waiting.h"

namespace srv::detail {

void SessionPool::Add(std::unique_ptr<SqlSession> session) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(session));
}

SessionPool::Lease SessionPool::Acquire() {
    if (statementsWait_) {
        ExpectWait();
    }
    std::unique_ptr<SqlSession> session;
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty(); });
        session = std::move(idle_.back());
        idle_.pop_back();
    }
    if (session->IsBroken()) {
        // Reconnect outside the lock; if the database is still away, the statement fails and
        // the request answers an error, and the next Acquire tries again.
        if (eng::Result<void> reconnected = session->Reconnect(); !reconnected) {
            LogWarn("store", "reconnect: {}", reconnected.error().message);
        }
    }
    return Lease(*this, std::move(session));
}

void SessionPool::Return(std::unique_ptr<SqlSession> session) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(session));
    }
    freed_.notify_one();
}

}  // namespace srv::detail
