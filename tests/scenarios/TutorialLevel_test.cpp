// A new player's first level, headless against the real local server: from the loading window
// (agreement given, WeChat's desktop stand-in answers) the game loads the tutorial; the player taps
// what the guide shows, three toys under the mask and three with the finger alone, then the rest of
// the pile on the table, and wins. The server's own record of the player then says stage 2.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/resources/SceneLoader.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/BattleBase.h"
#include "game/battle/GuideBattleStage1.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartUp.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/GameProcess.h"
#include "tests/scenarios/support/RecordingHost.h"
#include "tests/support/StepUntilReal.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

using eng::GameObject;
using eng::Vec2;
using eng::Vec3;

class TutorialScenario : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::Set("dataDir", dataDir_.string());
        auto server = srv::test::ServerProcess::Start({.dataDir = (dataDir_ / "server").string()});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        server_ = std::move(*server);
        eng::Settings::Set("serverBaseUrl", server_->Url("/"));
        eng::Settings::Set("caFile", server_->CaFile());
        ASSERT_NO_FATAL_FAILURE(game::test::BeginGameProcess(app_, dataDir_ / "prefs.db"));
        AndroidHost::SetCurrent(std::make_unique<game::test::RecordingHost>(&hostCalls_, true));
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
    }
    void TearDown() override {
        eng::HttpClient::Get().Reset();
        game::test::EndGameProcess(app_);
        server_.reset();
        eng::ProcessReset::All();
    }

    // Steps frames until the condition holds; the network is real, so the bound is real time.
    bool StepUntil(const std::function<bool()>& condition, double maxRealSec = 60) {
        return eng::test::StepUntilReal(*app_, condition, maxRealSec);
    }
    static GuideUI* Guide() {
        return dynamic_cast<GuideUI*>(UIManager::instance()->GetShowInstance(eUIType::GuideUI));
    }
    static GameObject* Target() {
        GuideUI* guide = Guide();
        return guide != nullptr && guide->guideObj ? guide->guideObj->GetGameObject() : nullptr;
    }
    static BattleBase& B() { return *GlobalData::battleInfo; }
    static bool InSlots(const GameObject* toy) {
        return std::any_of(B().slots.restoreObjs.begin(), B().slots.restoreObjs.end(),
                           [toy](const auto& r) { return r.Get() == toy; });
    }
    // Where a finger aims at a toy lying on the table: the middle of its first box.
    static Vec2 ScreenOf(const GameObject* toy) {
        Vec3 world = toy->GetTransform()->Position();
        if (const auto* box = toy->GetComponentInChildren<eng::BoxCollider>()) {
            world = box->GetTransform()->TransformPoint(box->Center());
        }
        const Vec3 s = eng::Camera::Main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // The server's own record of this player, asked for as a login asks (its reply is the record).
    nlohmann::json ServerRecord() {
        nlohmann::json record;
        bool done = false;
        eng::HttpClient::Get().Send(
            {.method = "POST", .url = server_->Url("/Login_VOR_Test?type=1&_id=" + PlayerData::Unicode())},
            [&](const eng::HttpResponse& r) {
                done = true;
                record = nlohmann::json::parse(r.body, nullptr, false);
            });
        EXPECT_TRUE(StepUntil([&] { return done; }, 30)) << server_->Stderr();
        return record;
    }

    eng::test::TempDir temp_{"brightlake-tutorial"};
    const std::filesystem::path dataDir_{temp_.Path()};
    std::unique_ptr<srv::test::ServerProcess> server_;
    std::unique_ptr<eng::Headless> app_;
    eng::LogCapture log_;
    std::vector<std::string> hostCalls_;
    std::vector<std::string> seams_;  // Calls into what is not built yet, in order.
};

