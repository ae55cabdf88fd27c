// Tests for ray casts: what a downward ray over a toy hits under each layer mask and trigger rule,
// RaycastAll's order, and that casts see hand moves made since the last step.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

// A table (top at y = 0), a two-part toy resting on it (its "body" part 1 high, its "head" part on
// top, up to y = 1.5), and a trigger cube on "Default" floating at y = 3..4, all under x = z = 0.
class PhysicsRaycastOverAToy : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeTable();
        toy = GameObject::Create("2308");
        toy->GetTransform()->SetPosition({0, 0.5f, 0});
        GameObject* body = GameObject::Create("body", toy->GetTransform());
        body->AddComponent<BoxCollider>(Vec3{}, Vec3{1, 1, 1});
        GameObject* head = GameObject::Create("head", toy->GetTransform());
        head->GetTransform()->SetLocalPosition({0, 0.75f, 0});
        head->AddComponent<BoxCollider>(Vec3{}, Vec3{0.5f, 0.5f, 0.5f});
        for (GameObject* obj : {toy, body, head}) {
            obj->SetLayer(Layer("SceneObj"));
        }
        toy->AddComponent<Rigidbody>();
        GameObject* trigger = GameObject::Create("zone");
        trigger->GetTransform()->SetPosition({0, 3.5f, 0});
        trigger->AddComponent<BoxCollider>()->SetIsTrigger(true);
        app.StepFrames(30);  // Let the toy settle on the table.
    }
    GameObject* toy = nullptr;
};

struct RayCase {
    const char* name;
    const char* layers;  // Space-separated layer names for the mask, or "all".
    QueryTriggers triggers;
    const char* hitObject;  // Empty: no hit.
    float distance;         // From y = 10 down.
};
// clang-format off
const RayCase kRayCases[] = {
    {"SceneObjMaskHitsTheToysTopPart",     "SceneObj",        QueryTriggers::Ignore,  "head",   8.5f},
    {"GroundMaskPassesThroughTheToy",      "Ground",          QueryTriggers::Ignore,  "ground", 10.0f},
    {"EveryLayerStillSkipsTheTrigger",     "all",             QueryTriggers::Ignore,  "head",   8.5f},
    {"TriggersCountWhenAsked",             "all",             QueryTriggers::Collide, "zone",   6.0f},
    {"TheTriggersLayerMustBeInTheMask",    "SceneObj Ground", QueryTriggers::Collide, "head",   8.5f},
    {"AMaskOfAnEmptyLayerHitsNothing",     "UI",              QueryTriggers::Collide, "",       0.0f},
};
// clang-format on

class PhysicsRaycastMasks : public PhysicsRaycastOverAToy, public ::testing::WithParamInterface<RayCase> {};

uint32_t MaskOf(const std::string& names) {
    if (names == "all") {
        return Physics::kAllLayers;
    }
    uint32_t mask = 0;
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find(' ', start);
        end = end == std::string::npos ? names.size() : end;
        mask |= Layers::Mask(names.substr(start, end - start));
        start = end + 1;
    }
    return mask;
}

TEST_P(PhysicsRaycastMasks, HitsTheExpectedCollider) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    const bool hitSomething =
        Physics::Raycast({0, 10, 0}, {0, -1, 0}, 255.0f, MaskOf(c.layers), hit, c.triggers);
    if (std::string(c.hitObject).empty()) {
        EXPECT_FALSE(hitSomething);
        return;
    }
    ASSERT_TRUE(hitSomething);
    ASSERT_NE(hit.gameObject.Get(), nullptr);
    EXPECT_EQ(hit.gameObject->Name(), c.hitObject);
    EXPECT_NEAR(hit.distance, c.distance, 0.02f);
    EXPECT_NEAR(hit.point.y, 10.0f - c.distance, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}
INSTANTIATE_TEST_SUITE_P(Masks, PhysicsRaycastMasks, ::testing::ValuesIn(kRayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsRaycastOverAToy, NamesThePartItHitAndTheToysBody) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.4f, 10, 0.4f}, {0, -1, 0}, 255.0f, Layers::Mask("SceneObj"), hit));
    EXPECT_EQ(hit.gameObject->Name(), "body");  // Outside the head: the lower part.
    EXPECT_EQ(hit.rigidbody.Get(), toy->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.collider->GetGameObject(), hit.gameObject.Get());
}

TEST_F(PhysicsRaycastOverAToy, RaycastAllListsEveryColliderNearestFirst) {
    std::vector<RaycastHit> hits =
        Physics::RaycastAll({0, 10, 0}, {0, -2, 0}, 255.0f, Physics::kAllLayers, QueryTriggers::Collide);
    std::vector<std::string> names;
    for (const RaycastHit& hit : hits) {
        names.push_back(hit.gameObject->Name());
    }
    EXPECT_THAT(names, ::testing::ElementsAre("zone", "head", "body", "ground"));
}

TEST_F(PhysicsRaycastOverAToy, SeesAToyMovedByHandBeforeTheNextStep) {
    toy->GetTransform()->SetPosition({3, 0.5f, 0});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 255.0f, Layers::Mask("SceneObj"), hit));
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 255.0f, Layers::Mask("SceneObj"), hit));
    EXPECT_EQ(hit.rigidbody.Get(), toy->GetComponent<Rigidbody>());
}

TEST_F(PhysicsRaycastOverAToy, StopsHittingAToyOnceItIsDestroyed) {
    Object::Destroy(toy);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 255.0f, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.gameObject->Name(), "ground");
}

}  // namespace
}  // namespace eng::physics_test
