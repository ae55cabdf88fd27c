// BattleWindow: the headless level of BattleFixture drawn by the GL renderer into the hidden
// phone screen, so a test can take frames of a real level as the player sees them and save them
// under <build>/artifacts/ for a person to look at. Skips where no GL window opens.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/game/battle/support/BattleFixture.h"
#include "tests/support/PhoneScreen.h"

namespace game::battle_test {

class BattleWindow : public BattleFixture {
protected:
    // Opens the window and then the level; call from the test's SetUp.
    void OpenInWindow(int stage, int restoreCount = 5) {
        screen_ = eng::test::OpenPhoneScreen();
        if (screen_.failed == eng::test::PhoneScreen::Step::Window) {
            GTEST_SKIP() << screen_.error;
        }
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
        Open(stage, restoreCount);
    }
    void TearDown() override {
        BattleFixture::TearDown();
        screen_ = {};
    }
    eng::CapturedImage Frame() { return screen_.Frame(); }
    static void Save(const eng::CapturedImage& img, const std::string& name) {
        eng::test::SaveArtifact(img, name);
    }

    eng::test::PhoneScreen screen_;
};

}  // namespace game::battle_test
