// RegistrationLimits: how many new players (a WeChat login with an openid we have not seen) one
// client address and one device_id may create in a sliding window, so a script cannot mint
// accounts for the cash rewards. Counted in this process's memory: behind several processes each
// holds its own count, which bounds the total by processes × the rule. Thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/rules/Rules.h"

namespace srv {

class RegistrationLimits {
public:
    // Which limit a new player from this address and device would break: "" when none. An empty
    // address or device is not counted (an in-process call, an old client without device_id).
    std::string_view Breaks(const RegistrationRule& rule, std::string_view address, std::string_view device,
                            int64_t nowMs);
    // Counts a player just created.
    void Record(const RegistrationRule& rule, std::string_view address, std::string_view device,
                int64_t nowMs);

private:
    using Window = std::unordered_map<std::string, std::deque<int64_t>>;
    static int64_t CountSince(Window& window, std::string_view key, int64_t sinceMs);
    void Prune(Window& window, int64_t sinceMs);

    std::mutex mutex_;
    Window byAddress_;
    Window byDevice_;
    int64_t prunedAtMs_ = 0;
};

}  // namespace srv
