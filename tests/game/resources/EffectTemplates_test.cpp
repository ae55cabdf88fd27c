// Tests for the shipped effect templates: the slot lock, which a touch must resolve to the lock
// itself even squashed flat as the battle screen places it, and the skill objects of the pulling
// skills, each with a trigger on the object the battle animates, its two chain anchors, and the
// clip "skill/<skill>" that carries it over the table.
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/core/Layers.h"
#include "engine/resources/Resources.h"
#include "tests/game/resources/support/ShippedResources.h"

namespace game::resources_test {
namespace {

using ::testing::HasSubstr;

using TheLockTemplate = ShippedResources;

TEST_F(TheLockTemplate, IsPickedAsTheLockWhenPlacedOnASlot) {
    eng::GameObject* restore = eng::GameObject::Create("restore");
    eng::GameObject* lock = Make("effect/lock", restore->GetTransform());
    ASSERT_NE(lock, nullptr);
    // Where and how the battle screen puts the lock on slot 5.
    const eng::Vec3 at{1.0f, 0.65f, -4.25f};
    lock->GetTransform()->SetPosition(at);
    lock->GetTransform()->SetEulerAngles({-45, -180, 0});
    lock->GetTransform()->SetLocalScale({0.88f, 1, 0});

    std::vector<eng::RaycastHit> hits =
        eng::Physics::RaycastAll({at.x, 20, at.z}, {0, -1, 0}, 255, eng::Layers::Mask("SceneObj"));
    ASSERT_FALSE(hits.empty()) << "a touch on the lock must hit it";
    eng::GameObject* hitObj = hits.front().gameObject.Get();
    ASSERT_NE(hitObj, nullptr);
    // The screen takes the collider's parent unless that is "birthroot", and asks for "lock".
    ASSERT_NE(hitObj, lock) << "the collider sits on a child";
    eng::GameObject* picked = hitObj->GetTransform()->Parent()->GetGameObject();
    EXPECT_EQ(picked, lock);
    EXPECT_THAT(picked->Name(), HasSubstr("lock"));
}

struct SkillArt {
    int toyId;
    int skill;  // The clip that moves it.
};

// The pulling skills' objects: every toy whose skill is magnet (7), rocket (8), train (9) or
// whirlwind (14), and the random skill (15), whose toy keeps its art when it turns into a whirlwind.
std::vector<SkillArt> PullingSkillArt() {
    std::vector<SkillArt> art;
    for (const auto& [id, row] : Configs::toies()) {
        if (row.effect == 7 || row.effect == 8 || row.effect == 9 || row.effect == 14) {
            art.push_back({id, row.effect});
        } else if (row.effect == 15) {
            art.push_back({id, 14});
        }
    }
    return art;
}

class ASkillObject : public ShippedResources, public ::testing::WithParamInterface<SkillArt> {
protected:
    // The battle's "first collider, searching the object and its descendants".
    static eng::BoxCollider* FirstCollider(eng::Transform* t) {
        if (auto* c = t->GetGameObject()->GetComponent<eng::BoxCollider>()) {
            return c;
        }
        for (int i = 0; i < t->ChildCount(); ++i) {
            if (eng::BoxCollider* c = FirstCollider(t->GetChild(i))) {
                return c;
            }
        }
        return nullptr;
    }
};

TEST_P(ASkillObject, CarriesATriggerAndTwoAnchorsThatItsClipMovesOverTheTable) {
    eng::GameObject* skillRoot = eng::GameObject::Create("skillRoot");  // At the table's height.
    eng::GameObject* effect = Make("skill/" + std::to_string(GetParam().toyId), skillRoot->GetTransform());
    ASSERT_NE(effect, nullptr);
    eng::BoxCollider* collider = FirstCollider(effect->GetTransform());
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->IsTrigger()) << "it finds toys without shoving the pile";
    eng::Transform* node = collider->GetTransform();
    EXPECT_NE(node, effect->GetTransform()) << "the clip moves a child, so the battle's offset stays";
    for (const char* anchor : {"1", "2"}) {
        EXPECT_NE(node->Find(anchor), nullptr) << "anchor " << anchor;
    }

    const std::string clipPath = "skill/" + std::to_string(GetParam().skill);
    eng::Result<std::string> text = eng::Resources::LoadText(clipPath);
    ASSERT_TRUE(text) << text.error().message;
    eng::Result<eng::AnimationClip> clip = eng::AnimationClip::FromJson(nlohmann::json::parse(*text));
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_GT(clip->lengthSec, 1.0f);
    auto* own = node->GetGameObject()->GetComponent<eng::Animation>();
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->ClipLength(clip->name), clip->lengthSec) << "the template holds its clip";

    // Played as the battle plays it, the trigger reaches into the pile (toys lie from the table top
    // up to about 1.5) for most of the clip's length.
    auto* anim = node->GetGameObject()->AddComponent<eng::Animation>();
    anim->AddClip(*clip);
    int inPile = 0;
    constexpr int kSamples = 20;
    for (int i = 0; i <= kSamples; ++i) {
        anim->Sample(clip->name, clip->lengthSec * static_cast<float>(i) / kSamples);
        Bounds b;
        b.AddBox(*node, collider->Center(), collider->Size());
        const bool overTable = b.max.x > -3.3f && b.min.x < 3.3f && b.max.z > -4 && b.min.z < 4;
        inPile += (overTable && b.min.y < 0.5f && b.max.y > 0.5f) ? 1 : 0;
    }
    EXPECT_GE(inPile, kSamples / 2) << "samples in the pile, of " << kSamples + 1;
}

INSTANTIATE_TEST_SUITE_P(PullingSkills, ASkillObject, ::testing::ValuesIn(PullingSkillArt()),
                         [](const auto& info) { return std::to_string(info.param.toyId); });

TEST(PullingSkillArtOfTheTable, CoversMagnetRocketTrainAndWhirlwind) {
    std::set<int> skills;
    for (const SkillArt& a : PullingSkillArt()) {
        skills.insert(a.skill);
    }
    EXPECT_EQ(skills, (std::set<int>{7, 8, 9, 14}));
}

}  // namespace
}  // namespace game::resources_test
