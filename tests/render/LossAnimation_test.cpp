// The loss animation of a level lost on full slots, drawn by the GL renderer: the slot row, its
// locks and its toys lift and grow where the row is, drawing the eye to the cause of the loss,
// rather than jumping to the middle of the table. A frame at about 0.7 s (the row grown, not yet
// snapped back) goes to <build>/artifacts/loss-row-lifted.png for a person to look at.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/battle/BattleBase.h"
#include "tests/render/support/BattleWindow.h"

namespace game::battle_test {
namespace {

class TheLossAnimation : public BattleWindow {
protected:
    void SetUp() override { OpenInWindow(5); }
};

TEST_F(TheLossAnimation, LiftsAndGrowsTheSlotRowWhereItIs) {
    eng::GameObject* battle = eng::GameObject::Find("battle");
    ASSERT_NE(battle, nullptr);
    eng::Transform* restore = battle->GetTransform()->Find(kRestorePath);
    ASSERT_NE(restore, nullptr);
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    const eng::Vec3 rest = restore->Position();
    // Five toys of four kinds fill the five open slots: the level is lost.
    const auto kinds = Kinds();
    ASSERT_GE(kinds.size(), 4u);
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    PickKind(kinds[3]);
    ASSERT_FALSE(GlobalData::InBattle) << "five toys of incomplete groups fill the slots";
    std::vector<float> slotX;
    for (size_t i = 0; i < 5; ++i) {
        slotX.push_back(cam->WorldToScreenPoint(B().slots.SlotPosition(i)).x);
    }
    const float rowY = cam->WorldToScreenPoint(B().slots.SlotPosition(0)).y;

    ASSERT_TRUE(app_.StepUntil([&] { return restore->Position().y > rest.y + 0.01f; }, 120))
        << "the row starts to lift";
    app_.StepSeconds(0.7f);
    const eng::CapturedImage frame = Frame();
    Save(frame, "loss-row-lifted.png");

    EXPECT_NEAR(restore->Position().x, rest.x, 0.05f) << "the row stays over the tray";
    EXPECT_NEAR(restore->Position().z, rest.z, 0.05f) << "the row stays over the tray";
    EXPECT_GT(restore->Position().y, rest.y + 1.0f) << "the row lifts towards the camera";
    EXPECT_GT(restore->LocalScale().x, 1.1f) << "the row grows";
    const std::vector<BattleBase::ToyRef>& held = B().slots.heldAside;
    ASSERT_EQ(held.size(), 5u);
    const float middle = (slotX.front() + slotX.back()) / 2;
    float previous = -1e9f;
    for (size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(held[i]);
        const eng::Vec3 at = cam->WorldToScreenPoint(held[i]->GetTransform()->Position());
        EXPECT_NEAR(at.y, rowY, 90.0f) << "the toy stays in the tray's band of the screen";
        EXPECT_GT(at.x, previous) << "the toys keep their order along the row";
        EXPECT_GE(at.x, 0.0f);
        EXPECT_LE(at.x, static_cast<float>(frame.width));
        // Grown about the row's middle: each toy moves away from it, never across it.
        EXPECT_GE((at.x - middle) * (slotX[i] - middle), 0.0f);
        EXPECT_GE(std::abs(at.x - middle) + 2.0f, std::abs(slotX[i] - middle));
        previous = at.x;
    }
}

}  // namespace
}  // namespace game::battle_test
