// Screenshot of the window manager's shared windows through the GL renderer in an offscreen
// window: a confirm dialog opened through UIManager over a sky background, with a floating message
// rising above it and three item gains. The PNGs go to <build>/artifacts/confirm.png (the dialog
// alone) and confirm_message.png for a person to look at; the checks make sure the panel, its buttons, the
// message pill and its text are really drawn. Also the share window (share_record.png), opened
// through a platform that can share.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/platform/ShareRecordUI.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/EventCenter.h"
#include "game/shell/MessageUI.h"
#include "game/shell/TipsUI.h"
#include "game/shell/UIManager.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

class ShellWindowsScreenshot : public test::ShellWindow {
protected:
    // A camera and a scene canvas with the sky below the windows, as the loading or main screen.
    static void SkyScene() {
        AddMainCamera("#4A9BF0");
        eng::Canvas* scene = eng::GameObject::Create("SceneCanvas")->AddComponent<eng::Canvas>();
        auto* skyRt =
            eng::GameObject::Create("sky", scene->GetTransform())->AddComponent<eng::RectTransform>();
        skyRt->Stretch();
        auto* sky = skyRt->GetGameObject()->AddComponent<eng::Image>();
        sky->color = Hex("#7FD3FF");
        sky->gradient = true;
        sky->gradientBottom = Hex("#4A9BF0");
    }
};

TEST_F(ShellWindowsScreenshot, AConfirmDialogWithAFloatingMessageAndItemGains) {
    SkyScene();

    UIManager* ui = UIManager::instance();
    auto* dialog = ui->Show<ConfirmUI>(eUIType::ConfirmUI);
    ASSERT_NE(dialog, nullptr);
    app_.StepSeconds(0.6f);  // "PopUpIn" has settled.
    screen_.Shoot("confirm.png");
    UIManager::ShowMessage("网络连接失败，请稍后再试");
    EventCenter::GainItem.Invoke(3001, 2);
    EventCenter::GainItem.Invoke(3004, 1);
    EventCenter::GainItem.Invoke(3005, 3);
    app_.StepSeconds(0.35f);

    const eng::CapturedImage img = screen_.Shoot("confirm_message.png");

    eng::GameObject* panel = dialog->GetTransform()->Find("panel")->GetGameObject();
    Region p = RegionOf(panel);
    EXPECT_GT(CountNear(img, eng::Color::White(), 4, p), (p.x1 - p.x0) * (p.y1 - p.y0) / 3) << "white panel";
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, RegionOf(dialog->content->GetGameObject())), 300)
        << "the dialog's text";
    EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 40, RegionOf(dialog->continueBtn->GetGameObject())), 5000)
        << "yellow confirm button";
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 40, RegionOf(dialog->closeBtn->GetGameObject())), 5000)
        << "green cancel button";

    MessageUI* messages = ui->messageRoot->GetGameObject()->GetComponentInChildren<MessageUI>(true);
    ASSERT_TRUE(messages->MsgGo->ActiveInHierarchy());
    Region m = RegionOf(messages->MsgContent->GetGameObject());
    EXPECT_GT(CountNear(img, eng::Color::White(), 30, m), 300) << "the message's white text";
}

TEST_F(ShellWindowsScreenshot, TheRulesDialogAndTheCountdown) {
    SkyScene();
    UIManager* ui = UIManager::instance();
    auto* tips = ui->Show<TipsUI>(eUIType::TipsUI);
    ASSERT_NE(tips, nullptr);
    tips->SetData(eTipsType::MiaoSha);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("tips.png");
    Region page = RegionOf(tips->zhengdianmiaosha.Get());
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, page), 1500) << "the rules text";

    tips->Close();
    app_.StepSeconds(0.3f);
    ASSERT_NE(ui->Show(eUIType::CountingDownUI), nullptr);
    app_.StepSeconds(0.35f);
    img = screen_.Shoot("countdown.png");
    EXPECT_GT(CountNear(img, Hex("#FF8A1F"), 50, {200, 500, 550, 1000}), 2000) << "the orange 3";
}

// The platform of a build that can share (the shipped one cannot), for the share window.
class SharingAdapter final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "test"; }
    bool SupportShare() const override { return true; }
};

TEST_F(ShellWindowsScreenshot, TheShareWindowOffersTheStagesGold) {
    SkyScene();
    eng::Resources::RegisterText("Configs/base", "########\nstage\nid-theme-gold\n1&1&200\n6&1&1000\n");
    Configs::Update();
    PlayerData::serverData() = protocol::RedPacketServerData{};
    PlayerData::serverData()->stage = 6;
    PlayerData::SetCoin(2580);
    SDKManager::ResetProcessState(std::make_unique<SharingAdapter>());
    UIManager::ShowShareRecordUI();
    auto* share = dynamic_cast<ShareRecordUI*>(
        UIManager::instance()->GetShowInstance(eUIType::DouYinShareRecordScreen));
    ASSERT_NE(share, nullptr);
    app_.StepSeconds(0.6f);
    const eng::CapturedImage img = screen_.Shoot("share_record.png");
    SDKManager::ResetProcessState();
    eng::Resources::UnregisterText("Configs/base");
    Configs::Update();
    ASSERT_GT(img.width, 0);

    EXPECT_EQ(share->gold->text, "+1000");
    Region p = RegionOf(share->GetTransform()->Find("panel")->GetGameObject());
    EXPECT_GT(CountNear(img, eng::Color::White(), 4, p), (p.x1 - p.x0) * (p.y1 - p.y0) / 4) << "white panel";
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 40, RegionOf(share->share->GetGameObject())), 5000)
        << "green share button";
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 30, RegionOf(share->gold->GetGameObject())), 300) << "gold text";
    EXPECT_GT(CountNear(img, Hex("#FF6B6B"), 40, RegionOf(share->close->GetGameObject())), 400)
        << "red close";
    Region picture = RegionOf(share->GetTransform()->Find("panel/icon/picture")->GetGameObject());
    EXPECT_GT(CountNear(img, Hex("#FF8A1F"), 40, picture), 200) << "the play mark of the recording";
    EXPECT_GT(CountNear(img, Hex("#3FAE2A"), 60, picture), 200) << "the share badge";
}

}  // namespace
}  // namespace game
