// The withdrawal window against the real local server, with its own rules file (a first ladder
// step of 0.30 yuan with no conditions, no video pacing): after every step the balance the window
// shows is the server's record, and the server's ledger sums to that balance. A top-up by video
// pays the rules' amount, a withdrawal that meets the conditions pays 0.30 yuan out, one the
// server refuses changes nothing, and a changed rules file is seen after a restart.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/app/Clock.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/DailyRewardUI.h"
#include "game/cash/GainMoneyUI.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/cash/RedPacketRegularUI.h"
#include "game/cash/RedPacketUI.h"
#include "game/cash/StarsUI.h"
#include "game/cash/ZhengDianKaiQiangUI.h"
#include "game/gamedata/Configs.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoadingMaskUI.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

using ::testing::HasSubstr;

// Plays the platform's ads for the tests. It notes what was asked for and calls back before
// returning, so no test has to wait for an ad to end.
class VideoSdk final : public SDKCoreBase {
public:
    std::vector<std::string> videos;
    std::string PlatformName() const override { return "test"; }
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        videos.push_back(type);
        // true reports a video watched to its end, which is what the game needs before it asks the
        // server to pay.
        if (close) {
            close(true);
        }
    }
    // Counted apart from the videos, so that a test can tell that giving up a packet led to an
    // interstitial and not to a reward video.
    int interstitials = 0;
    void CreateInterstitialAd(BoolCallback closed) override {
        ++interstitials;
        if (closed) {
            closed(true);
        }
    }
};

// Rules of a ladder anyone can climb: step 1 pays 0.30 yuan, step 2 is out of reach.
nlohmann::json EasyRules(int topUpFen, bool certifiedToWithdraw) {
    // Grants are keyed by the number of the video type written as text. Taking it from the enum
    // keeps the rules in step if the enum is renumbered.
    const std::string topUp = std::to_string(static_cast<int>(VideoType::ChuangGuanTiE));
    // Amounts are in fen, 100 to the yuan, so moneyFen 30 is the 0.3 the window shows. LogIn
    // leaves the player at stage 2: step 1 asks for nothing but the money, while step 2 also wants
    // stage 50 and 9 sign-in days.
    return {
        {"grants", {{topUp, {{"account", "redPacketMoney"}, {"amountFen", topUpFen}, {"dailyCap", 50}}}}},
        {"ladder",
         {{"1", {{"moneyFen", 30}, {"stage", 0}, {"adToday", 0}, {"adTotal", 0}, {"signInDays", 0}}},
          {"2", {{"moneyFen", 100}, {"stage", 50}, {"adToday", 0}, {"adTotal", 0}, {"signInDays", 9}}}}},
        {"videos", {{"pacing", false}}},
        {"certification", {{"requiredToWithdraw", certifiedToWithdraw}}},
    };
}

// Drives the windows against a server process that can be stopped and started again within one
// test. The data folder belongs to the fixture and not to the process, so the player and the
// ledger outlive a restart.
class CashLedger : public test::ServerLinkFixture {
protected:
    void SetUp() override {
        ServerLinkFixture::SetUp();
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        UIRegistry::Register<LoadingMaskUI>(eUIType::LoadingMaskUI);
        auto sdk = std::make_unique<VideoSdk>();
        // The raw pointer is taken before the move: SDKManager owns the object from then on, and
        // the tests read its records through sdk_.
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
        lamp_ = EventCenter::LampMessage.Subscribe(
            [this](const std::string&, float yuan) { lamps_.push_back(yuan); });
    }
    void TearDown() override {
        // The flash prize test's observer writes into a vector local to that test, so it has to go
        // before anything else here can send a request.
        eng::HttpClient::Get().SetSendObserver({});
        // A test that passed a clock to StartServer leaves a fake wall clock behind, which would
        // carry over into the next test of the process.
        eng::WallClock::UseSystem();
        MiaoShaData::pool().clear();
        // The process is stopped while its data folder still exists. serverDir_ is removed later,
        // with the fixture's members.
        server_.reset();
        Configs::Update();
        ServerLinkFixture::TearDown();
    }

