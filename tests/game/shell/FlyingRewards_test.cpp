// Tests for the on-screen utilities: the flying rewards (landing, the 3 s give-up, the pool during
// a battle and after a scene change), the ranking row, and the UI setters. Headless world, the
// shipped effect templates, a silent sound backend.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/RanksData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

class FlyingRewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        ui_ = UIManager::instance();
    }
    // Process-wide state is reset while the store is still open, and before the next test builds
    // its own.
    void TearDown() override {
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }
    // The flying objects of that effect now under the message layer.
    int Flying(const std::string& name) const {
        // Counts direct children of the layer by exact name; inactive ones count too.
        int n = 0;
        eng::Transform* layer = ui_->messageRoot.Get();
        for (int i = 0; i < layer->ChildCount(); ++i) {
            if (layer->GetChild(i)->GetGameObject()->Name() == name) {
                ++n;
            }
        }
        return n;
    }

    eng::Headless app_;
    UIManager* ui_ = nullptr;
};

TEST_F(FlyingRewardsTest, GoldFliesTenCoinsThatEachLandOnceOutsideABattle) {
    int landed = 0;
    Utils::FlyGold({375, 300}, {650, 1250}, [&] { ++landed; });
    app_.StepFrames(1);
    EXPECT_EQ(Flying("gold"), 1) << "0.1 s apart: the first one is off";
    // The coins leave 0.1 s apart, so the tenth starts about 0.9 s after the first; 240 frames is
    // the limit for all ten to land.
    ASSERT_TRUE(app_.StepUntil([&] { return landed == 10; }, 240));
    // StepUntil stops at the tenth landing. One more frame would expose an eleventh callback and
    // gives the last coin time to go.
    app_.StepFrames(1);
    EXPECT_EQ(landed, 10);
    EXPECT_EQ(Flying("gold"), 0);
    EXPECT_EQ(Utils::PooledCount("gold"), 0) << "outside a battle landed coins are destroyed";
}

TEST_F(FlyingRewardsTest, AFlightThatNeverGetsNearGivesUpAfterThreeSeconds) {
    int landed = 0;
    // time 1000: a crawl of a few units a second towards a target 1000 units away.
    Utils::EffectCreate("gold", {50, 50}, {700, 1250}, {}, 1000, 0, 1, [&] { ++landed; });
    // 2.9 s is just short of the limit and 0.2 s more passes it. Giving up still runs the landing
    // callback once, so a caller that waits for it is not left hanging.
    app_.StepSeconds(2.9f);
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(Flying("gold"), 1);
    app_.StepSeconds(0.2f);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(Flying("gold"), 0);
}

TEST_F(FlyingRewardsTest, InABattleLandedEffectsArePooledAndReusedButNeverAfterASceneChange) {
    // Stays true for the whole test, also after "main" is loaded, which is why the last flight is
    // pooled again.
    GlobalData::InBattle = true;
    // Empty builders are enough: the test needs the scene change itself, not anything in the
    // scenes.
    eng::SceneLoader::RegisterBuilder("battle", [] {});
    eng::SceneLoader::RegisterBuilder("main", [] {});
    ASSERT_TRUE(eng::SceneLoader::LoadScene("battle"));

    // Starting 10 units from the target: it lands on its first frame.
    auto flyOnce = [&] {
        // The callback refers to this local, so the flight has to land before the lambda returns;
        // the two frames and the check on landed see to that.
        int landed = 0;
        Utils::EffectCreate("redPacket", {400, 400}, {410, 400}, {}, 1.5f, 0, 1, [&] { ++landed; });
        app_.StepFrames(2);
        EXPECT_EQ(landed, 1);
    };
    flyOnce();
    ASSERT_EQ(Utils::PooledCount("redPacket"), 1);
    // Watches the pooled object itself, so the later checks can tell reuse from a new object and
    // see when it is destroyed.
    eng::ObjRef<eng::GameObject> pooled = Utils::pools()["redPacket"].back();
    ASSERT_TRUE(pooled);
    EXPECT_FALSE(pooled->ActiveSelf());
    EXPECT_EQ(pooled->GetScene(), eng::World::Get().ActiveScene()) << "it belongs to the battle scene";

    // No landing callback is given this time. Taking the object out of the pool brings the count
    // from 1 to 0 and moves it from the battle scene back under the message layer.
    Utils::EffectCreate("redPacket", {400, 400}, {700, 1200}, {}, 1.5f, 0, 1);
    EXPECT_EQ(Utils::PooledCount("redPacket"), 0);
    EXPECT_TRUE(pooled->ActiveSelf()) << "the pooled object flies again";
    EXPECT_EQ(pooled->GetTransform()->Parent(), ui_->messageRoot.Get());
    // Longer than the 3 s limit, so the flight is over whether it landed or gave up, and the
    // object is back in the pool.
    app_.StepSeconds(3.2f);
    ASSERT_EQ(Utils::PooledCount("redPacket"), 1);

    ASSERT_TRUE(eng::SceneLoader::LoadScene("main"));
    app_.StepFrames(1);
    EXPECT_FALSE(pooled) << "the scene change took the pooled object with it";
    EXPECT_EQ(Utils::PooledCount("redPacket"), 0);
    // The list itself must be empty, not just the count: a dead reference left in it could be
    // handed out by the next flight.
    EXPECT_TRUE(Utils::pools()["redPacket"].empty());
    flyOnce();  // A fresh object, no stale one handed out.
    EXPECT_EQ(Utils::PooledCount("redPacket"), 1);
}

