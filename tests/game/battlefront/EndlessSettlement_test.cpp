// Tests for the endless windows after a run, headless on a real run: the settlement (the update
// sent once with one message id and again on a retry, the cache cleared, the previous total as
// the game last had it, the rows' trophies moved in steps, the total badge only when something
// was gained, the report, the share reward of the real stage), the revival offer's way home
// settling the run, the ranking reward (closed at rank 0, row 101 above 100, stars paid at once,
// the callback once) and the ranking window (padding, reloading, the countdown, the toggle).
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/EndlessRewardUI.h"
#include "game/battlefront/RankUI.h"
#include "game/battlefront/SettleEndlessUI.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/startup/SceneManager.h"
#include "tests/engine/net/LocalHttpServer.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

// Runs each test on a real endless battle while the server address points at a closed port.
// Requests therefore fail by themselves, which drives the retry path, and successful answers are
// handed to the windows directly through OnUpdated or OnRanks. The send observer fills sent_ with
// the URL of each attempt, so tests judge what was asked by counting and parsing URLs.
class EndlessAfterARun : public BattleFixture {
protected:
    void SetUp() override {
        // Read before the Set below overwrites it; TearDown puts it back so that later tests see
        // the original address.
        saved_ = eng::Settings::GetString("serverBaseUrl");
        // Requests are refused at once by a closed loopback port.
        eng::Settings::Set(
            "serverBaseUrl",
            "https://127.0.0.1:" + std::to_string(eng::test::LocalHttpServer::ClosedPort()) + "/");
        // Installed before Open, so requests made while the battle screen opens are recorded too.
        // The lambda holds `this`, which is why TearDown removes it before the fixture goes away.
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
        // Tests compare LastLoad() with null, so a load recorded by an earlier test must not be
        // left over.
        SceneManager::ResetProcessState();
        // A failed ASSERT inside Open only returns from Open; the wrapper also ends SetUp, and
        // GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(Open(15, 5, eUIType::BattleEndlessUI));
    }
    void TearDown() override {
        eng::HttpClient::Get().SetSendObserver({});
        eng::HttpClient::Get().Reset();
        eng::Settings::Set("serverBaseUrl", saved_);
        BattleFixture::TearDown();
    }
    // The reference cast throws std::bad_cast if the battle is of another kind. It also
    // dereferences GlobalData::battleInfo, so it must not be called once a test has reset that.
    EndlessBattle& E() { return dynamic_cast<EndlessBattle&>(B()); }
    template <typename T>
    static T* Window(eUIType type) {
        // Null both when no window of that type is open and when the open one has another class,
        // so one call serves to fetch a window and to check that it is gone.
        return dynamic_cast<T*>(UIManager::instance()->GetShowInstance(type));
    }
    // The run ends and its settlement opens; its update (tried twice by the link) fails.
    SettleEndlessUI* Settle() {
        // Hides the fixture's Settle(int), which waits for merging toys. The run is not played out
        // here: play is switched off by hand, so whatever a test wants earned must be set before
        // this call.
        GlobalData::InBattle = false;
        auto* w = UIManager::instance()->Show<SettleEndlessUI>(eUIType::SettleEndlessUI);
        app_.StepFrames(2);
        return w;
    }
    bool WaitForConfirm() {
        return app_.StepUntil([] { return Window<ConfirmUI>(eUIType::ConfirmUI) != nullptr; }, 600);
    }
    // The body of an accepted update. Doubled braces are fmt's escape for literal ones: Answer(30)
    // gives {"datas":[],"myrank":3,"trophy":30}.
    static std::string Answer(int trophy) {
        return fmt::format(R"({{"datas":[],"myrank":3,"trophy":{}}})", trophy);
    }
    // Keeps only the update calls; sent_ also holds the ranking requests. The order of sending is
    // preserved.
    std::vector<std::string> Updates() const {
        std::vector<std::string> out;
        for (const auto& u : sent_) {
            if (u.find("Brightlake_Update") != std::string::npos) {
                out.push_back(u);
            }
        }
        return out;
    }
    static std::string Query(const std::string& url, const std::string& key) {
        std::smatch m;
        return std::regex_search(url, m, std::regex("[?&]" + key + "=([^&]*)")) ? m[1].str() : "<none>";
    }
    // Steps until the transfer animation is over (rows faded in, trophies landed, badge flown).
    void Finish(SettleEndlessUI* w) {
        // 3000 frames are 50 seconds at 60 Hz. The ASSERT only leaves this helper, so callers wrap
        // it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(app_.StepUntil([&] { return w->finished; }, 3000));
        app_.StepFrames(1);  // The counters' texts follow in the next frame.
    }

