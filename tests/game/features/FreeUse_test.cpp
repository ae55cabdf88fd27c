// The free-use window headless, driven by taps: a new player takes toy 2308 at once with no video;
// once it is owned the offer is any special toy behind the video, which this window reports itself
// and which unlocks only when watched to the end; skipping passes -1; the callback runs once.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/ProcessReset.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleComponents.h"
#include "game/features/FreeUseUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using ::testing::ElementsAre;

// The platform as the player's phone: videos stay open until the test ends them.
class VideoSdk final : public SDKCoreBase {
public:
    // One reported event as the tests read it back. An event sent without parameters is kept with
    // an empty ReportParams, so comparing parameters later fails cleanly instead of reading a
    // missing value.
    struct Sent {
        std::string name;
        ReportParams params;
    };
    // Both vectors belong to the fixture and are held here by plain pointer. That lets a test read
    // them after the SDK object itself has been handed over to SDKManager.
    VideoSdk(std::vector<Sent>* reports, std::vector<BoolCallback>* videos)
        : reports_(reports), videos_(videos) {}
    std::string PlatformName() const override { return "test"; }
    void Report(EventName name, OptionalReportParams params) override {
        reports_->push_back({Name(name), params.value_or(ReportParams{})});
    }
    // Stores the close callback instead of calling it, so a video counts as open until a test
    // calls the stored entry with true (watched) or false (closed early). The error callback is
    // dropped, so a failing video is not played out here.
    void WatchVideo(const std::string& /*type*/, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        videos_->push_back(std::move(close));
    }

private:
    std::vector<Sent>* reports_;
    std::vector<BoolCallback>* videos_;
};

// Takes the ids from the toy table rather than from a fixed list, so it relies on the
// Configs::Update() in SetUp having run.
std::vector<int> SpecialToys() {
    std::vector<int> ids;
    for (const auto& [id, row] : Configs::toies()) {
        if (row.group == FreeUseUI::kSpecialGroup) {
            ids.push_back(id);
        }
    }
    return ids;
}

// With 2308 owned too, the one special toy the fixture's player lacks.
constexpr int kNotOwned = 2307;

