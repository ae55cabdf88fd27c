// The reset registry.
#include "engine/core/ProcessReset.h"

#include <algorithm>
#include <tuple>

namespace eng {
namespace {

struct Registered {
    std::string name;
    ResetStage stage;
    ProcessReset::Fn reset;
};

// Built on first use: entries register during static initialisation, in no set order.
std::vector<Registered>& Registry() {
    static std::vector<Registered> registry;
    return registry;
}

// The registry in run order: stage, then name, so the order never depends on link order.
std::vector<Registered> InRunOrder() {
    std::vector<Registered> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(), [](const Registered& a, const Registered& b) {
        return std::tie(a.stage, a.name) < std::tie(b.stage, b.name);
    });
    return sorted;
}

void Run(bool keepSettings) {
    for (const Registered& entry : InRunOrder()) {
        if (!(keepSettings && entry.stage == ResetStage::Settings)) {
            entry.reset();
        }
    }
}

}  // namespace

ProcessReset::Entry::Entry(const char* name, ResetStage stage, Fn reset) {
    std::vector<Registered>& registry = Registry();
    const bool known =
        std::any_of(registry.begin(), registry.end(), [name](const Registered& r) { return r.name == name; });
    if (!known) {
        registry.push_back({name, stage, reset});
    }
}

void ProcessReset::All() {
    Run(false);
}

void ProcessReset::AllButSettings() {
    Run(true);
}

std::vector<std::string> ProcessReset::Names() {
    std::vector<std::string> names;
    for (const Registered& entry : InRunOrder()) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace eng
