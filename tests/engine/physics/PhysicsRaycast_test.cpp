// Tests for ray casts: what a downward ray over a toy hits under each layer mask and trigger rule,
// RaycastAll's order, that casts see hand moves made since the last step, and that a batch of
// parallel rays finds what each ray finds alone.
#include <cmath>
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

// Several boxes on one part, as on most toys: once the body is gone each box is a collider of its
// own, and a hand move of the toy must carry all of them, not only the first one synced.
TEST_F(PhysicsRaycastOverAToy, EveryBoxOfAPartFollowsAHandMoveOnceItsBodyIsGone) {
    GameObject* slotToy = GameObject::Create("slotToy");
    slotToy->GetTransform()->SetPosition({2, 0.25f, -2});
    GameObject* model = GameObject::Create("model", slotToy->GetTransform());
    const std::vector<float> xs{-0.3f, 0, 0.3f};
    for (float x : xs) {
        model->AddComponent<BoxCollider>(Vec3{x, 0, 0}, Vec3{0.3f, 0.5f, 0.5f});
    }
    Object::Destroy(slotToy->AddComponent<Rigidbody>());
    app.StepFrames(2);

    slotToy->GetTransform()->SetPosition({2, 2, 2});
    for (float x : xs) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({2 + x, 10, -2}, {0, -1, 0}, 255.0f, Physics::kAllLayers, hit)) << x;
        EXPECT_EQ(hit.gameObject->Name(), "ground") << "a box left behind at x " << x;
        ASSERT_TRUE(Physics::Raycast({2 + x, 10, 2}, {0, -1, 0}, 255.0f, Physics::kAllLayers, hit)) << x;
        EXPECT_EQ(hit.gameObject->Name(), "model") << "a box missing from x " << x;
    }
}

// A heap of toys (one box or two, turned every way) settled on the table, a trigger above it, and
// one toy moved by hand since the last step.
class PhysicsRaycastOverAHeap : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        MakeTable();
        for (int frame = 0; frame < 20; ++frame) {
            for (int k = 0; k < 3; ++k) {
                toys.push_back(SpawnToy({0, 4, 0}, frame * 3 + k));
            }
            app.StepFrames(1);
        }
        app.StepFrames(120);
        GameObject* zone = GameObject::Create("zone");
        zone->GetTransform()->SetPosition({1, 6, 1});
        zone->AddComponent<BoxCollider>(Vec3{}, Vec3{2, 1, 2})->SetIsTrigger(true);
        toys.front()->GetTransform()->SetPosition({-3, 3, -3});
    }
    std::vector<GameObject*> toys;
};

struct ParallelCase {
    const char* name;
    Vec3 direction;
    const char* layers;
};

// How far a point lies outside a box collider, world units (0 on or in it).
float OutsideBox(const Collider* collider, Vec3 p) {
    const auto* box = dynamic_cast<const BoxCollider*>(collider);
    if (box == nullptr) {
        return 1e9f;
    }
    const Transform* t = box->GetTransform();
    const Vec3 local = t->InverseTransformPoint(p) - box->Center();
    const Vec3 scale = t->LossyScale();
    const Vec3 size = box->Size();
    const Vec3 out{std::max(0.0f, std::abs(local.x) - std::abs(size.x) / 2) * std::abs(scale.x),
                   std::max(0.0f, std::abs(local.y) - std::abs(size.y) / 2) * std::abs(scale.y),
                   std::max(0.0f, std::abs(local.z) - std::abs(size.z) / 2) * std::abs(scale.z)};
    return out.Length();
}

// Parallel rays cast as one batch find what each finds alone, where Raycast is sure of it. Its
// convex cast takes a ray passing within about a hundredth of a box for a hit (early, on a ray
// grazing a face), and a long ray now and then meets a box beyond the table; the batch takes each
// box exactly. So the batch's hit is on a face of the box it names, never beyond a point of a box
// the single ray found, and the two differ only on the few rays grazing an edge.
TEST_F(PhysicsRaycastOverAHeap, ParallelRaysFindWhatEachRayFindsAlone) {
    constexpr float kCastTolerance = 0.02f;  // Of the distance, where both name the same box.
    const ParallelCase cases[] = {
        {"straight down onto toys and table", {0, -1, 0}, "SceneObj Ground"},
        {"straight down, toys only", {0, -2, 0}, "SceneObj"},
        {"slanted, every layer", {0.3f, -1, 0.2f}, "all"},
        {"a mask of an empty layer", {0, -1, 0}, "UI"},
    };
    for (const ParallelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t mask = MaskOf(c.layers);
        const Vec3 unit = c.direction.Normalized();
        std::vector<Vec3> origins;
        for (int i = 0; i < 48; ++i) {
            for (int j = 0; j < 48; ++j) {
                origins.push_back(Vec3{-4.5f + 0.19f * i, 10, -4.5f + 0.19f * j} - unit * 2.0f);
            }
        }
        std::vector<RaycastHit> batch;
        Physics::RaycastParallel(origins, c.direction, 255.0f, mask, batch);
        ASSERT_EQ(batch.size(), origins.size());
        int hits = 0, differ = 0, wrong = 0;
        for (size_t i = 0; i < origins.size(); ++i) {
            const RaycastHit& b = batch[i];
            RaycastHit alone;
            const bool hit = Physics::Raycast(origins[i], c.direction, 255.0f, mask, alone);
            hits += hit ? 1 : 0;
            std::string fault;
            if (b.collider && (OutsideBox(b.collider.Get(), b.point) > 1e-3f ||
                               std::abs(b.normal.Length() - 1) > 1e-4f || Vec3::Dot(b.normal, unit) >= 0 ||
                               (b.point - (origins[i] + unit * b.distance)).Length() > 1e-3f)) {
                fault = "the batch's hit is not on the face of its box it names";
            } else if (hit && OutsideBox(alone.collider.Get(), alone.point) < 1e-4f &&
                       (!b.collider || b.distance > alone.distance + 1e-3f)) {
                // The single ray's point is in a box, so the ray entered one at or before it.
                fault = "the batch missed a box nearer than a point in a box";
            }
            differ += (hit != static_cast<bool>(b.collider)) ||
                              (hit && (b.collider != alone.collider.Get() ||
                                       std::abs(b.distance - alone.distance) > kCastTolerance))
                          ? 1
                          : 0;
            if (!fault.empty() && wrong++ < 5) {
                ADD_FAILURE() << "ray " << i << ": " << fault << "; alone "
                              << (hit ? alone.gameObject->Name() + " at " + std::to_string(alone.distance)
                                      : "none")
                              << ", in the batch "
                              << (b.gameObject ? b.gameObject->Name() + " at " + std::to_string(b.distance)
                                               : "none");
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LT(differ, static_cast<int>(origins.size()) / 20) << "rays grazing an edge only";
        if (mask != Layers::Mask("UI")) {
            EXPECT_GT(hits, static_cast<int>(origins.size()) / 3);
        }
    }
}

}  // namespace
}  // namespace eng::physics_test
