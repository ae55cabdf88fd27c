// The game's start-up: the engine's services from the settings, then the frame loop with a window
// and sound, headless with the null renderer, or for a screenshot. The start-up scene shows the
// splash until the loading flow and the game's scenes arrive with their modules.
#include "game/shell/GameApp.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Boot.h"
#include "engine/app/Clock.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/StartupSplash.h"

namespace game {
namespace {

const std::vector<std::string> kNotBuilt = {
    "the loading flow and its windows",
    "the main menu and the battle",
    "the game server link",
};
const std::vector<std::string> kNotBuiltChinese = {"登录流程", "主菜单与关卡", "服务器连接"};

struct StartupScene {
    eng::ObjRef<StartupSplash> splash;
};

StartupScene BuildStartupScene() {
    eng::World::Get().ReplaceActiveScene("startup");
    auto* splash = eng::GameObject::Create("Startup")->AddComponent<StartupSplash>();
    splash->notBuilt = kNotBuiltChinese;
    AudioManager::PlayBgm(AudioNames::mainBGM);
    return {splash};
}

void PrintSummary(const StartupScene& scene) {
    StartupSplash* s = scene.splash.Get();
    std::printf(
        "brightlake: stepped %d frames (%.2f s of game time); the start-up scene ran %d updates, "
        "progress %d%%\n",
        eng::Time::FrameCount(), eng::Time::Elapsed(), s ? s->framesSeen : 0,
        s ? static_cast<int>(s->progress * 100 + 0.5f) : 0);
    eng::AudioSource* bgm = AudioManager::bgm();
    std::printf("music: '%s' (%s audio)\n",
                bgm != nullptr && bgm->Clip() ? bgm->Clip()->Name().c_str() : "none",
                eng::Audio::IsDeviceOpen() ? "device" : "silent");
    std::printf("not built yet:\n");
    for (const std::string& item : kNotBuilt) {
        std::printf("  - %s\n", item.c_str());
    }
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
    eng::Headless app({.screenWidth = window ? window->DrawableWidth() : 750,
                       .screenHeight = window ? window->DrawableHeight() : 1334});
    renderer->AttachTo(app.Loop());
    StartupScene scene = BuildStartupScene();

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
    StartupScene scene = BuildStartupScene();
    std::printf("brightlake: %s; close the window or press Escape to quit\n", window->GlVersion().c_str());

    int maxFrames = options.frames > 0 ? options.frames : (options.seconds > 0 ? FramesFor(options, 0) : -1);
    while (!loop.QuitRequested() && !window->CloseRequested() && maxFrames != 0) {
        window->PumpEvents();
        loop.Tick();
        if (eng::Input::GetKeyDown(eng::KeyCode::Escape)) {
            loop.RequestQuit();  // The back key; the exit confirmation comes with the window manager.
        }
        if (maxFrames > 0) {
            --maxFrames;
        }
    }
    PrintSummary(scene);
    eng::World::Get().Reset();
    eng::Audio::Close();
    return 0;
}

}  // namespace

int RunGame(const GameOptions& options) {
    if (options.stage > 0) {
        std::fprintf(stderr, "brightlake: --stage needs the battle, which is not built yet\n");
        return 2;
    }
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
    int code = (options.headless || !options.screenshot.empty()) ? RunStepped(options) : RunWindowed(options);
    eng::Shutdown();
    return code;
}

}  // namespace game
