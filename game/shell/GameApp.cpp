// The game's start-up. For now the engine core runs headless with a start-up scene; the window,
// the renderer and the game's own scenes arrive with their modules.
#include "game/shell/GameApp.h"

#include <cstdio>

#include "engine/app/Boot.h"
#include "engine/audio/Audio.h"
#include "engine/app/Headless.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"

namespace game {
namespace {

// Stands where the start-up scene's controller will stand: proves the loop, routines and tweens
// run, and says how far it got.
class StartupProbe : public eng::Component {
public:
    int framesSeen = 0;
    int routineTicks = 0;
    bool tweenDone = false;

protected:
    void Start() override {
        StartRoutine(Heartbeat());
        eng::Tweens::Scale(GetTransform(), 1.2f, 0.5f).OnComplete([this] { tweenDone = true; });
    }
    void Update() override { ++framesSeen; }

private:
    eng::Routine Heartbeat() {
        while (true) {
            co_await eng::Wait::Seconds(1.0);
            ++routineTicks;
            ENG_LOG_INFO("startup", "start-up scene running: {:.1f} s, frame {}", eng::Time::Elapsed(),
                         eng::Time::FrameCount());
        }
    }
};

const char* const kNotBuilt[] = {
    "the window and renderer (SDL2 + OpenGL ES)",
    "the design tables' loading into the start-up flow",
    "the loading, main-menu and battle scenes",
    "the game server link",
};

}  // namespace

int RunGame(const GameOptions& options) {
    if (!options.headless) {
        std::fprintf(stderr,
                     "brightlake: the window is not built yet; run `brightlake --headless` to step the "
                     "start-up scene without one\n");
        return 2;
    }
    if (!options.screenshot.empty()) {
        std::fprintf(stderr, "brightlake: --screenshot needs the renderer, which is not built yet\n");
        return 2;
    }
    if (options.stage > 0) {
        std::fprintf(stderr, "brightlake: --stage needs the battle, which is not built yet\n");
        return 2;
    }

    if (eng::Result<void> booted = eng::Boot({.settingsFile = options.settingsFile}); !booted) {
        std::fprintf(stderr, "brightlake: %s\n", booted.error().message.c_str());
        return 1;
    }
    eng::Audio::Init(/*headless=*/true);  // The silent backend: headless runs have no device.
    eng::Headless app;
    eng::World::Get().ReplaceActiveScene("startup");
    game::AudioManager::PlayBgm(game::AudioNames::mainBGM);
    auto* probe = eng::GameObject::Create("Startup")->AddComponent<StartupProbe>();
    eng::ObjRef<StartupProbe> ref = probe;

    int frames = options.frames > 0 ? options.frames : static_cast<int>((options.seconds > 0 ? options.seconds : 5) * 60);
    app.StepFrames(frames);

    StartupProbe* p = ref.Get();
    std::printf("brightlake --headless: stepped %d frames (%.2f s of game time); the start-up scene ran %d "
                "updates, %d routine ticks, tween %s\n",
                eng::Time::FrameCount(), eng::Time::Elapsed(), p ? p->framesSeen : 0, p ? p->routineTicks : 0,
                p && p->tweenDone ? "finished" : "unfinished");
    std::printf("not built yet:\n");
    for (const char* item : kNotBuilt) {
        std::printf("  - %s\n", item);
    }
    std::printf("music: '%s' (%s backend)\n", game::AudioManager::bgm() != nullptr && game::AudioManager::bgm()->Clip()
                                                   ? game::AudioManager::bgm()->Clip()->Name().c_str()
                                                   : "none",
                eng::Audio::IsDeviceOpen() ? "device" : "silent");
    eng::Audio::Close();
    eng::Shutdown();
    return 0;
}

}  // namespace game
