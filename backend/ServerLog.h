// ServerLog: the server's log lines, from any worker thread. eng::Log keeps the engine's one-thread
// rule, so every server line goes through one lock here. Categories name the module: "http",
// "route", "store", "rules", "server". Never log a whole player id, a name or an identity number:
// ShortId and SanitizeForLog are the ways text from a request reaches the log.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace srv {

// Writes one line through eng::Log under the server's log lock.
void WriteLog(eng::LogLevel level, std::string_view category, std::string_view message);

template <typename... Args>
void LogInfo(std::string_view category, fmt::format_string<Args...> format, Args&&... args) {
    WriteLog(eng::LogLevel::Info, category, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogWarn(std::string_view category, fmt::format_string<Args...> format, Args&&... args) {
    WriteLog(eng::LogLevel::Warn, category, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogError(std::string_view category, fmt::format_string<Args...> format, Args&&... args) {
    WriteLog(eng::LogLevel::Error, category, fmt::format(format, std::forward<Args>(args)...));
}

// While it lives, information lines reach stderr and the log file in batches, at least every
// flushEvery, instead of one write(2) per request line; warnings and errors still go out at once
// with everything before them. The server's main holds one; a SIGKILL loses at most the last batch.
class BufferedLog {
public:
    explicit BufferedLog(std::chrono::milliseconds flushEvery = std::chrono::milliseconds(100));
    ~BufferedLog();
    BufferedLog(const BufferedLog&) = delete;
    BufferedLog& operator=(const BufferedLog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread flusher_;
};

// The first 6 hex digits of a player id ("-" for none): enough to follow one player through the
// log, far too few to act as them. Anything that is not a lowercase hex digit shows as '?'.
std::string ShortId(std::string_view playerId);

// Request text made safe for one log line: printable ASCII only (others show as '?'), cut at
// maxBytes with "...". For paths and names of parameters, never for their values.
std::string SanitizeForLog(std::string_view text, size_t maxBytes = 48);

}  // namespace srv