    // clockMs: the server's clock stands there (and the game's wall clock is set to it); 0 for
    // the real clock.
    void StartServer(const nlohmann::json& rules, int64_t clockMs = 0) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the process starts and reads it.
        std::ofstream(serverDir_.File("rules.json")) << rules.dump(1);
        std::vector<std::string> args;
        if (clockMs != 0) {
            args = {"--test-clock-ms", std::to_string(clockMs)};
            // The offset is in seconds, eight hours for China. Game and server must agree on the
            // time, since sign-in days and the flash prize's hour depend on it.
            eng::WallClock::SetFake(clockMs, 8 * 3600);
        }
        auto started = srv::test::ServerProcess::Start({.dataDir = serverDir_.Path(), .args = args});
        ASSERT_TRUE(started) << started.error().message;
        // The old process is replaced only after the new one is up. A test that restarts therefore
        // resets server_ first, or two servers would share one data folder for a moment.
        server_ = std::move(*started);
        // Set again at each start, because address and certificate file come from the process just
        // started.
        eng::Settings::Set("serverBaseUrl", server_->Url("/"));
        eng::Settings::Set("caFile", server_->CaFile());
    }
    // Logs in and brings the player to stage 2, the state the tests begin from. It can be called
    // again after a restart.
    void LogIn() {
        bool done = false;
        // The code is the same at each login, so a server restarted on the same folder finds the
        // same player with the same balance.
        HttpAdapter::instance().WxLogin(
            "dev:" + std::string(32, 'c'), [&done](const std::string&) { done = true; }, {}, 3);
        ASSERT_TRUE(StepUntil([&] { return done; }));
        ASSERT_TRUE(PlayerData::serverData().has_value());
        PlayerData::SetUnicode(PlayerData::serverData()->_id);
        // After a restart the record already stands at stage 2 and nothing is sent. On a new
        // account the wait below lets the stage report finish, so that it does not mix with the
        // requests a test sets off.
        if (PlayerData::serverData()->stage < 2) {
            PlayerData::SetStage(2);  // The first level won: one stage passed.
            ASSERT_TRUE(StepUntil([] { return eng::HttpClient::Get().InFlight() == 0; }));
        }
        ASSERT_EQ(PlayerData::serverData()->stage, 2);
    }
    // The account's balance by the server's ledger (fen), checked to be the sum of its rows.
    int64_t LedgerFen(const std::string& kind) {
        sqlite3* db = nullptr;
        // Opened read-only because the server may be running on the same database. The check reads
        // what the server has written and must not alter it.
        EXPECT_EQ(
            sqlite3_open_v2(serverDir_.File("brightlake.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT amount, balance_after FROM ledger WHERE player_id = ?1 AND kind = ?2 "
                           "ORDER BY seq",
                           -1, &q, nullptr);
        const std::string id = PlayerData::serverData()->_id;
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on how long the string lives.
        sqlite3_bind_text(q, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
        // Both start at 0, so an account without rows counts as an empty balance and passes the
        // check below.
        int64_t sum = 0, last = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            sum += sqlite3_column_int64(q, 0);
            // Rows come in seq order, so the value left after the loop is the newest balance.
            // Top-ups of 10 and 17 fen give balances of 10 and 27: the sum is 27 and so is the
            // last.
            last = sqlite3_column_int64(q, 1);
        }
        sqlite3_finalize(q);
        sqlite3_close_v2(db);
        EXPECT_EQ(sum, last) << kind << ": the rows do not add up to the balance";
        return sum;
    }
    // The window's balance (when given), the record's and the ledger's are one amount; returns it
    // in fen.
    int64_t CheckBalance(RedPacketRegularUI* w) {
        // The client's copy of the record, in yuan as a float, whereas the ledger counts whole
        // fen.
        const float balance = PlayerData::serverData()->redPacketMoney;
        // Tests that never open the withdrawal window pass null, and only the record and the
        // ledger are compared.
        if (w != nullptr) {
            EXPECT_EQ(w->totalMoney.Get()->text, fmt::format("{}Y", balance));
        }
        const int64_t fen = LedgerFen("redPacketMoney");
        // Compared as text with two decimals, so that a rounding difference between two floats
        // does not count: 30 fen becomes 0.3f and then 0.30 on both sides.
        EXPECT_EQ(MoneyText(balance), MoneyText(static_cast<float>(fen) / 100.0f));
        // The total withdrawn is held to the same rule on every call, so a withdrawal that reached
        // just one of the two shows up here as well.
        EXPECT_EQ(MoneyText(PlayerData::serverData()->tixianTotal),
                  MoneyText(static_cast<float>(LedgerFen("tixianTotal")) / 100.0f));
        return fen;
    }
    RedPacketRegularUI* OpenWindow() {
        auto* w = UIManager::instance()->Show<RedPacketRegularUI>(eUIType::RedPacketRegularUI);
        // One frame lets the window run its first update before a test reads its texts.
        app_->StepFrames(1);
        return w;
    }
    // Taps a button and steps until the server has answered and the loading mask is gone.
    void TapAndWait(eng::Button* b) {
        // Click is called on the component itself, so these two checks make sure that a player
        // could have reached the button at all.
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->GetGameObject()->ActiveInHierarchy()) << b->GetGameObject()->Name();
        b->Click();
        // Both conditions are needed: the mask can outlast the request, and a request can run
        // without a mask. A tap that sends nothing passes at once.
        ASSERT_TRUE(StepUntil([] {
            return eng::HttpClient::Get().InFlight() == 0 &&
                   UIManager::instance()->GetShowInstance(eUIType::LoadingMaskUI) == nullptr;
        }));
        // Two more frames, so that what the answer set off in the windows is in place before the
        // test looks.
        app_->StepFrames(2);
    }
    static bool Shown(const eng::ObjRef<eng::Button>& b) {
        return b.Get() != nullptr && b.Get()->GetGameObject()->ActiveSelf();
    }
    // The amount in the gain window, or an empty text when it is not open. A missing window then
    // fails the comparison instead of crashing the test.
    std::string GainShown() {
        auto* gain = dynamic_cast<GainMoneyUI*>(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI));
        return gain == nullptr ? "" : gain->money.Get()->text;
    }

    // Holds the rules file and the server's database. Declared before server_, so it is destroyed
    // after it.
    eng::test::TempDir serverDir_{"brightlake-cash-ledger"};
    std::unique_ptr<srv::test::ServerProcess> server_;
    // Borrowed from SDKManager, see SetUp.
    VideoSdk* sdk_ = nullptr;
    eng::Connection toasts_, lamp_;
    // Toasts pile up over a test. Where one tap's toasts are to be matched exactly, the test
    // clears the list first.
    std::vector<std::string> toasts_seen_;
    std::vector<float> lamps_;
};

