// The red-packet manager against the real local server: a grant by video raises the balance by
// the rules' amount (the record the server answers is the balance shown) and the gain window
// shows the difference; a video that is refused or not watched runs the failure and sends
// nothing; a reply the server refuses (no record) runs the failure, closes the loading mask and
// logs the reply masked; a withdrawal the server refuses changes nothing; the win's first packet
// is paid without a video, and a second press says "已领取".
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/FlowMoneyHelper.h"
#include "game/cash/GainMoneyUI.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/cash/RedPacketUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoadingMaskUI.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Videos end as the test says: watched at once, or refused.
class VideoSdk final : public SDKCoreBase {
public:
    bool watch = true;
    std::vector<std::string> videos;
    std::string PlatformName() const override { return "test"; }
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        videos.push_back(type);
        if (close) {
            close(watch);
        }
    }
};

class CashGrants : public test::ServerLinkFixture {
protected:
    void SetUp() override {
        ServerLinkFixture::SetUp();
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        UIRegistry::Register<LoadingMaskUI>(eUIType::LoadingMaskUI);
        // The summary needs a battle; here it is enough to see the packet ask for it.
        UIRegistry::Unregister(eUIType::SettleNormalUI);
        auto sdk = std::make_unique<VideoSdk>();
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
    }
    void TearDown() override {
        NotBuiltYet::SetObserver({});
        ServerLinkFixture::TearDown();
    }
    static void TearDownTestSuite() { test::LocalGameServer::Stop(); }

    void LogInNewPlayer(char digit) {
        UseLocalServer();
        bool done = false;
        HttpAdapter::instance().WxLogin(
            "dev:" + std::string(32, digit), [&done](const std::string&) { done = true; }, {}, 3);
        ASSERT_TRUE(StepUntil([&] { return done; }));
        ASSERT_TRUE(PlayerData::serverData().has_value());
        PlayerData::SetUnicode(PlayerData::serverData()->_id);
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
    }
    // The amount (yuan) the running server's rules pay for a video purpose.
    static float RulesAmount(VideoType type) {
        std::ifstream in(test::LocalGameServer::DataDir() + "/rules.json");
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json rules = nlohmann::json::parse(text.str(), nullptr, false);
        const std::string key = std::to_string(static_cast<int>(type));
        if (rules.is_discarded() || !rules["grants"].contains(key)) {
            ADD_FAILURE() << "no grant rule " << key;
            return -1;
        }
        return static_cast<float>(rules["grants"][key]["amountFen"].get<int64_t>()) / 100.0f;
    }
    static float Balance() { return PlayerData::serverData()->redPacketMoney; }
    static UIBase* Open(eUIType type) { return UIManager::instance()->GetShowInstance(type); }

    struct Outcome {
        int callbacks = 0, failures = 0;
    };
    Outcome Grant(VideoType type, bool notice, bool video) {
        Outcome out;
        bool done = false;
        RedPackageManager::Instance()->AddMoneyByAds(
            type, [&] { ++out.callbacks, done = true; }, [&] { ++out.failures, done = true; }, notice, video);
        EXPECT_TRUE(StepUntil([&] { return done; }));
        app_->StepFrames(2);
        return out;
    }

    VideoSdk* sdk_ = nullptr;
    eng::LogCapture log_;
    eng::Connection toasts_;
    std::vector<std::string> toasts_seen_, sent_, seams_;
};

TEST_F(CashGrants, AGrantByVideoRaisesTheBalanceByTheRulesAmountAndShowsTheDifference) {
    LogInNewPlayer('a');
    const float before = Balance();
    const float amount = RulesAmount(VideoType::BattleHB);
    ASSERT_GT(amount, 0);
    Outcome out = Grant(VideoType::BattleHB, true, true);
    EXPECT_EQ(out.callbacks, 1);
    EXPECT_EQ(out.failures, 0);
    EXPECT_THAT(sdk_->videos, ::testing::ElementsAre("BattleHB"));
    EXPECT_EQ(MoneyText(Balance() - before), MoneyText(amount));
    auto* gain = dynamic_cast<GainMoneyUI*>(Open(eUIType::GainMoneyUI));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->money.Get()->text, MoneyText(amount) + "Y");
}

