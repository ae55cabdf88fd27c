// BattleWindow: the headless level of BattleFixture drawn by the GL renderer into the hidden
// phone screen, so a test can take frames of a real level, and of the windows over it, as the
// player sees them and save them under <build>/artifacts/ for a person to look at. The level's
// requests fail at once (a scheme nobody serves), so no shot waits on, or talks to, a server.
//
// A screen that does not open fails the test rather than skipping it: every machine the tests run
// on draws (CI under Xvfb, a desktop, a bare container on SDL's off-screen driver and Mesa), so no
// window means a broken GL set-up, and a skipped shot would count as passed in the test summary.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "tests/game/battle/support/BattleFixture.h"
#include "tests/render/support/Pixels.h"
#include "tests/support/PhoneScreen.h"

namespace game::battle_test {

class BattleWindow : public BattleFixture {
protected:
    void SetUp() override {
        eng::Settings::Set("serverBaseUrl", "test://brightlake/");
        screen_ = eng::test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
    }
    // The screen and then the level; a derived SetUp that opens its level at once calls this.
    void OpenInWindow(int stage, int restoreCount = 5, eUIType screen = eUIType::BattleUI) {
        ASSERT_NO_FATAL_FAILURE(BattleWindow::SetUp());
        ASSERT_NO_FATAL_FAILURE(Open(stage, restoreCount, screen));
    }
    void TearDown() override {
        eng::HttpClient::Get().Reset();
        BattleFixture::TearDown();  // The settings too.
        screen_ = {};
    }

    eng::CapturedImage Frame() { return screen_.Frame(); }
    eng::CapturedImage Shoot(const std::string& name) { return screen_.Shoot(name); }
    static void Save(const eng::CapturedImage& img, const std::string& name) {
        eng::test::SaveArtifact(img, name);
    }
    // The window of that type that is open now, or null.
    template <typename T>
    static T* Window(eUIType type) {
        return dynamic_cast<T*>(UIManager::instance()->GetShowInstance(type));
    }
    // A white panel window: the panel's white and its brown body text, counted in the frame.
    static void ExpectPanel(const eng::CapturedImage& img, const UIBase* window) {
        eng::Transform* panel = window->GetTransform()->Find("panel");
        ASSERT_NE(panel, nullptr);
        const eng::test::Region p = eng::test::RegionOf(panel);
        EXPECT_GT(eng::test::CountNear(img, eng::Color::White(), 6, p), eng::test::Area(p) / 5)
            << "white panel";
        EXPECT_GT(eng::test::CountNear(img, eng::test::Hex("#5A3A1A"), 40, p), 200)
            << "body text on the panel";
    }

    eng::test::PhoneScreen screen_;
};

}  // namespace game::battle_test
