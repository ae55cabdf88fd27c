// The toy-unlock window: which toy stands on which marker (a table on the shipped toys), and a
// real win that brings a new kind: the toys appear inside the window's 3-D view on their markers,
// spin, stay out of the battle's layers, and a tap closes the window into the level summary.
#include "game/battlefront/UnlockToy.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/Layers.h"
#include "game/battlefront/SettleNormalUI.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

using ::testing::ElementsAreArray;

struct MarkerCase {
    const char* name;
    std::vector<int> groups;
    int markers;
    std::vector<int> places;  // Toy id per marker, 0: empty.
};
// Shipped toys: group 1 is 1001-1004 with the skill toy 2007, group 2 is 1005-1008 with 2002,
// group 3 is 1009-1012 with 2003 and 2004; group 99 holds only skill toys (2305-2308).
// clang-format off
const MarkerCase kMarkerCases[] = {
    {"OneKindLeavesTheSecondSkillPlaceEmpty", {2}, 6, {1005, 1006, 1007, 1008, 2002, 0}},
    {"AKindAndASkillGroupFillTheFirstMarkersAndTheLastTwo", {2, 99}, 8,
     {1005, 1006, 1007, 1008, 0, 0, 2002, 2305}},
    {"ThreeKindsAndASkillGroupLeaveTheRestEmpty", {1, 2, 3, 99}, 16,
     {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 0, 0, 2002, 2003}},
    {"MoreToysThanMarkersShowTheFirstByIdInAnyGroupOrder", {3, 1}, 6, {1001, 1002, 1003, 1004, 2003, 2004}},
    {"ASkillOnlyGroupLeavesTheToyPlacesEmpty", {99}, 6, {0, 0, 0, 0, 2305, 2306}},
    {"NoGroupsNoToys", {}, 6, {0, 0, 0, 0, 0, 0}},
};
// clang-format on

class UnlockMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(UnlockMarkers, PlaceToysByIdWithSkillToysLast) {
    EXPECT_THAT(UnlockToy::ToysForMarkers(GetParam().groups, GetParam().markers),
                ElementsAreArray(GetParam().places));
}
INSTANTIATE_TEST_SUITE_P(Cases, UnlockMarkers, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ToyUnlock : public BattleFixture {
protected:
    static UnlockToy* Window() {
        return dynamic_cast<UnlockToy*>(UIManager::instance()->GetShowInstance(eUIType::UnlockToy));
    }
    void WinLevel2() {
        ASSERT_NO_FATAL_FAILURE(Open(2));
        for (const std::string& kind : Kinds()) {
            PickKind(kind, 3);
            app_.StepFrames(20);
        }
        ASSERT_TRUE(B().Win());
        ASSERT_TRUE(app_.StepUntil([] { return Window() != nullptr; }, 400)) << "level 3 brings group 2";
    }
};

TEST_F(ToyUnlock, ANewKindSpinsOnItsMarkersInsideTheViewAndATapOpensTheSummary) {
    ASSERT_NO_FATAL_FAILURE(WinLevel2());
    UnlockToy* ui = Window();
    app_.StepSeconds(0.5f);  // The toys come 100 ms after SetData; the pop-in ends.
    EXPECT_FALSE(Shown(eUIType::SettleNormalUI)) << "the summary waits for the new toys to be seen";
    ASSERT_EQ(ui->births.size(), 6u);
    for (const auto& marker : ui->births) {
        EXPECT_FALSE(marker->GetComponent<eng::Image>()->Enabled()) << "markers only mark places";
    }
    ASSERT_TRUE(ui->rt);
    EXPECT_EQ(ui->rt->width, 1024);
    EXPECT_EQ(ui->rt->depthBits, 24);
    EXPECT_EQ(ui->camera->targetTexture, ui->rt);
    EXPECT_EQ(ui->renderImg->texture, ui->rt);

    // Each toy, seen by the window's camera and shown by the raw image, stands on its marker.
    const std::vector<int> expected = {1005, 1006, 1007, 1008, 2002};
    ASSERT_EQ(ui->toys.size(), expected.size());
    eng::Vec2 view[4];
    ui->renderImg->GetComponent<eng::RectTransform>()->GetWorldCorners(view);
    std::vector<float> yaws;
    for (size_t i = 0; i < expected.size(); ++i) {
        eng::Transform* toy = ui->toys[i].Get();
        ASSERT_NE(toy, nullptr);
        EXPECT_EQ(toy->Name(), std::to_string(expected[i]));
        EXPECT_EQ(toy->GetGameObject()->Layer(), Layers::UI());
        EXPECT_EQ(toy->GetChild(0)->GetGameObject()->Layer(), Layers::UI()) << "its children too";
        const eng::Vec3 vp = ui->camera->WorldToViewportPoint(toy->Position());
        EXPECT_NEAR(vp.z, UnlockToy::kToyDistance, 0.01f);
        const eng::Vec2 onScreen{view[0].x + vp.x * (view[2].x - view[0].x),
                                 view[0].y + vp.y * (view[2].y - view[0].y)};
        eng::Vec2 marker[4];
        ui->births[i]->GetWorldCorners(marker);
        EXPECT_GT(onScreen.x, marker[0].x) << expected[i];
        EXPECT_LT(onScreen.x, marker[2].x) << expected[i];
        EXPECT_GT(onScreen.y, marker[0].y) << expected[i];
        EXPECT_LT(onScreen.y, marker[2].y) << expected[i];
        EXPECT_GT(onScreen.x, view[0].x);
        EXPECT_LT(onScreen.x, view[2].x);
        EXPECT_NEAR(toy->LocalScale().x,
                    1.5f * static_cast<float>(Configs::toies().at(expected[i]).scale) / 100, 1e-4f);
        yaws.push_back(toy->EulerAngles().y);
    }
    app_.StepSeconds(0.3f);
    for (size_t i = 0; i < yaws.size(); ++i) {
        const float turned = std::fmod(ui->toys[i]->EulerAngles().y - yaws[i] + 720.0f, 360.0f);
        EXPECT_NEAR(turned, 30.0f, 3.0f) << "100 degrees a second about its own vertical axis";
    }

    app_.Tap({eng::Screen::Width() / 2.0f, eng::Screen::Height() / 2.0f});
    ASSERT_TRUE(app_.StepUntil([] { return Window() == nullptr; }, 120)) << "a tap anywhere closes it";
    EXPECT_TRUE(app_.StepUntil([this] { return Shown(eUIType::SettleNormalUI); }, 120));
}

TEST_F(ToyUnlock, ATapBeforeTheToysAppearStillReachesTheSummary) {
    ASSERT_NO_FATAL_FAILURE(WinLevel2());
    Window()->Close();
    ASSERT_TRUE(app_.StepUntil([] { return Window() == nullptr; }, 120));
    EXPECT_TRUE(app_.StepUntil([this] { return Shown(eUIType::SettleNormalUI); }, 120));
}

}  // namespace
}  // namespace game::battle_test
