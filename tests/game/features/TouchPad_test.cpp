// TouchPad: the angle rule of the camera's turn (a table), and a drag of the camera and of a model
// through the real input path: the camera's yaw stays within its limit with no roll, a model turns
// with its roll cleared, and the drag ends when the button is no longer held.
#include "game/features/TouchPad.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace game {
namespace {

struct AngleCase {
    const char* name;
    float angle, limit, held;
};
const AngleCase kAngleCases[] = {
    {"Yaw350CountsAsMinus10", 350, 20, -10},
    {"Yaw10StaysWithinTheLimit", 10, 20, 10},
    {"Yaw330IsHeldAtMinus20", 330, 20, -20},
    {"Yaw25IsHeldAt20", 25, 20, 20},
    {"Exactly300IsNotYetNegative", 300, 20, 20},
    {"Yaw301IsHeldAtMinus20", 301, 20, -20},
    {"ZeroStaysZero", 0, 20, 0},
};
class TouchPadAngle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(TouchPadAngle, WrapsAbove300AndClamps) {
    EXPECT_FLOAT_EQ(TouchPad::ClampAngle(GetParam().angle, GetParam().limit), GetParam().held);
}
INSTANTIATE_TEST_SUITE_P(Cases, TouchPadAngle, ::testing::ValuesIn(kAngleCases),
                         [](const auto& info) { return std::string(info.param.name); });

float Signed(float a) {
    return a > 180 ? a - 360 : a;
}

class TouchPadDrag : public ::testing::Test {
protected:
    void SetUp() override {
        eng::GameObject* cam = eng::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<eng::Camera>();
        camera_ = cam->GetTransform();
        camera_->SetLocalEulerAngles({0, 350, 0});
        pad_ = eng::GameObject::Create("pad")->AddComponent<TouchPad>();
    }
    eng::Headless app_;
    eng::Transform* camera_ = nullptr;
    TouchPad* pad_ = nullptr;
};

TEST_F(TouchPadDrag, TurnsTheCameraWithinItsLimitsWithoutRoll) {
    for (int i = 0; i < 50; ++i) {
        pad_->Turn({-400, 300});  // A long drag left and up.
    }
    const eng::Vec3 e = camera_->LocalEulerAngles();
    EXPECT_NEAR(std::fabs(Signed(e.y)), 20.0f, 0.01f) << "yaw held at the limit";
    EXPECT_LE(std::fabs(Signed(e.x)), 20.01f) << "pitch held at the limit";
    EXPECT_NEAR(Signed(e.z), 0.0f, 0.01f) << "no roll";
}

TEST_F(TouchPadDrag, TurnsAModelWithItsRollCleared) {
    pad_->rotateSelf = true;
    const eng::Quat before = pad_->GetTransform()->Rotation();
    pad_->Turn({120, 80});
    EXPECT_FALSE(pad_->GetTransform()->Rotation() == before);
    EXPECT_NEAR(Signed(pad_->GetTransform()->EulerAngles().z), 0.0f, 0.01f);
}

TEST_F(TouchPadDrag, EndsWhenTheButtonIsNoLongerHeld) {
    pad_->PointerDown();
    ASSERT_TRUE(pad_->isTouching);
    app_.StepFrames(1);  // No button held in this frame.
    EXPECT_FALSE(pad_->isTouching);
}

}  // namespace
}  // namespace game