// The list is held in one local vector because begin() and end() must come from the same object.
bool Owns(int id) {
    const std::vector<int> owned = PlayerData::specialToeis().value();
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

// Each test starts at stage 12 owning toys 2305 and 2306. Unlocking 2308 on top of that leaves
// 2307 as the only special toy still to win, which the later tests build on.
class FreeUse : public ::testing::Test {
protected:
    void SetUp() override {
        eng::ProcessReset::All();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a store that did not open.
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        Configs::Update();
        // Gives the server record a fresh value first; the next line writes through it.
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = 12;
        SDKManager::ResetProcessState(std::make_unique<VideoSdk>(&reports_, &videos_));
        // A player whose special toys are the two of the first stages, not 2308 (a store with no
        // list yet gives every special toy).
        PlayerData::SetString(ePlayerKey::specialToies, "2305,2306");
    }
    void TearDown() override {
        // The reset comes while the store is still open and while the vectors the SDK points to
        // still exist, since fixture members are destroyed only after TearDown.
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }
    // Opens the window as a test would have a flow open it, and lets it pop in.
    FreeUseUI* Open() {
        // EXPECT does not stop the function, hence the null check below. A null window is passed
        // on, and the callers assert on it.
        auto* ui = UIManager::instance()->Show<FreeUseUI>(eUIType::FreeUseUI);
        EXPECT_NE(ui, nullptr) << "FreeUseUI is registered with its template";
        if (ui != nullptr) {
            ui->SetCallback([this](int id) { taken_.push_back(id); });
        }
        app_.StepSeconds(0.5f);
        return ui;
    }
    // Taps the button's centre on the screen instead of calling its handler, so a button that is
    // hidden fails here. The half second afterwards lets a closing window finish, so callers can
    // check IsOpen() straight away. A failed ASSERT leaves only this helper, not the calling test.
    void TapOn(const eng::Component* c) {
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->GetGameObject()->ActiveInHierarchy()) << c->GetGameObject()->Name();
        app_.Tap(c->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
        app_.StepSeconds(0.5f);
    }
    static bool IsOpen() { return UIManager::instance()->GetShowInstance(eUIType::FreeUseUI) != nullptr; }
    std::vector<std::string> ReportNames() const {
        std::vector<std::string> names;
        for (const auto& r : reports_) {
            names.push_back(r.name);
        }
        return names;
    }

    eng::Headless app_;
    std::vector<VideoSdk::Sent> reports_;
    std::vector<BoolCallback> videos_;
    std::vector<int> taken_;
};

TEST_F(FreeUse, ANewPlayerTakesToy2308AtOnceWithoutAVideo) {
    FreeUseUI* ui = Open();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->showId, FreeUseUI::aisha);
    EXPECT_FALSE(ui->hasAiSha);
    // Stops the test here if the image or its sprite is missing, because the lines below read
    // through both.
    ASSERT_TRUE(ui->title && ui->title->sprite);
    EXPECT_THAT(ui->title->sprite->name, ::testing::HasSubstr("2308"));
    EXPECT_EQ(ui->title->GetComponent<eng::RectTransform>()->sizeDelta,
              (eng::Vec2{static_cast<float>(ui->title->sprite->width),
                         static_cast<float>(ui->title->sprite->height)}))
        << "the plate takes its native size";
    ASSERT_TRUE(ui->roleImage && ui->roleImage->sprite);
    EXPECT_THAT(ui->roleImage->sprite->name, ::testing::HasSubstr("2308"));
    EXPECT_FALSE(ui->unlockText->GetGameObject()->ActiveInHierarchy()) << "not owned yet";
    eng::Transform* button = ui->VideoGet->GetTransform();
    EXPECT_FALSE(mFindChildRecursive(button, "video")->GetGameObject()->ActiveSelf()) << "no video mark";
    // With the video mark hidden, the label is expected at x 0 rather than beside the mark.
    EXPECT_FLOAT_EQ(mFindChildRecursive(button, "fetch")
                        ->GetGameObject()
                        ->GetComponent<eng::RectTransform>()
                        ->anchoredPosition.x,
                    0);

    TapOn(ui->VideoGet.Get());
    EXPECT_TRUE(videos_.empty()) << "the first special toy costs no video";
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(Owns(FreeUseUI::aisha));
    EXPECT_THAT(taken_, ElementsAre(FreeUseUI::aisha));
    EXPECT_FALSE(IsOpen());
}

TEST_F(FreeUse, OnceToy2308IsOwnedTheOfferIsAnySpecialToyWithItsOwnSprites) {
    ASSERT_TRUE(PlayerData::unlockSpecialToy(FreeUseUI::aisha));
    const std::vector<int> special = SpecialToys();
    // Guards the meaning of kNotOwned: with four special toys and 2305, 2306 and 2308 owned,
    // exactly one is left.
    ASSERT_EQ(special.size(), 4u);
    std::set<int> offered;
    // The offer varies from one opening to the next, so the window is opened until each toy has
    // been seen, at most 40 times. If the four were equally likely, one given toy would be missed
    // with a chance of 0.75^40, about 1 in 100,000.
    for (int i = 0; i < 40 && offered.size() < special.size(); ++i) {
        FreeUseUI* ui = Open();
        ASSERT_NE(ui, nullptr);
        EXPECT_TRUE(ui->hasAiSha);
        EXPECT_THAT(special, ::testing::Contains(ui->showId));
        offered.insert(ui->showId);
        const std::string id = std::to_string(ui->showId);
        EXPECT_THAT(ui->title->sprite->name, ::testing::HasSubstr(id));
        EXPECT_THAT(ui->roleImage->sprite->name, ::testing::HasSubstr(id));
        EXPECT_EQ(ui->unlockText->GetGameObject()->ActiveInHierarchy(), ui->showId != kNotOwned)
            << ui->showId << ": the owned line shows for an owned toy only";
        // The video mark is expected for owned toys as well: once 2308 is owned, no offer is free.
        EXPECT_TRUE(
            mFindChildRecursive(ui->VideoGet->GetTransform(), "video")->GetGameObject()->ActiveSelf());
        // The old window is removed and a frame stepped before the next Open(), so that the next
        // round gets a new window with its own offer.
        ui->DestroySelf();
        app_.StepFrames(1);
    }
    EXPECT_EQ(offered, std::set<int>(special.begin(), special.end())) << "every special toy can be offered";
}

