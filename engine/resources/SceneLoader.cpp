// Scene loading, at once or spread over frames.
#include "engine/resources/SceneLoader.h"

#include <deque>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace eng {
namespace {

constexpr float kPreparedProgress = 0.5f;

// `pending` runs front to back, and its front is the only operation that may already be prepared.
// It shares ownership, so a load still runs when the caller drops the returned pointer.
struct LoaderState {
    std::map<std::string, std::function<void()>, std::less<>> builders;
    std::deque<std::shared_ptr<AsyncOperation>> pending;
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

// What Prepare hands to Build. Build takes the code path when `builder` is set and otherwise
// dereferences `tmpl`.
struct Plan {
    std::function<void()> builder;
    std::shared_ptr<const Template> tmpl;
};

// Everything that can fail before the current scene is touched.
Result<Plan> Prepare(std::string_view name) {
    if (auto it = State().builders.find(name); it != State().builders.end()) {
        // The builder is copied, so unregistering or replacing it between the two Ticks of an
        // asynchronous load does not affect a load already prepared.
        return Plan{it->second, nullptr};
    }
    const std::string path = fmt::format("scenes/{}", name);
    if (!Resources::Exists(path)) {
        return Fail(
            fmt::format("LoadScene('{}'): no such scene (no code builder, no template '{}')", name, path));
    }
    Result<std::string> text = Resources::LoadText(path);
    if (!text) {
        return Fail(fmt::format("LoadScene('{}'): {}", name, text.error().message));
    }
    Result<std::shared_ptr<const Template>> tmpl = Template::Parse(*text, path);
    if (!tmpl) {
        return Fail(fmt::format("LoadScene('{}'): {}", name, tmpl.error().message));
    }
    // Parse has made sure the root is an object. Anything on it but its children would be dropped.
    for (const auto& [key, value] : (*tmpl)->Source().items()) {
        // A root with "components", for instance, fails here with "/components" in the message,
        // while the current scene is still intact.
        if (key != "name" && key != "children") {
            return Fail(
                fmt::format("LoadScene('{}'): {}: /{}: a scene's root holds only \"name\" and "
                            "\"children\"; put it on a child",
                            name, path, key));
        }
    }
    return Plan{nullptr, *tmpl};
}

Result<void> Build(const std::string& name, const Plan& plan) {
    // Must come first: builders and InstantiateChildren without a parent both put their objects in
    // the active scene. From here on a failure cannot bring the old scene back.
    World::Get().ReplaceActiveScene(name);
    if (plan.builder) {
        plan.builder();
    } else if (Result<std::vector<GameObject*>> built = InstantiateChildren(*plan.tmpl); !built) {
        return Fail(
            fmt::format("LoadScene('{}'): {}; the scene was left empty", name, built.error().message));
    }
    SceneLoader::onSceneLoaded.Invoke(name);
    return {};
}

}  // namespace

// The fields are set before the event is raised, so handlers see the final state. A failed load
// also ends at progress 1; only `failed_` tells it apart.
void SceneLoader::Complete(AsyncOperation& op, const Result<void>& outcome) {
    op.progress_ = 1.0f;
    op.done_ = true;
    if (!outcome) {
        op.failed_ = true;
        op.error_ = outcome.error();
    }
    op.onCompleted.Invoke(op);
}

void SceneLoader::RegisterBuilder(std::string name, std::function<void()> build) {
    State().builders[std::move(name)] = std::move(build);
}

void SceneLoader::UnregisterBuilder(std::string_view name) {
    if (auto it = State().builders.find(name); it != State().builders.end()) {
        State().builders.erase(it);
    }
}

// Leaves the queue alone: loads already pending still run on later Ticks and replace this scene.
Result<void> SceneLoader::LoadScene(std::string_view name) {
    Result<Plan> plan = Prepare(name);
    if (!plan) {
        ENG_LOG_WARN("scene", "{}; keeping scene '{}'", plan.error().message, ActiveSceneName());
        return plan.error();
    }
    Result<void> built = Build(std::string(name), *plan);
    if (!built) {
        ENG_LOG_WARN("scene", "{}", built.error().message);
    }
    return built;
}

// Nothing is checked here; an unknown name surfaces only through the operation, on the Tick that
// prepares it. Queuing the same name twice loads it twice.
std::shared_ptr<AsyncOperation> SceneLoader::LoadSceneAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::move(name);
    State().pending.push_back(op);
    return op;
}

// With A and B queued, four Ticks prepare A, build A, prepare B and build B. If A cannot be
// prepared, it completes as failed on the first Tick and the second prepares B.
void SceneLoader::Tick() {
    auto& pending = State().pending;
    if (pending.empty()) {
        return;
    }
    // This copy keeps the operation alive through Complete after it leaves the queue, even if the
    // caller kept no pointer.
    std::shared_ptr<AsyncOperation> op = pending.front();
    if (!op->prepared_) {
        Result<Plan> plan = Prepare(op->sceneName_);
        if (plan) {
            op->prepared_ = true;
            op->builder_ = std::move(plan->builder);
            op->template_ = std::move(plan->tmpl);
            op->progress_ = kPreparedProgress;
            return;
        }
        ENG_LOG_WARN("scene", "{}; keeping scene '{}'", plan.error().message, ActiveSceneName());
        pending.pop_front();
        Complete(*op, plan.error());
        return;
    }
    // Off the queue before any scene code runs: an Awake or a handler may queue the next load.
    pending.pop_front();
    // Moving the builder and template out means a caller who holds on to the finished operation
    // does not keep them alive.
    Result<void> built = Build(op->sceneName_, Plan{std::move(op->builder_), std::move(op->template_)});
    if (!built) {
        ENG_LOG_WARN("scene", "{}", built.error().message);
    }
    Complete(*op, built);
}

// Tick dequeues an operation before building it, so code run by that build sees only the loads
// behind it.
bool SceneLoader::IsLoading() {
    return !State().pending.empty();
}

const std::string& SceneLoader::ActiveSceneName() {
    return World::Get().ActiveScene()->Name();
}

// Operations still held by callers stay at IsDone() false. Handlers on `onSceneLoaded` are not
// removed here.
void SceneLoader::Reset() {
    State().pending.clear();
    State().builders.clear();
}

const ProcessReset::Entry kSceneLoaderReset{"SceneLoader", ResetStage::Screens, [] { SceneLoader::Reset(); }};

}  // namespace eng
