// NotBuiltYet: the once-per-operation log line and the test observer.
#include "game/shell/NotBuiltYet.h"

#include <set>
#include <utility>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"

namespace game {
namespace {

// Announces each operation in the log once and passes every call to an optional observer. Both
// parts live in one function-local state shared by Call and SetObserver.
struct State {
    std::set<std::string, std::less<>> logged;  // Operations already announced.
    std::function<void(const std::string&)> observer;
};

State& TheState() {
    static State state;
    return state;
}

}  // namespace

void NotBuiltYet::Call(std::string_view operation, std::string_view args) {
    State& state = TheState();
    // The transparent std::less<> lets find take the string_view without building a string.
    if (state.logged.find(operation) == state.logged.end()) {
        state.logged.emplace(operation);
        eng::Log::Info(fmt::format("{}: not built yet", operation));
    }
    if (state.observer) {
        state.observer(fmt::format("{}({})", operation, args));
    }
}

void NotBuiltYet::SetObserver(std::function<void(const std::string& call)> observer) {
    TheState().observer = std::move(observer);
}

// The reset drops the observer but keeps the logged names, so operations already announced stay
// quiet afterwards.
const eng::ProcessReset::Entry kNotBuiltYetReset{"NotBuiltYet", eng::ResetStage::Game,
                                                 [] { NotBuiltYet::SetObserver({}); }};

}  // namespace game