TEST_F(TutorialScenario, ANewPlayerTapsWhatTheGuideShowsWinsAndTheServerSaysStage2) {
    PlayerData::SetAgree(true);
    auto built = BuildStartupScene();
    ASSERT_TRUE(built.has_value()) << built.error().message;
    ASSERT_TRUE(StepUntil([] { return LoadingUI::Current() != nullptr; }));
    app_->StepSeconds(0.1f);
    eng::Transform* login = LoadingUI::Current()->GetTransform()->Find("loginButton");
    ASSERT_NE(login, nullptr);
    app_->Tap(login->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    ASSERT_TRUE(StepUntil([] {
        LoadingUI* w = LoadingUI::Current();
        eng::Transform* bar = w != nullptr ? w->GetTransform()->Find("progressGo") : nullptr;
        return bar != nullptr && bar->GetGameObject()->ActiveInHierarchy();
    })) << server_->Stderr();
    ASSERT_TRUE(PlayerData::serverData().has_value());
    EXPECT_EQ(PlayerData::Stage(), 1) << "a new player";
    // The identity check passes (its window raises StartLoadScene), unless the record already says so.
    if (!PlayerData::serverData()->certificated) {
        EventCenter::StartLoadScene.Invoke();
    }
    ASSERT_TRUE(StepUntil([] {
        return eng::SceneLoader::ActiveSceneName() == "battle" && Guide() != nullptr;
    })) << "the tutorial level opens with its guide; scene "
        << eng::SceneLoader::ActiveSceneName() << "\n"
        << fmt::format("{}", fmt::join(seams_, "\n"));
    ASSERT_NE(dynamic_cast<GuideBattleStage1*>(GlobalData::battleInfo.get()), nullptr);
    EXPECT_EQ(LoadingUI::Current(), nullptr) << "the guide stands on the level, not on the loading window";

    // Six guided toys: each tap lands on the hole's centre, where the finger points.
    const std::vector<BattleBase::ToyRef> dealt = *B().pile.allObjs;
    int masked = 0, unmasked = 0;
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        app_->StepSeconds(0.3f);  // The toy has settled on the table; the player looks.
        GuideUI* guide = Guide();
        ASSERT_NE(guide, nullptr);
        GameObject* target = Target();
        ASSERT_NE(target, nullptr);
        (guide->maskBg->ActiveInHierarchy() ? masked : unmasked) += 1;
        const eng::Vec4 hole = guide->mat->GetVector("_Point");
        app_->Tap({hole.x, hole.y});
        ASSERT_TRUE(StepUntil([&] { return Target() != target; }, 5)) << "the tap took the toy shown";
        EXPECT_TRUE(InSlots(target) || B().slots.composeIngIDs.size() > 0 || !target->ActiveInHierarchy());
    }
    EXPECT_EQ(masked, 3);
    EXPECT_EQ(unmasked, 3);
    EXPECT_EQ(Guide(), nullptr) << "the guide is done after the sixth toy";

    // The rest of the pile, one kind at a time, tapped where each toy lies.
    for (int round = 0; round < 20 && GlobalData::InBattle; ++round) {
        std::vector<GameObject*> pile;
        for (const auto& r : *B().pile.allObjs) {
            if (r && !InSlots(r.Get())) {
                pile.push_back(r.Get());
            }
        }
        if (pile.empty()) {
            break;
        }
        std::stable_sort(pile.begin(), pile.end(),
                         [](const GameObject* a, const GameObject* b) { return a->Name() < b->Name(); });
        GameObject* toy = pile.front();
        app_->StepSeconds(0.3f);
        app_->Tap(ScreenOf(toy));
        ASSERT_TRUE(StepUntil([&] { return InSlots(toy) || !GlobalData::InBattle; }, 5))
            << "a tap on " << toy->Name() << " picks it";
    }
    ASSERT_TRUE(StepUntil([] { return PlayerData::Stage() == 2; }, 10)) << "the level is won";
    // The stage's report reaches the server and its reply comes back.
    ASSERT_TRUE(StepUntil([] { return eng::HttpClient::Get().InFlight() == 0; }, 30)) << server_->Stderr();
    const nlohmann::json record = ServerRecord();
    ASSERT_TRUE(record.is_object()) << record.dump();
    EXPECT_EQ(record.value("stage", 0), 2) << record.dump();
}

}  // namespace
}  // namespace game
