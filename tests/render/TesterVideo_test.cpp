// The tester's stand-in video on the battle screen, drawn by the GL renderer: buying a slot with
// the setting on opens the overlay over the level (saved as <build>/artifacts/tester-video.png);
// waiting it out reports the video watched and the slot opens, closing it early reports it closed
// and the lock stays. With the setting off (every other test) the video completes at once.
#include "game/platform/TesterVideo.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/render/support/BattleWindow.h"

namespace game::battle_test {
namespace {

struct VideoEnd {
    const char* name;
    bool waitOut;
    int openSlots;  // After the video, from five.
};
const VideoEnd kEnds[] = {{"WaitedOutOpensTheSlot", true, 6}, {"ClosedEarlyKeepsTheLock", false, 5}};

class ATesterVideo : public BattleWindow, public ::testing::WithParamInterface<VideoEnd> {
protected:
    void SetUp() override {
        eng::Settings::Set("testerVideos", "on");
        OpenInWindow(5);
    }
    void TearDown() override {
        eng::Settings::Set("testerVideos", "off");
        BattleWindow::TearDown();
    }
};

TEST_P(ATesterVideo, ReportsWhatThePlayerDidWithIt) {
    const VideoEnd& end = GetParam();
    ASSERT_EQ(PlayerData::RestoreCount(), 5);
    ui_->ClickLock();  // What picking a lock does.
    app_.StepFrames(2);
    eng::GameObject* overlay = eng::GameObject::Find("TesterVideo");
    ASSERT_NE(overlay, nullptr) << "the stand-in video shows";
    EXPECT_EQ(PlayerData::RestoreCount(), 5) << "nothing is paid before the video ends";
    eng::Transform* countdown = overlay->GetTransform()->Find("countdown");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->GetGameObject()->GetComponent<eng::Text>()->text, "5 秒后获得奖励");
    if (end.waitOut) {
        app_.StepSeconds(1.2f);
        Save(Frame(), "tester-video.png");
        app_.StepSeconds(TesterVideo::kSeconds - 1.2f + 0.2f);
    } else {
        eng::Transform* close = overlay->GetTransform()->Find("closeBtn");
        ASSERT_NE(close, nullptr);
        app_.Tap(close->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
        app_.StepFrames(1);
    }
    EXPECT_EQ(eng::GameObject::Find("TesterVideo"), nullptr) << "the overlay is gone";
    EXPECT_EQ(PlayerData::RestoreCount(), end.openSlots);
}

INSTANTIATE_TEST_SUITE_P(Ends, ATesterVideo, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::battle_test