    std::string saved_;
    std::vector<std::string> sent_;
};

TEST_F(EndlessAfterARun, SendsTheRunsTrophiesWithOneMesidAndTheSameOnARetry) {
    E().earned.specialToyNum = 3;  // 6 trophies.
    // Puts a value in the cache, even if an empty one; without it the check that the cache is
    // cleared could pass with nothing to clear.
    GlobalData::SetRanks(RanksData{});
    SettleEndlessUI* w = Settle();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(GlobalData::ranks().has_value()) << "the cached ranking is cleared";
    // The combo counters are left untouched, so only the special toys and the stars are expected
    // to count.
    const int gain = 6 + E().StarNum();
    EXPECT_EQ(w->addtrophy, gain);
    ASSERT_TRUE(WaitForConfirm()) << "a failed update offers a retry";
    // The link may send one update more than once, so the retry is proved by growth over this
    // count, not by a fixed number.
    const size_t first = Updates().size();
    ASSERT_GE(first, 1u);
    Window<ConfirmUI>(eUIType::ConfirmUI)->OnConfirm();
    ASSERT_TRUE(WaitForConfirm()) << "and again when the retry fails";
    const auto updates = Updates();
    ASSERT_GT(updates.size(), first);
    // Covers the first tries as well as those of the retry: a new mesid on either side would break
    // the match.
    for (const std::string& u : updates) {
        EXPECT_EQ(Query(u, "addtrophy"), std::to_string(gain)) << u;
        EXPECT_EQ(Query(u, "mesid"), w->mesid) << "every try is the same update: " << u;
    }
    const int id = std::stoi(w->mesid);
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 268435454);
}

TEST_F(EndlessAfterARun, TreatsARefusalAsAFailedUpdateNotAsATotal) {
    SettleEndlessUI* w = Settle();
    ASSERT_TRUE(WaitForConfirm());
    // Removes the window left by the failed connection; otherwise the last check could find that
    // one and pass without a new offer.
    Window<ConfirmUI>(eUIType::ConfirmUI)->DestroySelf();
    // Well-formed JSON, but an error object with no trophy field, so parsing alone does not make
    // it an accepted update.
    w->OnUpdated(R"({"code":"bad_parameter","message":"userid: expected 32 lowercase hex digits"})");
    EXPECT_FALSE(w->trophyNums.has_value());
    EXPECT_NE(Window<ConfirmUI>(eUIType::ConfirmUI), nullptr) << "the retry is offered";
}

TEST_F(EndlessAfterARun, GoesHomeWhenTheRetryIsDeclined) {
    Settle();
    ASSERT_TRUE(WaitForConfirm());
    // Counted after the first update has failed. The thirty frames below, half a second, give a
    // late resend time to show up as a difference.
    const size_t sent = Updates().size();
    Window<ConfirmUI>(eUIType::ConfirmUI)->OnCancel();
    ASSERT_NE(SceneManager::LastLoad(), nullptr);
    app_.StepFrames(30);
    EXPECT_EQ(Updates().size(), sent) << "nothing more is sent";
}