// Follows 30 fen in and out again. The rows of the balance return to 0 while those of tixianTotal
// reach 30, so money leaving one account must arrive in the other.
TEST_F(CashLedger, ATopUpThenAWithdrawalKeepTheWindowTheRecordAndTheLedgerEqual) {
    StartServer(EasyRules(30, false));
    LogIn();
    RedPacketRegularUI* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CheckBalance(w), 0);
    ASSERT_TRUE(w->tiXianFullFilled) << "the easy step's conditions hold from the start";
    // The money is not among the conditions: with stage and ads at 0 they hold even for an empty
    // balance, and what is missing is the 0.3 yuan.
    ASSERT_TRUE(w->TiEButton.active()) << "0 of 0.3: the conditions give way to the top-up";
    EXPECT_EQ(w->TiEButton.proText.Get()->text, "0/0.3");

    TapAndWait(w->TiEButton.button.Get());
    EXPECT_THAT(sdk_->videos, ::testing::ElementsAre("ChuangGuanTiE"));
    EXPECT_EQ(CheckBalance(w), 30);
    EXPECT_EQ(GainShown(), "0.30Y");
    // The balance has reached the step's 0.3 yuan, so there is nothing left to top up and the
    // withdrawal button takes over.
    EXPECT_FALSE(w->TiEButton.active());
    UIManager::instance()->Close(eUIType::GainMoneyUI);

    TapAndWait(w->ChuangGuanTXButton.Get());
    EXPECT_THAT(toasts_seen_, ::testing::Contains(HasSubstr("成功提现0.30元")));
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::TiXianSuccessUI), nullptr);
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::AddQQUI), nullptr) << "shown once, first time";
    // One announcement in all, with the amount in yuan. The top-up before it must not have caused
    // one.
    EXPECT_THAT(lamps_, ::testing::ElementsAre(::testing::FloatEq(0.3f)));
    EXPECT_EQ(CheckBalance(w), 0);
    EXPECT_EQ(LedgerFen("tixianTotal"), 30);
    EXPECT_EQ(PlayerData::serverData()->regularLevel, 2) << "the server moved the player up the ladder";
    // Step 2 is 100 fen, which the window writes as 1Y.
    EXPECT_EQ(w->tixians[0].Get()->money.Get()->text, "1Y") << "the window shows the next step";
    EXPECT_FALSE(PlayerData::ShowQQ());
}