// The platform's answer to a share of the screen recording.
enum class ShareAnswer { Shared, Failed, Cancelled };

// Gives one answer to every share and counts the shares asked for.
class AnsweringSdk final : public SDKCoreBase {
public:
    AnsweringSdk(ShareAnswer answer, int* asked) : answer_(answer), asked_(asked) {}
    std::string PlatformName() const override { return "test"; }
    void ShareRecord(std::function<void()> shared, std::function<void(const std::string&)> failed,
                     std::function<void()> cancelled) override {
        ++*asked_;
        // The callback runs before ShareRecord returns, so the test can check the outcome without
        // stepping frames.
        switch (answer_) {
            case ShareAnswer::Shared:
                shared();
                break;
            case ShareAnswer::Failed:
                failed("网络错误");
                break;
            case ShareAnswer::Cancelled:
                cancelled();
                break;
        }
    }

private:
    ShareAnswer answer_;
    // Owned by the test, so it must stay alive for as long as shares can be asked for.
    int* asked_;
};

TEST_F(FlyingRewardsTest, RecordSharedLogsThePlatformsAnswerAndRunsDoneOnlyWhenShared) {
    struct Case {
        ShareAnswer answer;
        const char* line;  // The one answer line logged, with the platform's reason on a failure.
        bool done;
    };
    // The failure line is the fixed text followed directly by the reason that AnsweringSdk passes.
    const Case cases[] = {
        {ShareAnswer::Shared, "分享成功", true},
        {ShareAnswer::Failed, "分享失败网络错误", false},
        {ShareAnswer::Cancelled, "取消分享", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int asked = 0;
        // Each case installs its own SDK and then starts a new capture, so neither count carries
        // over from the case before.
        SDKManager::ResetProcessState(std::make_unique<AnsweringSdk>(c.answer, &asked));
        eng::LogCapture log;
        bool done = false;
        Utils::RecordShared([&done] { done = true; });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(log.Count(c.line), 1);
        // Adds up the matches for the three kinds of answer. "分享失败" also matches the line that has
        // a reason after it, so a total of 1 rules out a second answer of another kind.
        int answers = 0;
        for (const char* any : {"分享成功", "分享失败", "取消分享"}) {
            answers += log.Count(any);
        }
        EXPECT_EQ(answers, 1) << "one answer, one line";
        EXPECT_EQ(done, c.done);
    }
}

class RankRowTest : public FlyingRewardsTest {
protected:
    void SetUp() override {
        FlyingRewardsTest::SetUp();
        // Replaces the base configuration with two small tables: a line of hashes, the table's
        // name, its columns, then rows split by "&". Rank 4 thus has 150 stars, and there is no
        // row between 4 and 101.
        eng::Resources::RegisterText(
            "Configs/base",
            "########\nrankReward\nrank-gold-stars\n1&0&300\n2&0&250\n3&0&200\n"
            "4&0&150\n101&0&10\n########\nname\nid-before-middle-after\n1&赵&小&明\n");
        // Reads the tables again, now from the text registered above.
        Configs::Update();
        row_ = Node("row", nullptr);
        for (const char* name : {"name", "starNum", "trophyNum"}) {
            Node(name, row_)->GetGameObject()->AddComponent<eng::Text>();
        }
        eng::Transform* rankRoot = Node("rankRoot", row_);
        Node("rankText", rankRoot)->GetGameObject()->AddComponent<eng::Text>();
        Node("rankbg", row_)->GetGameObject()->AddComponent<eng::Image>();
        Node("ziji", row_);
        // In order of rank, so rank 2 takes medals_[1], the silver one.
        medals_ = {eng::Texture::FromPixels("gold", 1, 1, {255, 215, 0, 255}),
                   eng::Texture::FromPixels("silver", 1, 1, {192, 192, 192, 255}),
                   eng::Texture::FromPixels("bronze", 1, 1, {205, 127, 50, 255})};
    }
    void TearDown() override {
        // The text is unregistered before the update, so the tables are rebuilt without it and
        // later tests do not see these short ones.
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
        FlyingRewardsTest::TearDown();
    }
    static eng::Transform* Node(const char* name, eng::Transform* parent) {
        eng::GameObject* obj = eng::GameObject::Create(name, parent);
        obj->AddComponent<eng::RectTransform>();
        return obj->GetTransform();
    }
    // Reads the first text on the named node or below it, hidden ones included. That is how
    // "rankRoot" gives the text of its child rankText even when a medal hides it.
    std::string TextAt(const char* path) const {
        return mFindChildRecursive(row_, path)
            ->GetGameObject()
            ->GetComponentInChildren<eng::Text>(true)
            ->text;
    }
    // Tells the node's own active flag; a hidden parent does not change the answer.
    bool Shown(const char* path) const {
        return mFindChildRecursive(row_, path)->GetGameObject()->ActiveSelf();
    }

    eng::Transform* row_ = nullptr;
    std::vector<std::shared_ptr<const eng::Texture>> medals_;
};

TEST_F(RankRowTest, FillsTheRowByRank) {
    struct Case {
        int rank;
        bool ismy;
        std::string rankText, stars;
        bool medal;
        float scale;  // Of the rank text's parent.
    };
    // Ranks 0, 5 and 12 have no row of their own and show the 10 stars of row 101. The scale
    // follows the length of the text: 1.2 for one digit, 1.0 for two, 0.85 for "100+". With a
    // medal it stays as it was.
    for (const Case& c : {Case{0, true, "100+", "+10", false, 0.85f}, Case{2, false, "2", "+250", true, 1.0f},
                          Case{5, false, "5", "+10", false, 1.2f}, Case{4, false, "4", "+150", false, 1.2f},
                          Case{12, false, "12", "+10", false, 1.0f}}) {
        SCOPED_TRACE(c.rank);
        // The same row serves every case. Without this reset, rank 2, which leaves the scale
        // alone, would still have the 0.85 set for rank 0.
        mFindChildRecursive(row_, "rankRoot")->SetLocalScale({1, 1, 1});
        Utils::UpdateRankItem(row_, c.ismy, c.rank, RankData{"小明", 321}, &medals_, true, false);
        EXPECT_EQ(TextAt("rankRoot"), c.rankText);
        EXPECT_EQ(TextAt("starNum"), c.stars);
        EXPECT_EQ(TextAt("trophyNum"), "321");
        // The player's own row takes its name from PlayerData and ignores the one in the RankData
        // passed in.
        EXPECT_EQ(TextAt("name"), c.ismy ? PlayerData::Name() : "小明");
        EXPECT_EQ(Shown("ziji"), c.ismy);
        // The stars are hidden, yet their text was filled in above: the last two arguments choose
        // what is shown, not what is written.
        EXPECT_FALSE(Shown("starNum"));
        EXPECT_TRUE(Shown("trophyNum"));
        EXPECT_EQ(Shown("rankbg"), c.medal);
        EXPECT_EQ(Shown("rankText"), !c.medal);
        if (c.medal) {
            EXPECT_EQ(
                mFindChildRecursive(row_, "rankbg")->GetGameObject()->GetComponent<eng::Image>()->sprite,
                medals_[1]);
        }
        EXPECT_FLOAT_EQ(mFindChildRecursive(row_, "rankRoot")->LocalScale().x, c.scale);
    }
}

TEST_F(RankRowTest, TheUiSettersChangeOneValueEach) {
    eng::Image* bg = mGetImage(mFindObject(row_->GetGameObject(), "rankbg"));
    ASSERT_NE(bg, nullptr);
    mSetColor(bg, 0.1f, 0.2f, 0.3f);
    // Alpha and green are changed after the full colour is set; red must still be 0.1, which shows
    // that the single setters leave the other channels alone.
    mSetColorA(bg, 0.5f);
    mSetColorG(bg, 0.9f);
    EXPECT_FLOAT_EQ(bg->color.r, 0.1f);
    EXPECT_FLOAT_EQ(bg->color.g, 0.9f);
    EXPECT_FLOAT_EQ(bg->color.a, 0.5f);
    eng::RectTransform* rect = mGetRectTransform(row_->GetGameObject());
    mSetAnchoredPosition(rect, 10, 20);
    // Adds to the current value, 20 + 5 = 25, while the next setter replaces it with -3. Neither
    // may move x from 10.
    mAddAnchoredPositionY(rect, 5);
    EXPECT_EQ(rect->anchoredPosition.y, 25);
    mSetAnchoredPositionY(rect, -3);
    EXPECT_EQ(rect->anchoredPosition.x, 10);
    EXPECT_EQ(rect->anchoredPosition.y, -3);

    Node("money", row_)->GetGameObject()->AddComponent<eng::Text>();
    mSetMoney(row_->GetGameObject(), "0.30元");
    mSetCond(row_->GetGameObject(), "无此子项");  // No "cond": nothing happens.
    EXPECT_EQ(TextAt("money"), "0.30元");

    eng::Transform* pulsing = Node("pulse", row_);
    // Stands for an animation stopped in mid-pulse: disabling it must also bring the scale back
    // from 1.3 to 1, or the node would stay enlarged.
    pulsing->SetLocalScale({1.3f, 1.3f, 1.3f});
    auto* anim = pulsing->GetGameObject()->AddComponent<eng::Animator>();
    mDisableAni(pulsing, true);
    EXPECT_FALSE(anim->Enabled());
    EXPECT_FLOAT_EQ(pulsing->LocalScale().x, 1.0f);
}

}  // namespace
}  // namespace game
