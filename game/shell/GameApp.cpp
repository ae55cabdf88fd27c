// The game's start-up: the engine's services from the settings, the design tables, then the frame
// loop with a window and sound, headless with the null renderer, or for a screenshot. The start-up
// scene loads "loading", whose window logs the player in and leads to the first game scene.
#include "game/shell/GameApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Boot.h"
#include "engine/app/Clock.h"
#include "engine/app/Device.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/FramePacer.h"
#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/app/Time.h"
#include "engine/app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "game/battle/BattleBase.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoadingController.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/StartupComponents.h"
#include "game/shell/startup/mStartUp.h"

namespace game {
namespace {

// The seams this run reached, in order, for the summary: what the player met that is not built.
std::vector<std::string>& SeamsReached() {
    static std::vector<std::string> seams;
    return seams;
}

struct StartupScene {
    bool ok = false;
};

void ObserveSeams() {
    NotBuiltYet::SetObserver([](const std::string& call) {
        std::string op = call.substr(0, call.find('('));
        auto& seams = SeamsReached();
        if (std::find(seams.begin(), seams.end(), op) == seams.end()) {
            seams.push_back(op);
        }
    });
}

// Testers: straight into the level of `stage` on the battle scene, past the loading flow and its
// login (StartTesterLevel).
StartupScene BuildBattleScene(int stage) {
    ObserveSeams();
    StartTesterLevel(stage);
    return {true};
}

StartupScene BuildStartupScene(const GameOptions& options) {
    if (options.stage > 0) {
        return BuildBattleScene(options.stage);
    }
    ObserveSeams();
    eng::Result<mStartUp*> built = game::BuildStartupScene();
    if (!built) {
        std::fprintf(stderr, "brightlake: the start-up scene: %s\n", built.error().message.c_str());
        return {};
    }
    AudioManager::PlayBgm(AudioNames::mainBGM);
    return {true};
}

void PrintSummary(const StartupScene& /*scene*/) {
    std::printf("brightlake: stepped %d frames (%.2f s of game time); scene '%s', start-up progress %d%%\n",
                eng::Time::FrameCount(), eng::Time::Elapsed(), eng::SceneLoader::ActiveSceneName().c_str(),
                static_cast<int>(mStartUp::LastProgress() * 100 + 0.5f));
    if (LoadingUI* loading = LoadingUI::Current()) {
        std::printf("loading window: %s, %s\n", loading->loadTxt ? loading->loadTxt->text.c_str() : "-",
                    loading->LoginRunning() ? "logging in" : "waiting for the player");
    }
    if (const auto& battle = GlobalData::battleInfo) {
        std::printf("battle: stage %d, %s, %d toys in the pile, %d in the slots, %d merges, %s left\n",
                    PlayerData::Stage(), GlobalData::InBattle ? "in play" : "not in play",
                    battle->pile.allObjs ? static_cast<int>(battle->pile.allObjs->size()) : 0,
                    static_cast<int>(battle->slots.restoreObjs.size()), battle->combo.composeCount,
                    battle->GetTimeStr().c_str());
    }
    eng::AudioSource* bgm = AudioManager::bgm();
    std::printf("music: '%s' (%s audio)\n",
                bgm != nullptr && bgm->Clip() ? bgm->Clip()->Name().c_str() : "none",
                eng::Audio::IsDeviceOpen() ? "device" : "silent");
    std::printf("not built yet (reached this run):%s\n", SeamsReached().empty() ? " none" : "");
    for (const std::string& op : SeamsReached()) {
        std::printf("  - %s\n", op.c_str());
    }
    NotBuiltYet::SetObserver({});
}

int FramesFor(const GameOptions& options, double defaultSec) {
    if (options.frames > 0) {
        return options.frames;
    }
    return static_cast<int>((options.seconds > 0 ? options.seconds : defaultSec) * 60);
}

// Headless, or an off-screen render for --screenshot: fixed 1/60 s frames on fake clocks.
int RunStepped(const GameOptions& options) {
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::Renderer> renderer;
    if (!options.screenshot.empty()) {
        // A screenshot needs GL but no screen: without a display, SDL's offscreen driver (EGL) serves.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        }
        eng::Result<std::unique_ptr<eng::Window>> opened =
            eng::Window::Open({.width = 750, .height = 1334, .hidden = true});
        if (!opened) {
            std::fprintf(stderr, "brightlake: --screenshot needs a GL context: %s\n",
                         opened.error().message.c_str());
            return 1;
        }
        window = std::move(*opened);
        eng::Result<std::unique_ptr<eng::Renderer>> gl = eng::CreateGlRenderer(*window);
        if (!gl) {
            std::fprintf(stderr, "brightlake: %s\n", gl.error().message.c_str());
            return 1;
        }
        renderer = std::move(*gl);
    } else {
        renderer = eng::CreateNullRenderer();
    }
    eng::Audio::Init(/*headless=*/true);
    // On the player's own data folder (dataDir at its default), the run stores what a real run
    // stores, so its dates must be true: a fixed 2027-01-01 written as lastLoginDate would make
    // the next real run skip a due daily clearing. A data folder chosen for the run (tests, CI,
    // the bot) keeps the fixed clock, so runs repeat exactly.
    eng::Headless app({.screenWidth = window ? window->DrawableWidth() : 750,
                       .screenHeight = window ? window->DrawableHeight() : 1334,
                       .fakeWallClock = eng::Settings::IsSet("dataDir")});
    renderer->AttachTo(app.Loop());
    StartupScene scene = BuildStartupScene(options);
    if (!scene.ok) {
        eng::Audio::Close();
        return 1;
    }

    int frames = FramesFor(options, 5);
    app.StepFrames(frames - 1);
    if (!options.screenshot.empty()) {
        renderer->RequestScreenshot(options.screenshot);
    }
    app.StepFrames(1);
    PrintSummary(scene);
    if (!options.screenshot.empty()) {
        std::printf("screenshot: %s\n", options.screenshot.c_str());
    }
    eng::Audio::Close();
    return 0;
}

// The frame rate of a windowed run, over its frames after the first 30 (the start-up's loads).
class FrameRateMeter {
public:
    void Frame() {
        if (++seen_ <= kSkipped) {
            return;
        }
        const double now = eng::RealClock::NowSec();
        first_ = frames_ == 0 ? now : first_;
        last_ = now;
        ++frames_;
    }
    void Print() const {
        if (frames_ < 2 || last_ <= first_) {
            return;
        }
        std::printf("brightlake: %.1f frames per second over the last %.1f s (target %d)\n",
                    (frames_ - 1) / (last_ - first_), last_ - first_, eng::Device::Get().TargetFrameRate());
    }

private:
    static constexpr int kSkipped = 30;
    double first_ = 0, last_ = 0;
    int seen_ = 0, frames_ = 0;
};

// The real thing: a window, the device's sound, the real clock, until the player quits.
int RunWindowed(const GameOptions& options) {
    eng::Result<std::unique_ptr<eng::Window>> opened = eng::Window::Open({});
    if (!opened) {
        std::fprintf(stderr, "brightlake: cannot open the window: %s (try --headless)\n",
                     opened.error().message.c_str());
        return 1;
    }
    std::unique_ptr<eng::Window> window = std::move(*opened);
    eng::Result<std::unique_ptr<eng::Renderer>> gl = eng::CreateGlRenderer(*window);
    if (!gl) {
        std::fprintf(stderr, "brightlake: %s\n", gl.error().message.c_str());
        return 1;
    }
    std::unique_ptr<eng::Renderer> renderer = std::move(*gl);
    eng::Audio::Init(/*headless=*/false);
    eng::Haptics::SetCurrent(eng::OpenDeviceHaptics());
    eng::FrameLoop loop;
    renderer->AttachTo(loop);
    StartupScene scene = BuildStartupScene(options);
    if (!scene.ok) {
        eng::World::Get().Reset();
        eng::Audio::Close();
        return 1;
    }
    std::printf("brightlake: %s; close the window to quit; Escape asks first\n", window->GlVersion().c_str());

    int maxFrames = options.frames > 0 ? options.frames : (options.seconds > 0 ? FramesFor(options, 0) : -1);
    // The swap waits for vsync where it holds; the pacer holds the target where it does not.
    eng::FramePacer pacer;
    FrameRateMeter meter;
    while (!loop.QuitRequested() && !window->CloseRequested() && maxFrames != 0) {
        window->PumpEvents();
        loop.Tick();
        pacer.EndFrame(eng::Device::Get().TargetFrameRate());
        meter.Frame();
        if (maxFrames > 0) {
            --maxFrames;
        }
    }
    PrintSummary(scene);
    meter.Print();
    eng::World::Get().Reset();
    eng::Audio::Close();
    return 0;
}

}  // namespace

namespace {

// In tester runs straight into a level there is no loading controller; this answers the back key
// in its place, so Escape opens the exit confirmation there too.
class TesterBackKey final : public eng::Component {
protected:
    void Update() override { LoadingController::AnswerBackKey(); }
};

}  // namespace

void StartTesterLevel(int stage) {
    RegisterStartupComponents();
    UIManager::instance();
    if (!PlayerData::serverData()) {
        PlayerData::serverData() = protocol::RedPacketServerData{};
    }
    PlayerData::serverData()->stage = stage;
    PlayerData::battleType = BattleType::normal;
    eng::GameObject* backKey = eng::GameObject::Create("backKey");
    eng::GameObject::DontDestroyOnLoad(backKey);
    backKey->AddComponent<TesterBackKey>();
    SceneManager::LoadScene(std::string(SceneNames::battle));
}

int RunGame(const GameOptions& options) {
    if (eng::Result<void> booted = eng::Boot({.settingsFile = options.settingsFile}); !booted) {
        std::fprintf(stderr, "brightlake: %s\n", booted.error().message.c_str());
        return 1;
    }
    eng::RegisterEngineComponents();
    // Templates resolve layer names as they are read, so the layers come before any template.
    if (eng::Result<void> layers = eng::PhysicsWorld::Get().LoadLayerSettings(); !layers) {
        std::fprintf(stderr, "brightlake: %s\n", layers.error().message.c_str());
        eng::Shutdown();
        return 1;
    }
    // A broken design table stops the game before play, naming the section and row.
    if (eng::Result<void> tables = Configs::LoadAll(); !tables) {
        std::fprintf(stderr, "brightlake: %s\n", tables.error().message.c_str());
        eng::Shutdown();
        return 1;
    }
    int code = (options.headless || !options.screenshot.empty()) ? RunStepped(options) : RunWindowed(options);
    eng::Shutdown();
    return code;
}

}  // namespace game
