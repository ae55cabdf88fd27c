// Log: information and warning lines (plus debug and error for the engine's own use) to stderr and
// to a log file; tests capture lines with LogCapture. Game thread only, like everything else.
// Messages use {fmt} syntax: ENG_LOG_WARN("store", "Open('{}'): {}", path, why).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace eng {

enum class LogLevel { Debug, Info, Warn, Error };

class Log {
public:
    // Writes one line "[level] [category] message". The game's own lines use category "game".
    static void Write(LogLevel level, std::string_view category, std::string_view message);
    static void Info(std::string_view message) { Write(LogLevel::Info, "game", message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warn, "game", message); }

    // Appends every later line to this file too (created if missing). Empty path closes the file.
    static void OpenFile(const std::string& path);
    static void CloseFile() { OpenFile(""); }
    // Lines below this level are dropped; Info by default, Debug with BRIGHTLAKE_LOG_DEBUG=1.
    static void SetMinLevel(LogLevel level);
    // Silences stderr (the file and captures still see every line); tests that expect warnings use it.
    static void SetStderrEnabled(bool enabled);
    // Holds debug and information lines for stderr and the file until Flush, the next warning or
    // error (which write at once, after them), or 64 KB: a server with a line per request would
    // otherwise pay a write(2) per request. Captures still see every line at once. Off by default.
    static void SetBuffered(bool buffered);
    static void Flush();
};

// Collects every line written while it lives; nested captures all see the lines. Tests only.
// A quiet capture (the default) also keeps the lines off stderr while it lives.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }  // Valid until the capture dies.
    bool Contains(std::string_view text) const;                       // Any line holds the text.
    int Count(std::string_view text) const;                           // Lines holding the text.
    void Clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<std::string> lines_;
    bool restoreStderr_ = false;
};

namespace detail {
// Returns true at most once per interval for one call site; used by ENG_LOG_WARN_EVERY.
bool RateLimitPass(std::chrono::steady_clock::time_point& last, double intervalSec);
}  // namespace detail

}  // namespace eng

#define ENG_LOG_AT(level, category, ...) ::eng::Log::Write(level, category, ::fmt::format(__VA_ARGS__))
#define ENG_LOG_DEBUG(category, ...) ENG_LOG_AT(::eng::LogLevel::Debug, category, __VA_ARGS__)
#define ENG_LOG_INFO(category, ...) ENG_LOG_AT(::eng::LogLevel::Info, category, __VA_ARGS__)
#define ENG_LOG_WARN(category, ...) ENG_LOG_AT(::eng::LogLevel::Warn, category, __VA_ARGS__)
#define ENG_LOG_ERROR(category, ...) ENG_LOG_AT(::eng::LogLevel::Error, category, __VA_ARGS__)
// Per-frame code: at most one line per intervalSec from this call site.
#define ENG_LOG_WARN_EVERY(intervalSec, category, ...)                \
    do {                                                              \
        static std::chrono::steady_clock::time_point engLastLog_{};   \
        if (::eng::detail::RateLimitPass(engLastLog_, intervalSec)) { \
            ENG_LOG_WARN(category, __VA_ARGS__);                      \
        }                                                             \
    } while (0)

// Programmer errors: stops the program with the condition and a message, in every build.
#define ENG_ASSERT(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::eng::detail::AssertFailed(#cond, __FILE__, __LINE__, ::fmt::format("" __VA_ARGS__)); \
        }                                                                                          \
    } while (0)

namespace eng::detail {
[[noreturn]] void AssertFailed(const char* cond, const char* file, int line, const std::string& message);
}
