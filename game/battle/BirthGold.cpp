// BirthGold: the rain routine, and the per-step lift that makes the coins bounce a little longer.
#include "game/battle/BirthGold.h"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Template.h"
#include "engine/ui/Text.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"

namespace game {
namespace {

// Drops coins one at a time and then keeps nudging their vertical speed. OnEnable starts Rain,
// which builds each coin from the birthid template, places it at random in the spawn box and
// stores its body in rigis. Update walks that list every frame, so it works on the coins made so
// far while the rain still runs. Rain holds only a weak reference and resolves it again on each
// pass, because the component can disappear during a wait.
eng::Routine Rain(eng::ObjRef<BirthGold> self) {
    BirthGold* g = self.Get();
    if (g == nullptr) {
        co_return;
    }
    auto tmpl = eng::LoadTemplate("items/" + std::to_string(g->birthid));
    if (!tmpl) {
        ENG_LOG_WARN("game", "BirthGold: {}", tmpl.error().message);
        co_return;
    }
    float running = 0;
    // Copied once, so the loop bound and the divisor of the counter stay equal even if the field
    // changes during a wait.
    const int count = g->count;
    for (int i = 0; i < count; ++i) {
        g = self.Get();
        if (g == nullptr) {
            co_return;
        }
        // Sounds on coins 1, 31, 61 and so on: one clip per thirty coins instead of one per coin.
        if (i % 30 == 1) {
            AudioManager::PlaySound(AudioNames::coindrop);
        }
        eng::GameObject* at = g->birthPos.Get();
        // Read again for each coin, so the rain follows a spawn point that moves. With no spawn
        // point it falls from this object at scale 1.
        const eng::Vec3 base = at != nullptr ? at->GetTransform()->Position() : g->GetTransform()->Position();
        const eng::Vec3 scale = at != nullptr ? at->GetTransform()->LocalScale() : eng::Vec3::One();
        const eng::Vec3 offset{eng::Random::Range(-g->size.x, g->size.x),
                               eng::Random::Range(-g->size.y, g->size.y),
                               eng::Random::Range(-g->size.z, g->size.z)};
        auto made = eng::Instantiate(**tmpl, g->GetTransform());
        if (made) {
            eng::GameObject* coin = *made;
            coin->GetTransform()->SetPosition(base + offset);
            coin->GetTransform()->SetEulerAngles({static_cast<float>(eng::Random::Range(-180, 180)),
                                                  static_cast<float>(eng::Random::Range(-180, 180)),
                                                  static_cast<float>(eng::Random::Range(-180, 180))});
            coin->GetTransform()->SetLocalScale(scale);
            // The coin template carries its body on the root already (its colliders sit on the
            // child "model"); a second body on the child would split the coin from its own shape.
            eng::Rigidbody* body = coin->GetComponent<eng::Rigidbody>();
            if (body == nullptr && coin->GetTransform()->ChildCount() > 0) {
                eng::GameObject* first = coin->GetTransform()->GetChild(0)->GetGameObject();
                body = first->GetComponent<eng::Rigidbody>();
                if (body == nullptr) {
                    body = first->AddComponent<eng::Rigidbody>();
                }
            }
            if (body != nullptr) {
                g->rigis.emplace_back(body);
            }
        }
        // The counter advances even when a coin could not be made. With dstNum 100 and count 8
        // each pass adds 12.5, and the text reads +12, +25, +37.
        running += static_cast<float>(g->dstNum) / static_cast<float>(count);
        // The last pass writes nothing here; the block after the loop shows dstNum itself, so
        // float rounding cannot leave the total one short.
        if (i + 1 < count) {
            if (eng::Text* t = g->numText.Get()) {
                t->text = fmt::format("+{}", static_cast<int>(running));
            }
        }
        // Waits after coins 0, 3, 6 and so on: the first coin falls alone, later ones in threes
        // within one frame.
        if (i % 3 == 0) {
            co_await eng::Wait::Seconds(g->delayTime);
        }
    }
    // Also reached with a count of 0, when the total appears at once without any coin.
    if (BirthGold* last = self.Get()) {
        if (eng::Text* t = last->numText.Get()) {
            t->text = fmt::format("+{}", last->dstNum);
        }
    }
}

}  // namespace

// Stops at the first unknown key or wrong type; fields already read keep their new values. A count
// of 5.0 is refused as not an integer, while delayTime takes either number form.
eng::Result<void> BirthGold::Load(const nlohmann::json& fields) {
    for (const auto& [key, value] : fields.items()) {
        if (key == "birthid" && value.is_number_integer()) {
            birthid = value.get<int>();
        } else if (key == "count" && value.is_number_integer()) {
            count = value.get<int>();
        } else if (key == "size" && value.is_array() && value.size() == 3) {
            size = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
        } else if (key == "delayTime" && value.is_number()) {
            delayTime = value.get<float>();
        } else if (key == "dstNum" && value.is_number_integer()) {
            dstNum = value.get<int>();
        } else {
            return eng::Error{fmt::format("BirthGold: unknown or malformed field '{}'", key)};
        }
    }
    return {};
}

void BirthGold::OnEnable() {
    StartRoutine(Rain(this));
}

void BirthGold::Update() {
    for (const auto& ref : rigis) {
        if (eng::Rigidbody* body = ref.Get()) {
            eng::Vec3 v = body->Velocity();
            // Applied per call, not per second, and in both directions: 5 becomes 5.1 and -5
            // becomes -5.1.
            v.y *= 1.02f;
            body->SetVelocity(v);
        }
    }
}

}  // namespace game
