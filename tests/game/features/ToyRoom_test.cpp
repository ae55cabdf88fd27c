// The toy room headless: the room built from the miracle levels (its corners against the table,
// the decorations per level, the light by the hour), the miracle labels and the upgrade window
// driven by taps: the first purchase, the last level, a locked miracle, coins short, the
// beam's level limit, and a drag on the room that looks around it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleComponents.h"
#include "game/features/MiracleUI.h"
#include "game/features/MiracleUpgradeUI.h"
#include "game/features/TouchPad.h"
#include "game/features/ToyRoomAdapter.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"

namespace game {
namespace {

using ::testing::ElementsAre;

// 2027-01-01 00:00 in China (UTC+8).
constexpr int64_t kMidnightChinaMs = 1798761600000LL - 8LL * 3600 * 1000;

// Headless fixture for the toy room. SetUp prepares a fresh player and a fake noon; Enter then
// writes stage and coins and loads the scene, and the static helpers read the outcome through
// ToyRoomAdapter::instance() and UIManager. Tests that need other miracle levels, another hour or
// another table set them before Enter, so the room loads with them.
class ToyRoom : public ::testing::Test {
protected:
    void SetUp() override {
        eng::ProcessReset::All();
        // An in-memory store keeps a test's purchases off the disk. If the assertion fails,
        // GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        Configs::Update();
        // Enter writes the stage through this record, so it must hold a value first; a new one
        // also drops the stage an earlier test left.
        PlayerData::serverData() = protocol::RedPacketServerData{};
        // The lambda holds `this` and appends to said_, so TearDown has to disconnect it before
        // the fixture is destroyed.
        messages_ = EventCenter::ShowMessage.Subscribe([this](const std::string& m) { said_.push_back(m); });
        SetHour(12);
    }
    void TearDown() override {
        messages_.Disconnect();
        eng::ProcessReset::All();
        // The fake time is set by a static call and would outlast this test, so the system clock
        // is put back.
        eng::WallClock::UseSystem();
        eng::PlayerPrefs::Close();
    }
    // Sets the clock to a time of day in China, whatever the machine's zone: SetHour(5, 59) adds
    // 21540 s, so 21540000 ms, to midnight, and the second argument gives the offset of 8 hours in
    // seconds. The LL factors keep the sum in 64 bits.
    static void SetHour(int hour, int minute = 0) {
        eng::WallClock::SetFake(kMidnightChinaMs + (hour * 3600LL + minute * 60LL) * 1000, 8 * 3600);
    }
    // The room for a player at `stage` with `coins`, as the menu's button opens it.
    ToyRoomAdapter* Enter(int stage, int coins = 0) {
        PlayerData::serverData()->stage = stage;
        PlayerData::SetCoin(coins);
        SceneManager::LoadScene("toyroom");
        // Both conditions count: the adapter has to exist and the loader has to be idle. The wait
        // gives up at its limit of 30, and Enter then may return null, which is why the tests
        // assert on its result.
        app_.StepUntil([] { return ToyRoomAdapter::instance() != nullptr && !eng::SceneLoader::IsLoading(); },
                       30);
        app_.StepFrames(2);
        return ToyRoomAdapter::instance();
    }
    // Finds a corner by its miracle id, not by its position in the list. It needs a loaded room
    // and returns null for an unknown id; Shown uses the result without a check.
    static ToyRoomPartsAdapter* Part(int type) {
        for (const auto& p : ToyRoomAdapter::instance()->roomParts) {
            if (p->id == type) {
                return p.Get();
            }
        }
        return nullptr;
    }
    // Which decorations of the corner show, by child index.
    static std::vector<int> Shown(int type) {
        std::vector<int> shown;
        eng::Transform* root = Part(type)->toyRoot.Get();
        // Child 0 is the podium and child n the decoration of level n, so {0, 1, 2} reads as level
        // 2. ActiveSelf looks at the child's own switch, whatever the state of its parents.
        for (int i = 0; i < root->ChildCount(); ++i) {
            if (root->GetChild(i)->GetGameObject()->ActiveSelf()) {
                shown.push_back(i);
            }
        }
        return shown;
    }
    template <typename T>
    static T* Window(eUIType type) {
        // Null when no window of this type is showing, and also when the one showing is not a T;
        // tests use the null to prove that a window has closed.
        return dynamic_cast<T*>(UIManager::instance()->GetShowInstance(type));
    }
    static MiracleItem* Item(int type) {
        auto* list = Window<MiracleUI>(eUIType::MiracleUI);
        // The labels belong to the list window, so there is none to find while the upgrade window
        // has taken its place.
        if (list == nullptr) {
            return nullptr;
        }
        for (const auto& item : list->items) {
            if (item->id == type) {
                return item.Get();
            }
        }
        return nullptr;
    }
    void TapOn(const eng::Component* c) {
        ASSERT_NE(c, nullptr);
        // The tap goes to a screen position, not to the control itself, so a hidden control would
        // let it land on something else. A failed assertion leaves this helper but not the calling
        // test.
        ASSERT_TRUE(c->GetGameObject()->ActiveInHierarchy()) << c->GetGameObject()->Name();
        app_.Tap(c->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    // From the list, a tap on the miracle's label opens its upgrade window.
    MiracleUpgradeUI* OpenUpgrade(int type) {
        MiracleItem* item = Item(type);
        // ASSERT_NE cannot be used here because it returns without a value; the expectation
        // records the failure and the null check below does the leaving.
        EXPECT_NE(item, nullptr);
        if (item == nullptr) {
            return nullptr;
        }
        TapOn(item);
        app_.StepSeconds(0.5f);
        return Window<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI);
    }
    template <typename T>
    static bool Active(const eng::ObjRef<T>& c) {
        // True needs a set reference and an active chain of parents. An unset reference also gives
        // false, so EXPECT_FALSE(Active(...)) alone doesn't prove that the control exists.
        return c && c->GetGameObject()->ActiveInHierarchy();
    }

    // Declared first, so the app is constructed before the message list and the connection and
    // destroyed after them.
    eng::Headless app_;
    std::vector<std::string> said_;
    eng::Connection messages_;
};

TEST_F(ToyRoom, EachCornerHasOneDecorationPerLevelOfItsMiracleAndItsMounts) {
    ASSERT_NE(Enter(10), nullptr);
    ToyRoomAdapter* room = ToyRoomAdapter::instance();
    // Equal sizes make the running index into roomParts safe to step along with dic in the loop
    // below.
    ASSERT_EQ(room->roomParts.size(), room->dic.size());
    size_t i = 0;
    for (const auto& [type, rows] : room->dic) {
        ToyRoomPartsAdapter* part = room->roomParts[i++].Get();
        EXPECT_EQ(part->id, type) << "corners follow the types' order";
        int highest = 0;
        for (const auto& row : rows) {
            highest = std::max(highest, row.level);
        }
        // With a highest level of 10, for example, the corner needs 11 children: the podium at
        // index 0 and the decorations at 1 to 10.
        EXPECT_EQ(part->toyRoot->ChildCount(), highest + 1) << type << ": the podium and one per level";
        EXPECT_TRUE(part->focusPoint && part->cameraParent && part->unlock) << type;
    }
    EXPECT_TRUE(room->cameraRoot);
    EXPECT_NE(Window<MiracleUI>(eUIType::MiracleUI), nullptr) << "the list opens with the room";
}

TEST_F(ToyRoom, ClosesEveryWindowWhenItOpens) {
    // Opened before the scene loads, so the room has a foreign window to close; its own list must
    // still be there afterwards.
    UIManager::instance()->Show(eUIType::ExitConfirmUI);
    ASSERT_NE(Enter(10), nullptr);
    app_.StepSeconds(0.5f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::ExitConfirmUI), nullptr);
    EXPECT_NE(Window<MiracleUI>(eUIType::MiracleUI), nullptr);
}

// A point of the room that no label, button or title covers: the touch pad is the topmost there.
eng::Vec2 FreeRoomPoint() {
    // Tries a grid of 20 rows by 12 columns, 50 apart, and takes the first point whose front hit
    // is the pad. The result (-1, -1) means none was found, so callers check x.
    for (float y = 200; y < 1200; y += 50) {
        for (float x = 100; x < 700; x += 50) {
            const std::vector<eng::UiHit> hits = eng::EventSystem::RaycastAll({x, y});
            if (!hits.empty() && hits.front().gameObject->Name() == "touchPad") {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

// Maps angles from 0 to 360 onto -180 to 180, so that a turn to either side compares by size: 350
// becomes -10, while 180 stays 180.
float SignedAngle(float a) {
    return a > 180 ? a - 360 : a;
}

TEST_F(ToyRoom, ADragOnTheRoomLooksAroundWithinItsLimitAndTheLabelsFollow) {
    ASSERT_NE(Enter(20), nullptr);
    const eng::Vec2 from = FreeRoomPoint();
    ASSERT_GE(from.x, 0) << "some of the room is free to drag";
    MiracleItem* item = Item(102);
    ASSERT_NE(item, nullptr);
    // Read before the drag, as the label's position on the screen is expected to move with the
    // camera.
    const float labelBefore = item->GetComponent<eng::RectTransform>()->ScreenCenter().x;
    eng::Transform* cam = eng::Camera::Main()->GetTransform();
    auto* pad = Window<MiracleUI>(eUIType::MiracleUI)->GetGameObject()->GetComponentInChildren<TouchPad>();
    ASSERT_NE(pad, nullptr);

    app_.PointerDown(from);
    app_.StepFrames(1);
    // Sixty steps of 8 units make 480, with a frame after each move so that the pad sees a series
    // of small drags instead of one jump.
    for (int i = 1; i <= 60; ++i) {  // A long drag to the right.
        app_.PointerMove(from + eng::Vec2{static_cast<float>(8 * i), 0});
        app_.StepFrames(1);
    }
    const eng::Vec3 turned = cam->LocalEulerAngles();
    // The absolute value leaves the direction of the turn open; what counts is that the long drag
    // reaches the limit and stops there.
    EXPECT_NEAR(std::fabs(SignedAngle(turned.y)), pad->maxHAngle, 0.01f) << "yaw held at the limit";
    EXPECT_LE(std::fabs(SignedAngle(turned.x)), pad->maxVAngle + 0.01f);
    EXPECT_NEAR(SignedAngle(turned.z), 0.0f, 0.01f) << "no roll";
    EXPECT_GT(std::fabs(item->GetComponent<eng::RectTransform>()->ScreenCenter().x - labelBefore), 20.0f)
        << "the label stays over its corner";

    // Released where the last move ended, at 480 to the right, so that the release itself adds no
    // movement. The later move back to the start would be a large turn if the pad were still
    // dragging.
    app_.PointerUp(from + eng::Vec2{480, 0});
    app_.StepFrames(1);
    const eng::Quat released = cam->LocalRotation();
    app_.PointerMove(from);
    app_.StepFrames(3);
    EXPECT_TRUE(cam->LocalRotation() == released) << "a pointer moving without a press turns nothing";
}

// One time of day and the light expected then; the cases sit on both sides of the changes at 6:00
// and 21:00, one minute apart.
struct LightCase {
    const char* name;
    int hour, minute;
    float intensity;
};
const LightCase kLightCases[] = {
    {"At0559ItIsNight", 5, 59, 0.5f},
    {"At0600ItIsDay", 6, 0, 0.9f},
    {"At2059ItIsStillDay", 20, 59, 0.9f},
    {"At2100ItIsNightAgain", 21, 0, 0.5f},
};
// ToyRoom is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ToyRoomLight : public ToyRoom, public ::testing::WithParamInterface<LightCase> {};

TEST_P(ToyRoomLight, FollowsTheLocalHour) {
    // Replaces the noon from SetUp, and does so before the scene loads.
    SetHour(GetParam().hour, GetParam().minute);
    ASSERT_NE(Enter(10), nullptr);
    ASSERT_TRUE(ToyRoomAdapter::instance()->light);
    EXPECT_FLOAT_EQ(ToyRoomAdapter::instance()->light->intensity, GetParam().intensity);
}
INSTANTIATE_TEST_SUITE_P(Hours, ToyRoomLight, ::testing::ValuesIn(kLightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A player's stage and stored level, with the child indices expected to show. The stored level is
// not the effective one: stored 0 counts as 0 at stage 9 but as 1 at stage 10.
struct DecorationCase {
    const char* name;
    int stage;
    int stored;  // The time miracle's stored level.
    std::vector<int> shown;
};
const DecorationCase kDecorationCases[] = {
    {"EffectiveLevel0ShowsThePodiumOnly", 9, 0, {0}},
    {"TheFreeFirstLevelFromLevel10", 10, 0, {0, 1}},
    {"StoredLevel4ShowsFourDecorations", 30, 4, {0, 1, 2, 3, 4}},
};
class ToyRoomCorners : public ToyRoom, public ::testing::WithParamInterface<DecorationCase> {};

TEST_P(ToyRoomCorners, ShowTheDecorationsUpToTheEffectiveLevel) {
    PlayerData::SetMiracleData({{101, GetParam().stored}, {102, 0}, {103, 0}, {104, 0}});
    ASSERT_NE(Enter(GetParam().stage), nullptr);
    // Compares the whole list, so a decoration above the effective level fails the test just as a
    // missing one does.
    EXPECT_EQ(Shown(101), GetParam().shown);
}
INSTANTIATE_TEST_SUITE_P(Levels, ToyRoomCorners, ::testing::ValuesIn(kDecorationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one purchase from label to label. The stored level is 0 and the free level counts as 1,
// so buying stores 2, not 1; the price of 1000 takes the coins from 5000 to 4000, and the window
// moves on to the next price, 1500.
TEST_F(ToyRoom, TheFirstPurchaseStoresLevel2PaysAndShowsTheSecondDecoration) {
    ASSERT_NE(Enter(15, 5000), nullptr);
    MiracleItem* item = Item(101);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->level->text, "等级：1") << "the free first level";
    MiracleUpgradeUI* up = OpenUpgrade(101);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(Window<MiracleUI>(eUIType::MiracleUI), nullptr) << "the list makes way";
    EXPECT_EQ(up->curDesc->text, "闯关时间+5秒");
    EXPECT_EQ(up->nextDesc->text, "闯关时间+<color='#05F500'>10</color>秒");
    EXPECT_EQ(up->gold->text, "+1000");
    EXPECT_TRUE(Active(up->tipsButton)) << "the time miracle's tip";
    TapOn(up->UpgradeButton.Get());
    app_.StepSeconds(1.0f);  // The camera's turn, then the punch.
    EXPECT_EQ(PlayerData::Coin(), 4000);
    EXPECT_EQ(PlayerData::MiracleData().value().at(101), 2);
    EXPECT_EQ(Shown(101), (std::vector<int>{0, 1, 2})) << "as the room loads at level 2";
    EXPECT_EQ(up->level->text, "2");
    EXPECT_EQ(up->curDesc->text, "闯关时间+10秒");
    EXPECT_EQ(up->gold->text, "+1500");
    TapOn(up->tipsButton.Get());
    // An exact match on all messages so far, so it also shows that the purchase before it
    // announced nothing.
    EXPECT_THAT(said_, ElementsAre("无尽模式效果减半"));
    TapOn(up->closeButton.Get());
    app_.StepSeconds(0.5f);
    ASSERT_NE(Window<MiracleUI>(eUIType::MiracleUI), nullptr) << "back to the list";
    // The label is looked up again, because `item` came from the list that closed when the upgrade
    // window opened.
    EXPECT_EQ(Item(101)->level->text, "等级：2");
}

// With 999 coins the player is one short of the price of 1000. The stored level stays 0, and the
// corner keeps showing the free first level.
TEST_F(ToyRoom, CoinsShortSayGoldIsShortAndChangeNothing) {
    ASSERT_NE(Enter(15, 999), nullptr);
    MiracleUpgradeUI* up = OpenUpgrade(101);
    ASSERT_NE(up, nullptr);
    TapOn(up->UpgradeButton.Get());
    app_.StepSeconds(0.5f);
    EXPECT_THAT(said_, ElementsAre("金币不足"));
    EXPECT_EQ(PlayerData::Coin(), 999);
    EXPECT_EQ(PlayerData::MiracleData().value().at(101), 0);
    EXPECT_EQ(Shown(101), (std::vector<int>{0, 1}));
}

// Coins are plentiful, so the stage alone keeps the miracle shut: stage 12 is past the time
// miracle's 10 but short of 15. The room's padlocks are checked before the window opens, since
// opening it hides them.
TEST_F(ToyRoom, ALockedMiracleShowsItsLevelAndCannotBeBought) {
    ASSERT_NE(Enter(12, 100000), nullptr);  // The gold miracle opens at level 15.
    MiracleItem* item = Item(102);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->unlock);
    EXPECT_TRUE(Active(item->lockImg));
    EXPECT_EQ(item->lockText->text, "第15关开启");
    EXPECT_TRUE(Active(Part(102)->unlock)) << "the corner's padlock";
    EXPECT_FALSE(Active(Part(101)->unlock)) << "the time miracle is open at 12";
    MiracleUpgradeUI* up = OpenUpgrade(102);
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(Active(up->lockgo));
    EXPECT_FALSE(Active(up->unlockgo));
    EXPECT_FALSE(Active(up->UpgradeButton)) << "the button sits inside the unlocked content";
    EXPECT_EQ(up->lockdesc->text, "第15关开启");
    EXPECT_FALSE(Active(up->tipsButton));
    EXPECT_FALSE(Active(Part(102)->unlock)) << "the window hides the room's padlocks";
    EXPECT_EQ(PlayerData::Coin(), 100000);
}

// Level 5 is the last of miracle 104, so price and next level have nothing to show. Their parent
// objects are checked, since those hold the whole row, and the current effect's row moves to
// height 0.
TEST_F(ToyRoom, TheLastLevelShowsTheBadgeWithoutAButtonAndCentresTheEffect) {
    PlayerData::SetMiracleData({{101, 0}, {102, 0}, {103, 0}, {104, 5}});
    ASSERT_NE(Enter(80, 100000), nullptr);
    MiracleUpgradeUI* up = OpenUpgrade(104);
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(Active(up->maxLevel));
    EXPECT_FALSE(Active(up->UpgradeButton));
    EXPECT_FALSE(up->gold->GetTransform()->Parent()->GetGameObject()->ActiveSelf()) << "no price";
    EXPECT_FALSE(up->nextDesc->GetTransform()->Parent()->GetGameObject()->ActiveSelf()) << "no next level";
    EXPECT_EQ(up->curDesc->text, "开局消除玩具5");
    const auto* row =
        up->curDesc->GetTransform()->Parent()->GetGameObject()->GetComponent<eng::RectTransform>();
    EXPECT_FLOAT_EQ(row->anchoredPosition.y, 0.0f);
}

TEST_F(ToyRoom, AnUpgradeFromAboveLevel11PaysAndStoresWithoutTheBeam) {
    // A test table: the time miracle runs to level 13 (the shipped rows stop at 10).
    std::string text = eng::Resources::LoadText("Configs/base").value();
    // The leading newline ties the match to the start of a row. The replacement begins one
    // character later and stops before the row's own line end, so the neighbouring rows stay
    // whole.
    const size_t at = text.find("\n101010&");
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1,
                 "101010&时光沙漏&10&55&100&2007&1&50\n101011&时光沙漏&11&55&100&2007&1&55\n"
                 "101012&时光沙漏&12&55&100&2007&1&60\n101013&时光沙漏&13&55&0&2007&1&65");
    eng::Resources::RegisterText("Configs/base", text);
    // Registering the text alone is not enough; Update makes the tables read it.
    Configs::Update();
    PlayerData::SetMiracleData({{101, 12}, {102, 0}, {103, 0}, {104, 0}});
    ASSERT_NE(Enter(60, 1000), nullptr);
    MiracleUpgradeUI* up = OpenUpgrade(101);
    ASSERT_NE(up, nullptr);
    TapOn(up->UpgradeButton.Get());
    app_.StepFrames(2);
    // Looked for after the same two frames in which the next test does find the beam. The purchase
    // itself goes through: level 12 costs 100, so 1000 coins become 900 and 13 is stored.
    EXPECT_EQ(eng::GameObject::Find("BeamUpCloudYellow"), nullptr);
    EXPECT_EQ(PlayerData::Coin(), 900);
    EXPECT_EQ(PlayerData::MiracleData().value().at(101), 13);
    eng::Resources::UnregisterText("Configs/base");
    Configs::Update();
}

TEST_F(ToyRoom, AnUpgradeUpToLevel11RaisesTheBeamOverTheNewDecoration) {
    ASSERT_NE(Enter(15, 5000), nullptr);
    MiracleUpgradeUI* up = OpenUpgrade(101);
    ASSERT_NE(up, nullptr);
    TapOn(up->UpgradeButton.Get());
    app_.StepFrames(2);
    eng::GameObject* beam = eng::GameObject::Find("BeamUpCloudYellow");
    ASSERT_NE(beam, nullptr);
    // The first purchase reaches level 2, whose decoration is child 2. Just x and z are compared,
    // so the beam's height is left open.
    const eng::Vec3 at = Part(101)->toyRoot->GetChild(2)->Position();
    EXPECT_NEAR(beam->GetTransform()->Position().x, at.x, 1e-3f);
    EXPECT_NEAR(beam->GetTransform()->Position().z, at.z, 1e-3f);
}

}  // namespace
}  // namespace game
