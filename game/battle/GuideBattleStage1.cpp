// GuideBattleStage1: the tutorial's layout on the "stage1" marks, the six guided toys and the
// guide that follows them.
#include "game/battle/GuideBattleStage1.h"

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Quat.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/UIManager.h"

namespace game {

using eng::GameObject;
using eng::Transform;
using eng::Vec3;

namespace {

constexpr int kGuidedKinds = 2;          // The first two kinds are guided: six toys.
constexpr int kMaskedWhileMoreThan = 3;  // The mask and explanation show while more are left.
constexpr float kLift = 0.5f;            // Toys start this far above their mark.
const eng::Vec2 kFingerOffset{70, 70};   // For a 960 x 1920 screen (GuideUI scales it).

}  // namespace

std::vector<eng::ObjRef<Transform>> GuideBattleStage1::LayoutMarks(const Transform* stage1) {
    std::vector<Transform*> marks;
    // Every node below "stage1", not only its children: an artist may group the marks.
    std::vector<const Transform*> open{stage1};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        for (int i = t->ChildCount() - 1; i >= 0; --i) {
            marks.push_back(t->GetChild(i));
            open.push_back(t->GetChild(i));
        }
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Transform* a, const Transform* b) {
        const std::string& na = a->GetGameObject()->Name();
        const std::string& nb = b->GetGameObject()->Name();
        return na != nb ? na < nb : a->Position().z < b->Position().z;
    });
    return {marks.begin(), marks.end()};
}

eng::Routine GuideBattleStage1::CreateObjs() {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    BattleReplay::BeginBattle(PlayerData::Stage());
    if (GameObject* old = pile.birthroot.Get()) {
        eng::Object::Destroy(old);
    }
    pile.birthroot = GameObject::Create("birthroot");
    const GameObject* battle = BattleRoot();
    const Transform* stage1 = battle != nullptr ? battle->GetTransform()->Find("stage1") : nullptr;
    birthpos = stage1 != nullptr ? LayoutMarks(stage1) : std::vector<eng::ObjRef<Transform>>{};
    guideObjs.clear();

    // The stage's templates all at once: no spawn animation waits on them here.
    std::vector<std::shared_ptr<const eng::Template>> birthObjs;
    for (const auto& [id, row] : Configs::toies()) {
        if (IsStageToy(row)) {
            if (auto tmpl = LoadToyTemplate(id)) {
                birthObjs.push_back(std::move(tmpl));
            }
        }
    }
    pile.birthObjNums = std::min(static_cast<int>(birthObjs.size()), stageCfg.toyNumber);
    mShuffleByKeys(birthObjs);  // No special toys moved forward: the order stays purely random.
    const size_t needed = static_cast<size_t>(pile.birthObjNums * PlayerData::composeNum);
    if (birthpos.size() < needed) {
        ENG_LOG_WARN("game",
                     "GuideBattleStage1: the scene's \"stage1\" holds {} marks for {} toys; the rest drop at "
                     "the spawn point",
                     birthpos.size(), needed);
    }
    const float scale = static_cast<float>(stageCfg.scale) / 100.0f;
    std::vector<ToyRef> toys;
    for (int k = 0; k < pile.birthObjNums; ++k) {
        for (int i = 0; i < PlayerData::composeNum; ++i) {
            GameObject* toy = GetBirthObj(birthObjs, k, scale);
            if (toy == nullptr) {
                continue;
            }
            ++pile.ledger.spawned;
            const size_t mark = static_cast<size_t>(k * PlayerData::composeNum + i);
            if (const Transform* at = mark < birthpos.size() ? birthpos[mark].Get() : nullptr) {
                toy->GetTransform()->SetPosition(at->Position() + Vec3{0, kLift, 0});
                toy->GetTransform()->SetRotation(eng::Quat::Identity());
            }
            toys.emplace_back(toy);
            if (k < kGuidedKinds) {
                guideObjs.emplace_back(toy);
            }
        }
    }
    pile.allObjs = std::move(toys);
    GlobalData::InBattle = true;
    co_await eng::Wait::NextFrame();

    if (auto* guide = UIManager::instance()->Show<GuideUI>(eUIType::GuideUI)) {
        guideUI = guide;
        guide->GetGameObject()->SetActive(true);
        const std::weak_ptr<BattleBase> weak = self;
        // A tap through the hole collects the toy as a tap on the table would.
        guide->clickAction = [weak] {
            auto battle = std::dynamic_pointer_cast<GuideBattleStage1>(weak.lock());
            GameObject* target = battle != nullptr ? battle->guideObj.Get() : nullptr;
            if (target == nullptr || !GlobalData::InBattle) {
                return;
            }
            AudioManager::PlaySound(AudioNames::clickToy);
            battle->SetObjectStat(target, true);
        };
        SetGuide();
        Run(_FollowGuideTarget());
    }
    co_await eng::Wait::Seconds(1);
    // Warm-up: every toy template once more, so the first merges and skills find them loaded.
    for (const auto& [id, row] : Configs::toies()) {
        const std::string path = "items/" + std::to_string(id);
        if (eng::Resources::Exists(path)) {
            (void)eng::LoadTemplate(path);  // A failure was already reported above; this only warms.
        }
    }
}

bool GuideBattleStage1::LeftThePile(const GameObject* toy) const {
    if (toy == nullptr || toy->IsDestroying() || IsInList(slots.restoreObjs, toy)) {
        return true;
    }
    // A skill takes toys out of allObjs as it starts pulling them away.
    return !pile.allObjs || !IsInList(*pile.allObjs, toy);
}

void GuideBattleStage1::SetGuide() {
    GuideUI* guide = guideUI.Get();
    if (guide == nullptr) {
        return;
    }
    std::erase_if(guideObjs, [this](const ToyRef& toy) { return LeftThePile(toy.Get()); });
    if (guideObjs.empty()) {
        CloseGuide();
        return;
    }
    const int n = static_cast<int>(guideObjs.size());
    GameObject* next = guideObjs.front().Get();
    guide->SetData(next->GetTransform(), n <= kMaskedWhileMoreThan, kFingerOffset, true,
                   n > kMaskedWhileMoreThan ? GuideType::finger : GuideType::none);
    guideObj = next;
    guideObjs.erase(guideObjs.begin());
}

void GuideBattleStage1::SetObjectStat(GameObject* obj, bool inSlot) {
    BattleBase::SetObjectStat(obj, inSlot);
    if (!inSlot || obj == nullptr || !guideObj || guideObj.Get() != obj) {
        return;
    }
    if (guideObjs.empty()) {
        CloseGuide();
    } else {
        SetGuide();
    }
}

void GuideBattleStage1::CloseGuide() {
    if (GuideUI* guide = guideUI.Get()) {
        guide->Close();
    }
    guideUI.Reset();
    guideObj.Reset();
}

void GuideBattleStage1::ClearGuide() {
    CloseGuide();
    guideObjs.clear();
}

eng::Routine GuideBattleStage1::_FollowGuideTarget() {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    while (guideUI) {
        if (LeftThePile(guideObj.Get())) {
            SetGuide();
        }
        co_await eng::Wait::NextFrame();
    }
}

}  // namespace game
