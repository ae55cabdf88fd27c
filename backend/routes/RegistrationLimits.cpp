/*
 * Keeps a queue of creation times per address and per device, and compares its length with the
 * rule's limits. Breaks adds nothing, so a caller asks it first and calls Record once the player
 * exists. Both hold the mutex around the private helpers, which take no lock themselves.
 */
#include "backend/routes/RegistrationLimits.h"

namespace srv {

int64_t RegistrationLimits::CountSince(Window& window, std::string_view key, int64_t sinceMs) {
    auto it = window.find(std::string(key));
    if (it == window.end()) {
        return 0;
    }
    std::deque<int64_t>& times = it->second;
    // New times join at the back, so trimming stops at the first one still inside. With a 60 s
    // window at nowMs 100000, 40000 goes and 40001 counts.
    while (!times.empty() && times.front() <= sinceMs) {
        times.pop_front();
    }
    return static_cast<int64_t>(times.size());
}

void RegistrationLimits::Prune(Window& window, int64_t sinceMs) {
    for (auto it = window.begin(); it != window.end();) {
        while (!it->second.empty() && it->second.front() <= sinceMs) {
            it->second.pop_front();
        }
        // erase hands back the next entry; stepping an erased iterator would be undefined.
        it = it->second.empty() ? window.erase(it) : std::next(it);
    }
}

std::string_view RegistrationLimits::Breaks(const RegistrationRule& rule, std::string_view address,
                                            std::string_view device, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    int64_t sinceMs = nowMs - rule.windowSec * 1000;
    // The newcomer is not yet counted, hence >=: with perAddress 3, the fourth is refused.
    if (!address.empty() && CountSince(byAddress_, address, sinceMs) >= rule.perAddress) {
        return "address";
    }
    if (!device.empty() && CountSince(byDevice_, device, sinceMs) >= rule.perDevice) {
        return "device";
    }
    return "";
}

void RegistrationLimits::Record(const RegistrationRule& rule, std::string_view address,
                                std::string_view device, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    int64_t sinceMs = nowMs - rule.windowSec * 1000;
    // Keys that saw no registration for a whole window go, so the maps stay as large as a window's traffic.
    if (nowMs - prunedAtMs_ >= rule.windowSec * 1000) {
        // CountSince trims just the key asked about and leaves its emptied queue in the map.
        Prune(byAddress_, sinceMs);
        Prune(byDevice_, sinceMs);
        prunedAtMs_ = nowMs;
    }
    if (!address.empty()) {
        byAddress_[std::string(address)].push_back(nowMs);
    }
    if (!device.empty()) {
        byDevice_[std::string(device)].push_back(nowMs);
    }
}

}  // namespace srv
