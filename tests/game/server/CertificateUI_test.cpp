// The real-name check window as the player meets it, against the real local server: its template
// (labelled fields, hidden red-packet hint, the number masked once typed), a wrong check digit
// refused on the spot with nothing sent, a valid number certified (the window closes and the
// loading window is told to go on), and a server refusal that keeps the window open.
#include "game/server/CertificateUI.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/TextInput.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/UIManager.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CertificateWindow : public test::ServerLinkFixture {
protected:
    void SetUp() override {
        ServerLinkFixture::SetUp();
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterServerWindows();
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
        flown_ = EventCenter::FlyRedPacket.Subscribe([this] { events_.push_back("FlyRedPacket"); });
        started_ = EventCenter::StartLoadScene.Subscribe([this] { events_.push_back("StartLoadScene"); });
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
    }
    static void TearDownTestSuite() { test::LocalGameServer::Stop(); }

    // A new player on the real server, as the loading window leaves them before the check.
    void LogInNewPlayer(const std::string& code) {
        UseLocalServer();
        bool done = false;
        HttpAdapter::instance().WxLogin(
            code, [&done](const std::string&) { done = true; }, {}, 3);
        ASSERT_TRUE(StepUntil([&] { return done; }));
        PlayerData::SetUnicode(PlayerData::serverData()->_id);
        sent_.clear();
    }
    CertificateUI* Open() {
        auto* window = UIManager::instance()->Show<CertificateUI>(eUIType::CertificateUI);
        app_->StepSeconds(0.5f);  // The pop-in.
        return window;
    }
    void Type(CertificateUI* w, const std::string& name, const std::string& number) {
        w->Inputname.Get()->SetText(name);
        w->inputidNo.Get()->SetText(number);
        app_->StepFrames(1);
    }

    eng::LogCapture log_;
    eng::Connection toasts_, flown_, started_;
    std::vector<std::string> toasts_seen_, events_, sent_;
};

TEST_F(CertificateWindow, OpensWithItsFieldsAndWithoutTheRedPacketHint) {
    LogInNewPlayer("dev:" + std::string(32, '1'));
    CertificateUI* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Inputname);
    ASSERT_TRUE(w->inputidNo);
    ASSERT_TRUE(w->SubmitButton);
    ASSERT_TRUE(w->maskedNo);
    EXPECT_FALSE(w->notice.Get()->ActiveSelf()) << "redOpen is cleared on every record";
    EXPECT_FALSE(w->redPacketGo.Get()->ActiveSelf());
    EXPECT_EQ(w->inputidNo.Get()->characterLimit, 18);
}

TEST_F(CertificateWindow, ATypedNumberShowsMaskedOnceTheFieldIsLeft) {
    LogInNewPlayer("dev:" + std::string(32, '2'));
    CertificateUI* w = Open();
    Type(w, "李四", "11010519900307005x");
    EXPECT_TRUE(w->maskedNo.Get()->GetGameObject()->ActiveSelf());
    EXPECT_EQ(w->maskedNo.Get()->text, "110*************5x");
    EXPECT_FALSE(w->inputidNo.Get()->textComponent.Get()->GetGameObject()->ActiveSelf());
}

TEST_F(CertificateWindow, AWrongCheckDigitIsRefusedWithAToastAndNothingSent) {
    LogInNewPlayer("dev:" + std::string(32, '3'));
    CertificateUI* w = Open();
    Type(w, "李四", "110105199003070052");
    w->SubmitButton.Get()->Click();
    app_->StepFrames(3);
    EXPECT_THAT(toasts_seen_, ElementsAre("身份证号码无效"));
    EXPECT_THAT(sent_, IsEmpty());
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::CertificateUI), w);
}

TEST_F(CertificateWindow, AValidNumberIsCertifiedAndTheLoadingWindowGoesOn) {
    LogInNewPlayer("dev:" + std::string(32, '4'));
    CertificateUI* w = Open();
    Type(w, "李 四", "110105199003070041");
    w->SubmitButton.Get()->Click();
    w->SubmitButton.Get()->Click();  // A second tap while the check runs sends nothing more.
    ASSERT_TRUE(StepUntil([&] { return !events_.empty(); }));
    app_->StepSeconds(0.5f);
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_THAT(events_, ElementsAre("FlyRedPacket", "StartLoadScene"));
    EXPECT_THAT(toasts_seen_, ElementsAre("认证成功！"));
    EXPECT_TRUE(PlayerData::serverData()->certificated);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::CertificateUI), nullptr);
    for (const std::string& line : log_.Lines()) {
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("110105199003070041"))) << line;
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("李"))) << line;
    }
}

TEST_F(CertificateWindow, ARefusedCheckKeepsTheWindowOpenForAnotherTry) {
    LogInNewPlayer("dev:" + std::string(32, '5'));
    CertificateUI* w = Open();
    Type(w, "李", "320102198802294565");  // A one-character name: the server says no.
    w->SubmitButton.Get()->Click();
    ASSERT_TRUE(StepUntil([&] { return !toasts_seen_.empty(); }));
    EXPECT_THAT(toasts_seen_, ElementsAre("认证失败！"));
    EXPECT_THAT(events_, IsEmpty());
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::CertificateUI), w);
    EXPECT_FALSE(w->IsChecking());
}

// After either refusal the number field has the keyboard again: the player fixes the number
// without tapping the field, and sees the caret and the focused outline where the typing goes.
struct Refusal {
    const char* name;
    const char* number;
    const char* toast;
    const char* fixedNumber;  // After one Backspace and the typed "1".
};
const Refusal kRefusals[] = {
    {"李四", "110105199003070052", "身份证号码无效", "110105199003070051"},
    {"李", "320102198802294565", "认证失败！", "320102198802294561"},
};

class CertificateWindowRefusal : public CertificateWindow, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CertificateWindowRefusal, LeavesTheTypingInTheNumberField) {
    const Refusal& r = GetParam();
    LogInNewPlayer("dev:" + std::string(32, '6'));
    CertificateUI* w = Open();
    eng::InputField* number = w->inputidNo.Get();
    auto centre = [](eng::Component* c) {
        return c->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter();
    };
    w->Inputname.Get()->SetText(r.name);
    app_->Tap(centre(number));
    ASSERT_TRUE(number->IsFocused());
    eng::TextInput::QueueText(r.number);
    app_->StepFrames(1);
    ASSERT_EQ(number->GetText(), r.number);

    app_->Tap(centre(w->SubmitButton.Get()));
    ASSERT_TRUE(StepUntil([&] { return !toasts_seen_.empty(); }));
    EXPECT_THAT(toasts_seen_, ElementsAre(r.toast));
    EXPECT_TRUE(number->IsFocused()) << "the number field has the keyboard again";
    EXPECT_TRUE(eng::TextInput::IsActive());
    app_->PressKey(eng::KeyCode::Backspace);
    eng::TextInput::QueueText("1");
    app_->StepFrames(1);
    EXPECT_EQ(number->GetText(), r.fixedNumber) << "the typing lands in the number, not nowhere";
    EXPECT_EQ(w->Inputname.Get()->GetText(), r.name);
    ASSERT_NE(number->Caret(), nullptr);
    EXPECT_TRUE(number->Caret()->ActiveInHierarchy()) << "the caret shows right after typing";
}

INSTANTIATE_TEST_SUITE_P(Refusals, CertificateWindowRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("OnTheSpot") : std::string("ByTheServer");
                         });

}  // namespace
}  // namespace game