TEST_F(CashGrants, ARefusedVideoRunsTheFailureAndSendsNothing) {
    LogInNewPlayer('b');
    sdk_->watch = false;
    const float before = Balance();
    Outcome out = Grant(VideoType::BattleHB, true, true);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.callbacks, 0);
    EXPECT_THAT(sent_, IsEmpty());
    EXPECT_EQ(Balance(), before);
}

TEST_F(CashGrants, AReplyThatIsNoRecordRunsTheFailureClosesTheMaskAndIsLoggedMasked) {
    LogInNewPlayer('c');
    ASSERT_EQ(Grant(VideoType::BattleHB, false, true).callbacks, 1);
    const float before = Balance();
    // A second video at once: the server's pacing refuses it with an error, not a record.
    UIManager::instance()->Show(eUIType::LoadingMaskUI);
    Outcome out = Grant(VideoType::BattleHB, false, true);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.callbacks, 0);
    EXPECT_EQ(Balance(), before);
    app_->StepSeconds(0.5f);
    EXPECT_EQ(Open(eUIType::LoadingMaskUI), nullptr) << "the mask must not stay up";
    bool logged = false;
    for (const std::string& line : log_.Lines()) {
        logged = logged || line.find("数据异常 ") != std::string::npos;
        EXPECT_THAT(line, ::testing::Not(HasSubstr(PlayerData::serverData()->_id))) << line;
    }
    EXPECT_TRUE(logged);
}

TEST_F(CashGrants, AWithdrawalTheServerRefusesRunsTheFailureAndChangesNothing) {
    LogInNewPlayer('d');
    const float before = Balance();
    bool succ = false, fail = false;
    RedPackageManager::Instance()->TiXianMoney(
        VideoType::ChuangGuanTiXian, [&] { succ = true; }, [&] { fail = true; });
    ASSERT_TRUE(StepUntil([&] { return succ || fail; }));
    app_->StepSeconds(0.5f);
    EXPECT_TRUE(fail);
    EXPECT_FALSE(succ);
    EXPECT_EQ(Balance(), before);
    EXPECT_EQ(Open(eUIType::TiXianSuccessUI), nullptr);
    EXPECT_EQ(Open(eUIType::LoadingMaskUI), nullptr);
}

TEST_F(CashGrants, TheWinsFirstPacketIsPaidWithoutAVideoAndASecondPressSaysAlreadyFetched) {
    LogInNewPlayer('e');
    ASSERT_TRUE(PlayerData::serverData()->firstRedFree) << "the default rules make the first packet free";
    PlayerData::serverData()->redOpen = true;
    const float before = Balance();
    auto* packet = UIManager::instance()->Show<NormalRedPacketUI>(eUIType::NormalRedPacketUI);
    ASSERT_NE(packet, nullptr);
    app_->StepSeconds(0.5f);
    packet->OpenButton.Get()->Click();
    packet->OnOpen();  // A second press while the first is answered.
    ASSERT_TRUE(StepUntil([&] { return Open(eUIType::GainMoneyUI) != nullptr; }));
    app_->StepSeconds(0.5f);
    EXPECT_THAT(sdk_->videos, IsEmpty());
    EXPECT_THAT(toasts_seen_, Contains(HasSubstr("已领取")));
    const float gain = Balance() - before;
    EXPECT_EQ(MoneyText(gain), MoneyText(RulesAmount(VideoType::TongGuanHB)));
    auto* gainUi = dynamic_cast<GainMoneyUI*>(Open(eUIType::GainMoneyUI));
    ASSERT_NE(gainUi, nullptr);
    EXPECT_EQ(gainUi->money.Get()->text, MoneyText(gain) + "Y");
    EXPECT_EQ(Open(eUIType::NormalRedPacketUI), nullptr) << "the packet closes once paid";
    gainUi->CloseButton.Get()->Click();
    app_->StepFrames(2);
    EXPECT_THAT(seams_, Contains("UIManager::Show(SettleNormalUI)")) << "the gain leads to the summary";
}

}  // namespace
}  // namespace game