// The balance is topped up to the full 30 fen first, so the missing certification is the one thing
// the server can object to.
TEST_F(CashLedger, AWithdrawalTheServerRefusesSaysSoAndChangesNothing) {
    StartServer(EasyRules(30, true));  // Withdrawing needs a certified player; this one is not.
    LogIn();
    RedPacketRegularUI* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TapAndWait(w->TiEButton.button.Get());
    ASSERT_EQ(CheckBalance(w), 30);
    UIManager::instance()->Close(eUIType::GainMoneyUI);
    // Drops the top-up's toasts, so that the refusal can be required as the sole message of the
    // withdrawal.
    toasts_seen_.clear();
    TapAndWait(w->ChuangGuanTXButton.Get());
    EXPECT_THAT(toasts_seen_, ::testing::ElementsAre(HasSubstr("校验不通过")));
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::TiXianSuccessUI), nullptr);
    EXPECT_TRUE(lamps_.empty());
    EXPECT_EQ(CheckBalance(w), 30);
    EXPECT_EQ(LedgerFen("tixianTotal"), 0);
    // The ladder must not move either. A player put on step 2 without having been paid would have
    // lost step 1.
    EXPECT_EQ(PlayerData::serverData()->regularLevel, 1);
}

// The same tap pays 10 fen under the first rules and 17 under the second, while the balance from
// before the restart stays.
TEST_F(CashLedger, ARulesFileChangedBeforeARestartPaysTheNewAmount) {
    StartServer(EasyRules(10, false));
    LogIn();
    RedPacketRegularUI* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    TapAndWait(w->TiEButton.button.Get());
    EXPECT_EQ(GainShown(), "0.10Y");
    EXPECT_EQ(CheckBalance(w), 10);
    UIManager::instance()->CloseAll();
    app_->StepSeconds(1);

    server_.reset();                    // The rules are read at start-up only.
    StartServer(EasyRules(17, false));  // Same data folder: same player, same ledger.
    LogIn();
    w = OpenWindow();
    ASSERT_NE(w, nullptr);
    // The 10 fen were paid under the old rules and are read back from the ledger: new rules change
    // later payments, not earlier ones.
    EXPECT_EQ(CheckBalance(w), 10);
    TapAndWait(w->TiEButton.button.Get());
    EXPECT_EQ(GainShown(), "0.17Y");
    EXPECT_EQ(CheckBalance(w), 27);
    // 10 and 17 make 27 fen, still short of the step's 30, so the top-up button keeps showing the
    // progress.
    EXPECT_EQ(w->TiEButton.proText.Get()->text, "0.27/0.3");
}

