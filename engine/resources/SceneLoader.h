// SceneLoader: scenes by name. A scene is either built by code registered with RegisterBuilder, or
// is the template "scenes/<name>" whose root's children become the scene's root objects (the root
// itself holds only "name" and "children"). Loading replaces the active scene; DontDestroyOnLoad
// objects stay. Asynchronous loads are advanced by Tick, once per frame after LateUpdate. Game
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Result.h"

namespace eng {

class Template;

// One LoadSceneAsync request. Shared by the caller and the loader until it completes.
class AsyncOperation {
public:
    float Progress() const { return progress_; }  // 0 queued, 0.5 read and parsed, 1 done (failed too).
    bool IsDone() const { return done_; }
    bool HasError() const { return failed_; }
    const eng::Error& Error() const { return error_; }  // Empty message unless HasError().
    const std::string& SceneName() const { return sceneName_; }

    // Raised once, from SceneLoader::Tick and never inside LoadSceneAsync, so a handler subscribed
    // right after the call always hears it. Raised after onSceneLoaded.
    Event<const AsyncOperation&> onCompleted;

private:
    friend class SceneLoader;
    std::string sceneName_;
    float progress_ = 0.0f;
    bool done_ = false;
    bool failed_ = false;
    bool prepared_ = false;
    eng::Error error_;
    std::function<void()> builder_;
    std::shared_ptr<const Template> template_;
};

class SceneLoader {
public:
    // Builds the scene `name` in code (it creates its objects in the active scene). A builder wins
    // over a template of the same name. Registering a name again replaces its builder.
    static void RegisterBuilder(std::string name, std::function<void()> build);
    static void UnregisterBuilder(std::string_view name);

    // Reads the scene, replaces the active scene and builds the new one before returning. An unknown
    // or broken scene fails (logged here) and leaves the current scene as it was; only a component
    // refusing its fields fails after the replacement, and leaves the new scene empty. It destroys
    // the current scene's objects at once, under any of their callbacks still running, so call it
    // from start-up code or tests only; objects and frame-phase code use LoadSceneAsync.
    [[nodiscard]] static Result<void> LoadScene(std::string_view name);

    // Queues a load that Tick carries out over the next frames: the first reads and parses, the
    // second replaces the scene and builds it. Loads queued together run one after another.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);

    // Advances the oldest pending load by one step. Called once per frame by the frame loop.
    static void Tick();
    static bool IsLoading();  // A LoadSceneAsync has not completed yet.

    // The active scene's name ("Untitled" before the first load).
    static const std::string& ActiveSceneName();

    // Drops pending loads (they never complete) and every builder; tests call it between cases.
    static void Reset();

    // Raised with the scene's name once a scene is built and awake, by LoadScene and by Tick.
    static inline Event<const std::string&> onSceneLoaded;

private:
    static void Complete(AsyncOperation& op, const Result<void>& outcome);
};

}  // namespace eng