// One combination of cached ranking and server answer. When `cached` is false no ranking is set
// and cachedTrophy is ignored.
struct PreviousCase {
    const char* name;
    bool cached;
    int cachedTrophy;
    // Differs from `expected` in each case, so a previous total copied from the answer would fail.
    // With 5 cached and 8 answered, subtracting a gain above 3 from the answer would go below
    // zero; 5 is expected.
    int answerTrophy;  // The server's total after a capped update.
    int expected;
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the fixture's own.
class ThePreviousTotal : public EndlessAfterARun, public ::testing::WithParamInterface<PreviousCase> {};

TEST_P(ThePreviousTotal, IsTheOneLastReceivedAndNeverNegative) {
    // Must come before Settle, because opening the settlement clears the cached ranking.
    if (GetParam().cached) {
        RanksData r;
        r.trophy = GetParam().cachedTrophy;
        GlobalData::SetRanks(r);
    }
    SettleEndlessUI* w = Settle();
    w->OnUpdated(Answer(GetParam().answerTrophy));
    ASSERT_TRUE(w->trophyNums.has_value());
    // Slots 0 to 2 are the rows, 3 the run's sum and 4 the total. It is read before another frame
    // is stepped, so the transfer has not yet added to it.
    EXPECT_EQ((*w->trophyNums)[4], GetParam().expected);
    const auto end = std::find_if(reports_.begin(), reports_.end(),
                                  [](const auto& r) { return r.name == EventName::battleEndlessEnd; });
    // Fatal on purpose: the lines below dereference `end`.
    ASSERT_NE(end, reports_.end());
    EXPECT_EQ(Param(end->params, "trophy"), std::to_string(GetParam().expected));
    EXPECT_EQ(Param(end->params, "addtrophy"), std::to_string(w->addtrophy));
    EXPECT_EQ(Param(end->params, "wave"), "1");
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, ThePreviousTotal,
                         ::testing::Values(PreviousCase{"FromTheCachedRanking", true, 500, 510, 500},
                                           PreviousCase{"NothingReceivedIsZero", false, 0, 30, 0},
                                           PreviousCase{"ACappedRunDoesNotMakeItNegative", true, 5, 8, 5},
                                           PreviousCase{"ANegativeCacheCountsAsZero", true, -7, 8, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    int special;  // Trophies of the first row.
    int step;
};

// The step is counter / 30 + 1 in whole numbers: 75 gives 2 + 1 = 3, 29 gives 0 + 1 = 1, and 30
// gives 1 + 1 = 2. The added one keeps small counters moving, as a step of 0 would not.
TEST_F(EndlessAfterARun, MovesEachRowInStepsOfACountersThirtiethPlusOne) {
    const StepCase cases[] = {{75, 3}, {29, 1}, {30, 2}, {0, 1}};
    for (const StepCase& c : cases) {
        E().earned.specialToyNum = c.special;
        // One trophy a toy, so the first row's counter equals c.special.
        E().endlessCfg.specialToy = 1;
        SettleEndlessUI* w = Settle();
        w->OnUpdated(Answer(0));
        // The steps are not there right after the answer; they are filled in some frames later.
        ASSERT_TRUE(app_.StepUntil([&] { return !w->steps.empty(); }, 200));
        EXPECT_EQ(w->steps[0], c.step) << c.special << " trophies";
        // Clears this settlement and whatever else is open, then steps a frame, so that the next
        // case waits for steps of its own window.
        w->DestroySelf();
        UIManager::instance()->CloseAll();
        app_.StepFrames(1);
    }
}

TEST_F(EndlessAfterARun, FliesEveryRowIntoTheRunAndTheRunOntoTheTotal) {
    E().earned.specialToyNum = 2;  // 4.
    E().comboRewardNum = 1;        // 20.
    E().comboMaxNum = 3;
    RanksData r;
    r.trophy = 100;
    GlobalData::SetRanks(r);
    SettleEndlessUI* w = Settle();
    const std::vector<int> gains = E().GetTrophys();
    w->OnUpdated(Answer(0));
    EXPECT_TRUE(w->returnBtn->GetGameObject()->ActiveInHierarchy());
    ASSERT_NO_FATAL_FAILURE(Finish(w));
    EXPECT_TRUE(w->badgeShown);
    // The three rows must be drained to 0, with their trophies now in slot 3. There are four gains
    // for three rows, so the sum below takes in the last gain too.
    EXPECT_THAT(std::vector<int>(w->trophyNums->begin(), w->trophyNums->begin() + 3), ::testing::Each(0));
    EXPECT_EQ((*w->trophyNums)[3], gains[0] + gains[1] + gains[2] + gains[3]);
    // The total starts from the cached 100, not from the 0 in the answer, and grows by the whole
    // gain.
    EXPECT_EQ((*w->trophyNums)[4], 100 + w->addtrophy);
    EXPECT_EQ(w->trophyTexts[4]->text, fmt::format("+{}", 100 + w->addtrophy));
    EXPECT_EQ(w->infoMes->text, fmt::format("特殊玩具: 2\n15+连击 : 1\n最大连击: 3\n"));
    EXPECT_EQ(w->linenum, 3);
    EXPECT_FALSE(w->starMove->GetGameObject()->ActiveInHierarchy());
}

TEST_F(EndlessAfterARun, WithNoGainsAtAllShowsNoTotalBadge) {
    // From here on B() and E() must not be used, as both dereference this pointer.
    GlobalData::battleInfo.reset();  // Nothing to settle: four gains of 0.
    SettleEndlessUI* w = Settle();
    EXPECT_EQ(w->addtrophy, 0);
    w->OnUpdated(Answer(0));
    ASSERT_NO_FATAL_FAILURE(Finish(w));
    EXPECT_FALSE(w->badgeShown);
    // Shows that `finished` was reached through the fade-in and not by skipping the animation when
    // there is nothing to move.
    for (const auto& group : w->cgroups) {
        EXPECT_EQ(group->alpha, 1.0f) << "the rows faded in first";
    }
}

TEST_F(EndlessAfterARun, OffersTheRealStagesShareGoldOfAtLeast1000) {
    bool richRow = false;
    // The 0 is a marker, not a level: the inner loop reuses the variable to search for a level
    // with a rich row. If none is found it stops at 2000, and richRow reports the miss unless
    // another level has set it.
    for (int stage : {15, 90, 120, 300, 5000, 0}) {
        if (stage == 0) {  // The first level whose real row pays more than 1000, wherever that is.
            for (stage = 1; stage < 2000; ++stage) {
                // GetRealStage() works from this record, so the level has to be written before
                // each lookup.
                PlayerData::serverData()->stage = stage;
                if (Configs::stage().at(PlayerData::GetRealStage()).gold > 1000) {
                    break;
                }
            }
        }
        PlayerData::serverData()->stage = stage;
        const int row = Configs::stage().at(PlayerData::GetRealStage()).gold;
        richRow = richRow || row > 1000;
        // The row's gold with a floor: a row of 600 would give 1000, a row of 1500 would give
        // 1500.
        EXPECT_EQ(SettleEndlessUI::ShareGold(), std::max(1000, row)) << "level " << stage;
    }
    EXPECT_TRUE(richRow) << "one of the levels pays its row's gold above 1000";
}

TEST_F(EndlessAfterARun, SettlesTheRunWhenTheRevivalOfferGoesHome) {
    const auto kinds = Kinds();
    // Five toys of five different kinds fill the five slots given to Open without a group of three
    // that would merge and free them. The level must therefore deal at least five kinds.
    for (size_t i = 0; i < 5; ++i) {
        PickKind(kinds[i]);
    }
    ASSERT_TRUE(app_.StepUntil([] { return Window<SettleFailUI>(eUIType::SettleFailUI) != nullptr; }, 300))
        << "full slots offer a revival";
    app_.StepFrames(1);
    Window<SettleFailUI>(eUIType::SettleFailUI)->OnReturn();
    app_.StepFrames(2);
    EXPECT_NE(Window<SettleEndlessUI>(eUIType::SettleEndlessUI), nullptr);
    EXPECT_EQ(SceneManager::LastLoad(), nullptr) << "not straight to the menu";
    EXPECT_GE(Updates().size(), 1u) << "the run's trophies are sent";
}

// ---- the ranking reward -------------------------------------------------------------------------

class AnEndlessReward : public EndlessAfterARun {
protected:
    // Hides the fixture's Open, which SetUp has already called. The rank is set before the frame
    // is stepped. At rank 0 the window closes itself, so the returned pointer must not be used
    // then; ask Window<> instead.
    EndlessRewardUI* Open(int rank, eng::Transform* target, std::function<void()> cb) {
        auto* w = UIManager::instance()->Show<EndlessRewardUI>(eUIType::EndlessRewardUI);
        if (w != nullptr) {
            w->SetRank(rank, target, std::move(cb));
        }
        app_.StepFrames(1);
        return w;
    }
};

TEST_F(AnEndlessReward, ClosesAtRankZeroWithoutPaying) {
    const int stars = PlayerData::StarNum();
    Open(0, nullptr, {});
    EXPECT_EQ(Window<EndlessRewardUI>(eUIType::EndlessRewardUI), nullptr);
    EXPECT_EQ(PlayerData::StarNum(), stars);
}

TEST_F(AnEndlessReward, PaysTheRowOfItsRankAndCountsAbove100As101) {
    const struct {
        int rank, row;
        const char* text;
    } cases[] = {{1, 1, "无尽排名:1"}, {100, 100, "无尽排名:100"}, {150, 101, "无尽排名:100+"}};
    for (const auto& c : cases) {
        // Read before Open, since the stars are added while the window opens and not when the
        // reward is taken.
        const int stars = PlayerData::StarNum();
        EndlessRewardUI* w = Open(c.rank, nullptr, {});
        ASSERT_NE(w, nullptr);
        const int paid = Configs::rankReward().at(c.row).stars;
        EXPECT_EQ(w->rankText->text, c.text);
        EXPECT_EQ(w->starNum->text, fmt::format("+{}", paid));
        EXPECT_EQ(PlayerData::StarNum(), stars + paid) << "paid at once";
        // Closes the window and steps a frame, so that the next rank gets a window of its own.
        w->DestroySelf();
        app_.StepFrames(1);
    }
}

TEST_F(AnEndlessReward, FliesItsStarsAndRunsTheCallbackOnce) {
    int called = 0;
    EndlessRewardUI* w = Open(2, ui_->starRoot.Get(), [&] { ++called; });
    ASSERT_NE(w, nullptr);
    // Taken after Open, so the payment is already included and any change from here on would be a
    // second one.
    const int stars = PlayerData::StarNum();
    w->OnReward();
    app_.StepFrames(1);
    EXPECT_EQ(Window<EndlessRewardUI>(eUIType::EndlessRewardUI), nullptr);
    // Long enough for the flight to end. The callback writes to the local `called`, so the test
    // must outlast it.
    app_.StepSeconds(4);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(PlayerData::StarNum(), stars) << "the flight pays nothing more";
}

// ---- the ranking window -------------------------------------------------------------------------

class TheRanking : public EndlessAfterARun {
protected:
    // Hides the fixture's Open, which has already run in SetUp, and shows the ranking over the
    // battle.
    RankUI* Open() {
        auto* w = UIManager::instance()->Show<RankUI>(eUIType::RankUI);
        app_.StepFrames(2);
        return w;
    }
    // An accepted ranking with `entries` players in falling order: p0 has 1000 trophies, p1 has
    // 999. The player's own total is 77 throughout, which sets it apart from the listed rows.
    static std::string List(int entries, int myrank, int secondFlush) {
        std::string datas;
        for (int i = 0; i < entries; ++i) {
            datas += fmt::format("{}{{\"name\":\"p{}\",\"trophy\":{}}}", i ? "," : "", i, 1000 - i);
        }
        return fmt::format(R"({{"datas":[{}],"myrank":{},"secondFlush":{},"trophy":77}})", datas, myrank,
                           secondFlush);
    }
    // The limit is part of the match, so Brightlake_Get calls made with another limit are not
    // counted.
    int RankRequests() const {
        return static_cast<int>(std::count_if(sent_.begin(), sent_.end(), [](const std::string& u) {
            return u.find("Brightlake_Get") != std::string::npos && u.find("limit=100") != std::string::npos;
        }));
    }
    static std::string Part(eng::Transform* row, const char* name) {
        eng::Transform* t = mFindChildRecursive(row, name);
        auto* text = t != nullptr ? t->GetGameObject()->GetComponentInChildren<eng::Text>(true) : nullptr;
        return text != nullptr ? text->text : "<none>";
    }
    // Hides the fixture's Shown(eUIType). ActiveInHierarchy also takes the parents into account,
    // and a child that is not found counts as not shown.
    static bool Shown(eng::Transform* row, const char* name) {
        eng::Transform* t = mFindChildRecursive(row, name);
        return t != nullptr && t->GetGameObject()->ActiveInHierarchy();
    }
};

TEST_F(TheRanking, PadsSevenEntriesToTenRowsAndAsksAgainAtTheNextOpening) {
    RankUI* w = Open();
    EXPECT_EQ(RankRequests(), 1);
    w->OnRanks(List(7, 2, 3600));
    app_.StepFrames(12);
    ASSERT_EQ(w->rows.size(), 10u);
    // Index 9 is the tenth row, well past the seven entries received, so it can only come from the
    // padding.
    EXPECT_EQ(Part(w->rows[9].Get(), "name"), "未上榜");
    EXPECT_EQ(Part(w->rows[9].Get(), "trophyNum"), "0");
    EXPECT_TRUE(Shown(w->rows[1].Get(), "ziji")) << "rank 2 is the player's";
    EXPECT_TRUE(Shown(w->myItem.Get(), "ziji"));
    EXPECT_EQ(Part(w->myItem.Get(), "trophyNum"), "77");
    const auto* bg = mFindChildRecursive(w->myItem.Get(), "bg")->GetGameObject()->GetComponent<eng::Image>();
    EXPECT_FLOAT_EQ(bg->color.g, 0.65f);
    const auto rank = std::find_if(reports_.begin(), reports_.end(),
                                   [](const auto& r) { return r.name == EventName::rank; });
    ASSERT_NE(rank, reports_.end());
    EXPECT_EQ(Param(rank->params, "level"), "2");
    EXPECT_EQ(Param(rank->params, "trophy"), "77");
    w->DestroySelf();
    app_.StepFrames(1);
    Open();
    EXPECT_EQ(RankRequests(), 2) << "ten padded rows are not a list to keep";
}

TEST_F(TheRanking, ClosesOnARefusal) {
    std::vector<std::string> said;
    // Subscribed before the refusal is delivered, so the message it triggers is caught.
    eng::Connection c = EventCenter::ShowMessage.Subscribe([&](const std::string& m) { said.push_back(m); });
    RankUI* w = Open();
    w->OnRanks(R"({"code":"bad_parameter","message":"userid: expected 32 lowercase hex digits"})");
    EXPECT_TRUE(w->isClosing());
    EXPECT_FALSE(GlobalData::ranks().has_value());
    EXPECT_THAT(said, ::testing::Contains("网络连接不稳定"));
}

TEST_F(TheRanking, UsesACachedListOfMoreThanTenEntries) {
    RankUI* w = Open();
    w->OnRanks(List(12, 0, 3600));
    w->DestroySelf();
    app_.StepFrames(1);
    RankUI* again = Open();
    app_.StepFrames(14);
    EXPECT_EQ(RankRequests(), 1);
    EXPECT_EQ(again->rows.size(), 12u);
    EXPECT_EQ(Part(again->myItem.Get(), "rankRoot"), "100+") << "myrank 0";
}

TEST_F(TheRanking, CountsDownToTheResetInDaysHoursAndMinutes) {
    RankUI* w = Open();
    // 90061 seconds are 86400 + 3600 + 60 + 1: a day, an hour, a minute and one spare second. That
    // second absorbs the frames stepped before the text is read, which would otherwise tip it down
    // to 0 minutes.
    w->OnRanks(List(3, 0, 90061));
    app_.StepFrames(2);
    EXPECT_EQ(w->time->text, "1天1时1分后 重置并发放排名奖励");
    // Leftover seconds are dropped, not rounded: 59 gives 0 minutes, and 86399 stays at 23 hours
    // 59 minutes.
    EXPECT_EQ(RankUI::CountdownText(59), "0天0时0分后 重置并发放排名奖励");
    EXPECT_EQ(RankUI::CountdownText(86399), "0天23时59分后 重置并发放排名奖励");
}

TEST_F(TheRanking, ReloadsAStaleListOnTheNextFrame) {
    RankUI* w = Open();
    // Twelve entries are enough for the list to be kept, so only its age, 60 seconds against the
    // 120 passed below, can cause the second request.
    w->OnRanks(List(12, 0, 60));
    w->DestroySelf();
    app_.StepFrames(1);
    eng::WallClock::AdvanceFake(120);  // Past its reset.
    RankUI* again = Open();
    // A frame at 60 Hz lasts about 0.017 seconds, more than the 0.001 left, and the countdown
    // stops at 0 instead of going below it.
    EXPECT_FLOAT_EQ(again->flushSecond, 0.0f) << "0.001 was left, and one frame took it";
    EXPECT_EQ(RankRequests(), 2) << "the stale list was dropped and asked for again";
    EXPECT_FALSE(GlobalData::ranks().has_value() && GlobalData::ranks()->datas.size() > 10);
}

TEST_F(TheRanking, TogglesEveryRowBetweenTrophiesAndRewards) {
    RankUI* w = Open();
    w->OnRanks(List(3, 1, 3600));
    app_.StepFrames(12);
    EXPECT_TRUE(Shown(w->rows[0].Get(), "trophyNum"));
    EXPECT_FALSE(Shown(w->rows[0].Get(), "starNum"));
    w->ChangeShow();
    // The label names what the next press will show: scores while rewards are on display, and
    // rewards again after the second press.
    EXPECT_EQ(w->changeText->text, "显示分数");
    for (const auto& row : w->rows) {
        EXPECT_TRUE(Shown(row.Get(), "starNum"));
        EXPECT_FALSE(Shown(row.Get(), "trophyNum"));
    }
    EXPECT_TRUE(Shown(w->myItem.Get(), "starNum"));
    // Row 0 is rank 1, so it shows the stars of reward row 1.
    EXPECT_EQ(Part(w->rows[0].Get(), "starNum"), fmt::format("+{}", Configs::rankReward().at(1).stars));
    w->ChangeShow();
    EXPECT_EQ(w->changeText->text, "显示奖励");
    EXPECT_TRUE(Shown(w->rows[2].Get(), "trophyNum"));
}

}  // namespace
}  // namespace game::battle_test