// Walks one prize through its whole course: three days of sign-ins, registering at 10:15, no
// question at 10:40, the result at 11:05 and then the withdrawal. The server's clock stands still,
// so its time moves on by restarting it.
TEST_F(CashLedger, AFlashPrizeRegisteredAtTenFifteenIsAskedForOnlyAfterTheHourThenWonAndWithdrawn) {
    nlohmann::json rules = EasyRules(30, false);
    // Signing in and registering pay 0 fen. These grants are there for their effect, and a cap of
    // 1 allows each once a day.
    rules["grants"]["20"] = {
        {"account", "redPacketMoney"}, {"amountFen", 0}, {"dailyCap", 1}, {"effect", "signIn"}};
    rules["grants"]["27"] = {{"account", "redPacketMoney"},
                             {"amountFen", 0},
                             {"dailyCap", 1},
                             {"effect", "miaoShaRegister"},
                             {"flashLevel", 2}};
    // Prize 2 is worth 50 fen and needs three sign-in days in a row, hence the loop below. With
    // winPercent 100 the draw has no chance in it.
    rules["flash"] = {{"prizes", {{"2", {{"amountFen", 50}, {"lxSignInDays", 3}}}}}, {"winPercent", 100}};
    constexpr int64_t kDay = 24 * 3600'000LL, kMinute = 60'000;
    constexpr int64_t kFirstNine = 1798765200000LL;  // 2027-01-01 09:00 in China.
    for (int day = 0; day < 3; ++day) {              // Three days signed in in a row.
        StartServer(rules, kFirstNine + day * kDay);
        LogIn();
        bool done = false;
        // Both callbacks set done, so a refused sign-in ends the wait at once with its own message
        // instead of running into the time limit.
        RedPackageManager::Instance()->AddMoneyByAds(
            VideoType::SignIn, [&] { done = true; },
            [&] {
                ADD_FAILURE() << "sign-in refused";
                done = true;
            },
            false, true);
        ASSERT_TRUE(StepUntil([&] { return done; }));
        // Stopped before the next day's server starts on the same folder. The streak survives in
        // the database.
        server_.reset();
    }
    ASSERT_EQ(PlayerData::serverData()->lxSignInDays, 3);
    // 09:00 on the fourth day plus 75 minutes is 10:15.
    const int64_t tenFifteen = kFirstNine + 3 * kDay + 75 * kMinute;
    StartServer(rules, tenFifteen);
    LogIn();
    std::vector<std::string> sent;
    // Attached after the login, so that its requests are not counted and the registration is the
    // first entry.
    eng::HttpClient::Get().SetSendObserver([&sent](const eng::HttpRequest& r) { sent.push_back(r.url); });
    auto* w = UIManager::instance()->Show<ZhengDianKaiQiangUI>(eUIType::ZhengDianKaiQiangUI);
    ASSERT_NE(w, nullptr);
    app_->StepFrames(1);
    ASSERT_TRUE(w->red2Comp.Get()->open);
    TapAndWait(w->red2Comp.Get()->button.Get());
    EXPECT_THAT(toasts_seen_, ::testing::Contains(HasSubstr("整点秒杀报名成功!")));
    EXPECT_EQ(PlayerData::MiaoShaSelected(), 2);
    EXPECT_TRUE(w->statusOK.Get()->ActiveSelf());
    EXPECT_EQ(sent.size(), 1u) << "the registration";

    // Moves the game's clock alone from 10:15 to 10:40; the server's stays at 10:15. That is
    // enough, as no request is expected here.
    eng::WallClock::AdvanceFake(25 * 60);  // 10:40, the window opened again: nothing to ask yet.
    w->DestroySelf();
    w = UIManager::instance()->Show<ZhengDianKaiQiangUI>(eUIType::ZhengDianKaiQiangUI);
    // Ten frames give a question asked too early the time to show up in sent.
    app_->StepFrames(10);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(PlayerData::MiaoShaSelected(), 2);
    w->DestroySelf();
    app_->StepFrames(1);

    server_.reset();  // 11:05: the game comes back to a server whose clock has moved on.
    // 10:15 plus 50 minutes is 11:05, past the hour. StartServer also sets the game's clock there,
    // whatever it was advanced to before.
    StartServer(rules, tenFifteen + 50 * kMinute);
    LogIn();
    // The observer is still attached and has seen the second login, which must not be counted.
    sent.clear();
    w = UIManager::instance()->Show<ZhengDianKaiQiangUI>(eUIType::ZhengDianKaiQiangUI);
    ASSERT_NE(w, nullptr);
    // Either outcome ends the wait. A lost draw then fails below with a clear message and not by
    // running out of time.
    ASSERT_TRUE(StepUntil(
        [&] { return w->miaoShaSuccess.Get()->ActiveSelf() || w->miaoShaFail.Get()->ActiveSelf(); }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0], HasSubstr("level=2"));
    // The registration is used up once its result has come, so opening the window again does not
    // ask a second time.
    EXPECT_EQ(PlayerData::MiaoShaSelected(), -1);
    ASSERT_TRUE(w->miaoShaSuccess.Get()->ActiveSelf()) << "the rules draw every registration a winner";
    // Winning alone pays nothing. The 50 fen are booked when the player taps to withdraw.
    EXPECT_EQ(LedgerFen("tixianTotal"), 0);
    TapAndWait(w->TiXianButton.Get());
    EXPECT_THAT(toasts_seen_, ::testing::Contains(HasSubstr("成功提现 0.5元")));
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::TiXianSuccessUI), nullptr);
    EXPECT_THAT(lamps_, ::testing::ElementsAre(::testing::FloatEq(0.5f)));
    EXPECT_EQ(w->miaoShaMoney.Get()->text, "0.50元");
    EXPECT_FALSE(w->miaoShaSuccess.Get()->ActiveSelf());
    EXPECT_EQ(LedgerFen("tixianTotal"), 50);
    // One video for each sign-in, one for registering and one for withdrawing. Asking for the
    // result shows none.
    EXPECT_THAT(sdk_->videos,
                ::testing::ElementsAre("SignIn", "SignIn", "SignIn", "MiaoSha2Reg", "MiaoSha2"));
}

