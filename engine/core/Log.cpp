// Log sinks. Lines go to stderr, the optional file and every live capture, in that order.
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

// Formats each line that passes the level threshold and hands it to the sinks, all held in one
// process-wide state built on first use. In buffered mode, debug and info lines collect in a
// shared string that a warning, an error, a full buffer or an explicit flush writes out. Direct
// writes drain that string first. Captures register by pointer and receive their copies without
// going through the buffer.
struct LogState;
void WritePending(LogState& state);

struct LogState {
    std::FILE* file = nullptr;
    LogLevel minLevel = LogLevel::Info;
    bool stderrEnabled = true;
    bool buffered = false;
    std::string pending;  // Buffered lines not yet written to stderr and the file.
    std::vector<LogCapture*> captures;

    LogState() {
        const char* debug = std::getenv("BRIGHTLAKE_LOG_DEBUG");
        // Only the exact value "1" lowers the threshold; SetMinLevel can still override it later.
        if (debug != nullptr && std::strcmp(debug, "1") == 0) {
            minLevel = LogLevel::Debug;
        }
    }
    ~LogState() {
        WritePending(*this);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

constexpr size_t kPendingLimit = 64 * 1024;

void WritePending(LogState& state) {
    if (state.pending.empty()) {
        return;
    }
    if (state.stderrEnabled) {
        std::fwrite(state.pending.data(), 1, state.pending.size(), stderr);
        std::fflush(stderr);
    }
    if (state.file != nullptr) {
        std::fwrite(state.pending.data(), 1, state.pending.size(), state.file);
        std::fflush(state.file);
    }
    // Cleared even when neither sink took the text, so held lines are then dropped.
    state.pending.clear();
}

void WriteDirect(LogState& state, const std::string& line) {
    WritePending(state);  // Lines keep their order.
    if (state.stderrEnabled) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (state.file != nullptr) {
        std::fprintf(state.file, "%s\n", line.c_str());
        // A crash must not eat the lines that explain it.
        std::fflush(state.file);
    }
}

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view category, std::string_view message) {
    LogState& state = State();
    // Relies on the enum running from Debug up to Error. A line dropped here reaches no capture
    // either.
    if (level < state.minLevel) {
        return;
    }
    std::string line = fmt::format("[{}] [{}] {}", LevelName(level), category, message);
    if (state.buffered && level < LogLevel::Warn) {
        state.pending.append(line).push_back('\n');
        // Tested after the append, so a batch can exceed the limit: 65,530 bytes held plus a
        // 20-byte line go out as 65,550.
        if (state.pending.size() >= kPendingLimit) {
            WritePending(state);
        }
    } else {
        WriteDirect(state, line);
    }
    for (LogCapture* capture : state.captures) {
        capture->lines_.push_back(line);
    }
}

void Log::SetBuffered(bool buffered) {
    LogState& state = State();
    state.buffered = buffered;
    if (!buffered) {
        WritePending(state);
    }
}

void Log::Flush() {
    WritePending(State());
}

void Log::OpenFile(const std::string& path) {
    LogState& state = State();
    WritePending(state);  // Held lines belong to the file they were written under.
    if (state.file != nullptr) {
        std::fclose(state.file);
        state.file = nullptr;
    }
    if (path.empty()) {
        return;
    }
    state.file = std::fopen(path.c_str(), "a");
    // The file pointer is null here, so this warning cannot try to write to the file that failed
    // to open.
    if (state.file == nullptr) {
        ENG_LOG_WARN("log", "OpenFile('{}'): {}; logging to stderr only", path, std::strerror(errno));
    }
}

void Log::SetMinLevel(LogLevel level) {
    State().minLevel = level;
}
void Log::SetStderrEnabled(bool enabled) {
    // Drains first, so held lines follow the setting in force before the switch.
    WritePending(State());
    State().stderrEnabled = enabled;
}

LogCapture::LogCapture(bool quiet) {
    State().captures.push_back(this);
    // Only the capture that really turned stderr off restores it. A quiet capture nested inside
    // another finds it off already and leaves it off when it dies.
    if (quiet && State().stderrEnabled) {
        State().stderrEnabled = false;
        restoreStderr_ = true;
    }
}

LogCapture::~LogCapture() {
    // Write would otherwise append to a destroyed object.
    std::erase(State().captures, this);
    if (restoreStderr_) {
        State().stderrEnabled = true;
    }
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
        // A line counts once however often it holds the text, and an empty text matches every
        // line.
        return line.find(text) != std::string::npos;
    }));
}

namespace detail {

bool RateLimitPass(std::chrono::steady_clock::time_point& last, double intervalSec) {
    auto now = std::chrono::steady_clock::now();
    // A default time point means nothing has passed yet, so the first call succeeds. With a 5 s
    // interval, calls at 0, 3 and 6 s pass, fail and pass, because a refused call leaves the
    // stored time alone.
    if (last != std::chrono::steady_clock::time_point{} &&
        std::chrono::duration<double>(now - last).count() < intervalSec) {
        return false;
    }
    last = now;
    return true;
}

void AssertFailed(const char* cond, const char* file, int line, const std::string& message) {
    // Printed directly rather than through Log, so it appears even while stderr output is disabled
    // there.
    std::fprintf(stderr, "ENG_ASSERT(%s) failed at %s:%d: %s\n", cond, file, line, message.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail
}  // namespace eng
