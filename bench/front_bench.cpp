// front_bench: opening a window of the battle front end beside laying out its bare template, in
// the same run, headless (the frame records the canvas walk as a real frame would, with no GPU).
// BM_ShowWindow/MainUI: UIManager::Show of the main menu (template, window logic: buttons bound,
//   music, coin counter, padlocks, content, guides, pop-up check) and its first frame.
// BM_InstantiateTemplate/MainUI: the same template instantiated under the same root and laid out
//   in one frame, with no window class behind it: what the look alone costs.
// The window is closed (and destroyed by a frame) outside the timed part of each iteration.
// BM_ZhengDianFrame: one frame with the on-the-hour flash window open and no registration (its
//   countdown, its hour check and the scrolling list), beside BM_EmptyPopupFrame: one frame with
//   the same template laid out and no window class behind it. The two stay close unless the
//   window rebuilds something every frame.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Template.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/battlefront/BattleComponents.h"
#include "game/cash/CashComponents.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "game/shell/UIMapping.h"

namespace {

using namespace game;

// One headless game for every case: the tables, the store, a level-5 player and the window root.
struct Stage {
    std::unique_ptr<eng::Headless> app;
    std::string error;

    static Stage& Get() {
        static Stage stage = Make();
        return stage;
    }
    static Stage Make() {
        Stage s;
        s.app = std::make_unique<eng::Headless>();
        eng::Audio::Init(true);
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");
        if (!eng::PlayerPrefs::Open(":memory:")) {
            s.error = "PlayerPrefs::Open(:memory:) failed";
            return s;
        }
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        RegisterCashWindows();
        Configs::Update();
        if (!Configs::LoadAll()) {
            s.error = "Configs::LoadAll failed";
            return s;
        }
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = 5;
        PlayerData::SetInt(ePlayerKey::guide, 3);
        UIManager::instance();
        s.app->StepFrames(1);
        return s;
    }
};

void BM_ShowWindow(benchmark::State& state, eUIType type) {
    Stage& s = Stage::Get();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    eng::LogCapture quiet;
    UIManager* ui = UIManager::instance();
    for (auto _ : state) {
        UIBase* window = ui->Show(type, true);
        if (window == nullptr) {
            state.SkipWithError("the window did not open");
            return;
        }
        s.app->StepFrames(1);
        state.PauseTiming();
        window->Close();
        s.app->StepFrames(1);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ShowWindow, MainUI, eUIType::MainUI)->Unit(benchmark::kMicrosecond);

void BM_InstantiateTemplate(benchmark::State& state, eUIType type) {
    Stage& s = Stage::Get();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::shared_ptr<const eng::Template> tmpl = UIMapping::GetTemplate(type);
    if (!tmpl) {
        state.SkipWithError("no template");
        return;
    }
    eng::Transform* root = UIManager::instance()->contentRoot.Get();
    for (auto _ : state) {
        auto made = eng::Instantiate(*tmpl, root);
        if (!made) {
            state.SkipWithError(made.error().message.c_str());
            return;
        }
        s.app->StepFrames(1);
        state.PauseTiming();
        eng::Object::Destroy(*made);
        s.app->StepFrames(1);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_InstantiateTemplate, MainUI, eUIType::MainUI)->Unit(benchmark::kMicrosecond);

void BM_ZhengDianFrame(benchmark::State& state) {
    Stage& s = Stage::Get();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    eng::LogCapture quiet;
    PlayerData::SetMiaoShaHour(-1);
    PlayerData::SetMiaoShaSelected(-1);
    UIBase* window = UIManager::instance()->Show(eUIType::ZhengDianKaiQiangUI, true);
    if (window == nullptr) {
        state.SkipWithError("the window did not open");
        return;
    }
    s.app->StepFrames(2);
    for (auto _ : state) {
        s.app->StepFrames(1);
    }
    window->DestroySelf();
    s.app->StepFrames(1);
}
BENCHMARK(BM_ZhengDianFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyPopupFrame(benchmark::State& state) {
    Stage& s = Stage::Get();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    std::shared_ptr<const eng::Template> tmpl = UIMapping::GetTemplate(eUIType::ZhengDianKaiQiangUI);
    if (!tmpl) {
        state.SkipWithError("no template");
        return;
    }
    auto made = eng::Instantiate(*tmpl, UIManager::instance()->contentRoot.Get());
    if (!made) {
        state.SkipWithError(made.error().message.c_str());
        return;
    }
    s.app->StepFrames(2);
    for (auto _ : state) {
        s.app->StepFrames(1);
    }
    eng::Object::Destroy(*made);
    s.app->StepFrames(1);
}
BENCHMARK(BM_EmptyPopupFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