// Checks against the server that both rewards are booked as withdrawn and that one tap costs a
// video while the other does not.
TEST_F(CashLedger, TheDailyRewardPaysThreeTenthsWithoutAVideoAndHalfAYuanWithOne) {
    nlohmann::json rules = EasyRules(30, false);
    rules["daily"] = {{"expPerVideo", 2000}, {"videosPerDay", 3}};  // One video fills 0.3 and 0.5.
    StartServer(rules);
    LogIn();
    auto* w = UIManager::instance()->Show<DailyRewardUI>(eUIType::DailyRewardUI);
    ASSERT_NE(w, nullptr);
    app_->StepFrames(1);
    ASSERT_GE(w->dailyRewardItems.size(), 2u);
    EXPECT_EQ(w->AdsTimes.Get()->text, "3");
    TapAndWait(w->AdsButton.Get());
    EXPECT_EQ(w->AdsTimes.Get()->text, "2");
    // The rows fill over half a second, so 0.6 seconds leaves them at their final state.
    app_->StepSeconds(0.6f);
    DailyRewardItem* tenths = w->dailyRewardItems[0].Get();
    DailyRewardItem* half = w->dailyRewardItems[1].Get();
    ASSERT_EQ(tenths->money.Get()->text, "0.3Y");
    ASSERT_EQ(half->money.Get()->text, "0.5Y");
    ASSERT_TRUE(half->DaBiao.Get()->GetGameObject()->ActiveSelf());

    TapAndWait(tenths->DaBiao.Get());
    EXPECT_THAT(sdk_->videos, ::testing::ElementsAre("DailyTiXian")) << "only the experience video";
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::TiXianSuccessUI), nullptr);
    EXPECT_EQ(LedgerFen("tixianTotal"), 30);
    UIManager::instance()->Close(eUIType::TiXianSuccessUI);
    TapAndWait(half->DaBiao.Get());
    // The video before a withdrawal has the same name as the one for experience, so the count is
    // what tells them apart.
    EXPECT_THAT(sdk_->videos, ::testing::ElementsAre("DailyTiXian", "DailyTiXian"));
    // 30 fen from the first reward and 50 from the second.
    EXPECT_EQ(LedgerFen("tixianTotal"), 80);
    EXPECT_EQ(MoneyText(PlayerData::serverData()->tixianTotal), "0.80");
    EXPECT_EQ(CheckBalance(nullptr), 0) << "withdrawn straight from the reward, not the balance";
    app_->StepSeconds(0.6f);
    EXPECT_TRUE(tenths->WeiDaBiao.Get()->GetGameObject()->ActiveSelf()) << "the slot starts again";
}