// One way a video can end. The name becomes part of the test's name, so it must be unique and made
// of letters and digits only.
struct VideoCase {
    const char* name;
    bool watched;
    std::vector<std::string> reports;
    bool unlocked;
};
// Both outcomes include ad_open. As the test finds only ad_click after the tap, ad_open arrives
// once the video has been closed, and ad_success follows only for a watched one.
const VideoCase kVideoCases[] = {
    {"WatchedToTheEndUnlocksAndCloses", true, {"ad_click", "ad_open", "ad_success"}, true},
    {"ClosedEarlyUnlocksNothingAndStays", false, {"ad_click", "ad_open"}, false},
};
class FreeUseVideo : public FreeUse, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(FreeUseVideo, ReportsItselfWithTheToyId) {
    ASSERT_TRUE(PlayerData::unlockSpecialToy(FreeUseUI::aisha));
    FreeUseUI* ui = nullptr;
    // An offer of the toy not owned yet, so that unlocking it shows.
    for (int i = 0; i < 40; ++i) {
        ui = Open();
        ASSERT_NE(ui, nullptr);
        // Leaves the loop with this window still open, as it is the one tapped below.
        if (ui->showId == kNotOwned) {
            break;
        }
        ui->DestroySelf();
        app_.StepFrames(1);
    }
    // Copied before the tap, because a watched video closes the window and the id is still needed
    // for the checks after that.
    const int id = ui->showId;
    ASSERT_EQ(id, kNotOwned);

    TapOn(ui->VideoGet.Get());
    ASSERT_EQ(videos_.size(), 1u) << "the unlockToy video is requested";
    EXPECT_THAT(ReportNames(), ElementsAre("ad_click")) << "reported at the tap, not by the platform";
    // Ends the video the way the platform would, with the case's outcome.
    videos_.front()(GetParam().watched);
    app_.StepSeconds(0.5f);

    EXPECT_EQ(ReportNames(), GetParam().reports);
    for (const auto& r : reports_) {
        // Each event, the early ad_click included, must carry the same two parameters.
        EXPECT_EQ(r.params, (ReportParams{{"type", std::string("unlockToy")}, {"id", id}})) << r.name;
    }
    EXPECT_EQ(Owns(id), GetParam().unlocked);
    EXPECT_EQ(IsOpen(), !GetParam().watched);
    // Closing early must not run the callback at all: the window stays open and the player can
    // still choose.
    EXPECT_EQ(taken_, GetParam().watched ? std::vector<int>{id} : std::vector<int>{});
}
INSTANTIATE_TEST_SUITE_P(Outcomes, FreeUseVideo, ::testing::ValuesIn(kVideoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeUse, SkippingPassesMinusOneOnceAndUnlocksNothing) {
    FreeUseUI* ui = Open();
    ASSERT_NE(ui, nullptr);
    eng::Button* skip = ui->Skip.Get();
    TapOn(skip);
    // ElementsAre also checks the count, so a second call of the callback would fail here.
    EXPECT_THAT(taken_, ElementsAre(-1));
    EXPECT_FALSE(Owns(FreeUseUI::aisha));
    EXPECT_TRUE(videos_.empty());
    EXPECT_FALSE(IsOpen());
}

TEST_F(FreeUse, ATapBesideThePanelDoesNotCloseIt) {
    FreeUseUI* ui = Open();
    ASSERT_NE(ui, nullptr);
    // A point near the corner of the screen, away from the panel. The wait gives a wrongly started
    // close time to show.
    app_.Tap({20, 20});
    app_.StepSeconds(0.5f);
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(taken_.empty());
}

}  // namespace
}  // namespace game
