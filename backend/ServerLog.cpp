// Server log lock and the helpers that keep request text harmless in log lines.
#include "backend/ServerLog.h"

#include <mutex>

namespace srv {
namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void WriteLog(eng::LogLevel level, std::string_view category, std::string_view message) {
    std::lock_guard lock(LogMutex());
    eng::Log::Write(level, category, message);
}

BufferedLog::BufferedLog(std::chrono::milliseconds flushEvery) {
    {
        std::lock_guard lock(LogMutex());
        eng::Log::SetBuffered(true);
    }
    flusher_ = std::thread([this, flushEvery] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, flushEvery, [this] { return stopping_; })) {
            std::lock_guard logLock(LogMutex());
            eng::Log::Flush();
        }
    });
}

BufferedLog::~BufferedLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    flusher_.join();
    std::lock_guard lock(LogMutex());
    eng::Log::SetBuffered(false);  // Writes what is still held.
}

std::string ShortId(std::string_view playerId) {
    if (playerId.empty()) {
        return "-";
    }
    std::string shortId(playerId.substr(0, 6));
    for (char& c : shortId) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!hex) {
            c = '?';
        }
    }
    return shortId;
}

std::string SanitizeForLog(std::string_view text, size_t maxBytes) {
    bool cut = text.size() > maxBytes;
    std::string safe(text.substr(0, maxBytes));
    for (char& c : safe) {
        // Quotes and backslashes would let a path pretend to end a field of the log line.
        if (c < 0x21 || c > 0x7e || c == '"' || c == '\\') {
            c = '?';
        }
    }
    if (cut) {
        safe += "...";
    }
    return safe;
}

}  // namespace srv