TEST_F(CashLedger, AStarBoxOpenedWith212StarsAtCost200Leaves12AndShowsTheRulesPrize) {
    nlohmann::json rules = EasyRules(30, false);
    const std::string box = std::to_string(static_cast<int>(VideoType::StarBox));
    // Boxes pay into an account of their own, starMoney, which is why the test sums that ledger
    // and leaves the red packet balance aside.
    rules["grants"][box] = {{"account", "starMoney"}, {"amountFen", 5}, {"dailyCap", 20}};
    StartServer(rules);
    LogIn();
    // The cost comes from the shipped table and not from the rules written here. If it changes,
    // the test stops at this line and not at a puzzling star count.
    ASSERT_EQ(Configs::global().at(1).variable, 200) << "the shipped cost of a box";
    PlayerData::SetStarNum(212);
    auto* w = UIManager::instance()->Show<StarsUI>(eUIType::StarsUI);
    ASSERT_NE(w, nullptr);
    app_->StepFrames(1);
    EXPECT_EQ(w->starProgress.Get()->text, "212/200");
    TapAndWait(w->openButton.Get());
    // 212 less the 200 a box costs.
    EXPECT_EQ(PlayerData::StarNum(), 12);
    EXPECT_EQ(GainShown(), "0.05Y");
    EXPECT_EQ(w->starProgress.Get()->text, "12/200");
    EXPECT_EQ(w->goldAmout.Get()->text, "0.05");
    EXPECT_EQ(LedgerFen("starMoney"), 5);
    EXPECT_EQ(MoneyText(PlayerData::serverData()->starMoney), "0.05");
    toasts_seen_.clear();
    // A plain click, without waiting: 12 stars do not pay for a box, and the refusal has to come
    // within the tap itself.
    w->openButton.Get()->Click();
    EXPECT_THAT(toasts_seen_, ::testing::ElementsAre(HasSubstr("星星数量不足")));
    EXPECT_THAT(sdk_->videos, ::testing::ElementsAre("StarBox"));
}

// Giving up a packet still pays, but through the grant of its own type, 20 fen, and after an
// interstitial instead of a video.
TEST_F(CashLedger, GivingUpAWinsPacketWithChaPingRate100PaysItAfterTheInterstitial) {
    nlohmann::json rules = EasyRules(30, false);
    const std::string giveUp = std::to_string(static_cast<int>(VideoType::TongGuanChaPing));
    rules["grants"][giveUp] = {{"account", "redPacketMoney"}, {"amountFen", 20}, {"dailyCap", 50}};
    StartServer(rules);
    LogIn();  // With its first level won: one packet is owed.
    // Written straight into the client's record to settle how the packet window acts when closed.
    // The server is not told of either value.
    PlayerData::serverData()->ChaPingRate = 100;
    PlayerData::serverData()->firstGiveUpFree = false;
    UIRegistry::Unregister(eUIType::SettleNormalUI);  // The summary needs a battle; asking is enough.
    auto* packet = UIManager::instance()->Show<NormalRedPacketUI>(eUIType::NormalRedPacketUI);
    ASSERT_NE(packet, nullptr);
    app_->StepSeconds(0.5f);
    TapAndWait(packet->CloseButton.Get());
    EXPECT_EQ(sdk_->interstitials, 1);
    EXPECT_TRUE(sdk_->videos.empty()) << "giving up asks for no video";
    EXPECT_THAT(toasts_seen_, ::testing::Contains(HasSubstr("恭喜获得0.20元")));
    EXPECT_EQ(GainShown(), "0.20Y");
    EXPECT_EQ(CheckBalance(nullptr), 20);
}

}  // namespace
}  // namespace game
