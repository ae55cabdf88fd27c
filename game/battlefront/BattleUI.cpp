// BattleUI: building the battle when the screen is shown, the per-frame step, and the counters.
#include "game/battlefront/BattleUI.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/NormalBattle.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/startup/GlobalData.h"

namespace game {

using eng::GameObject;
using eng::Transform;
using eng::Vec3;

namespace {

constexpr float kPulseEaseBack = 6;  // Per second: a pulsed counter is back to size in about 0.5 s.

template <typename T>
T* Child(const Transform* root, const char* path) {
    Transform* t = root->Find(path);
    return t != nullptr ? t->GetGameObject()->GetComponent<T>() : nullptr;
}

void EaseBack(const eng::ObjRef<Transform>& counter, float dt) {
    if (Transform* t = counter.Get()) {
        const Vec3 s = t->LocalScale();
        if (s.x > 1.0001f) {
            const float f = std::min(1.0f, kPulseEaseBack * dt);
            t->SetLocalScale(s + (Vec3::One() - s) * f);
        }
    }
}

}  // namespace

std::shared_ptr<BattleBase> BattleUI::GetBattleData() {
    const int s = PlayerData::GetRealStage();
    const auto it = Configs::stage().find(s);
    if (it != Configs::stage().end() && it->second.stageType == 1) {
        return std::make_shared<GoldBattle>(s);
    }
    return std::make_shared<NormalBattle>(s);
}

Vec3 BattleUI::CanvasPosition(const Transform* t) {
    if (t == nullptr) {
        return {};
    }
    if (auto* rt = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
        const eng::UiRect r = rt->CanvasRect();
        return {r.x + r.width / 2, r.y + r.height / 2, 0};
    }
    return t->Position();
}

void BattleUI::Awake() {
    UIBase::Awake();
    const Transform* root = GetTransform();
    composeCountTxt = Child<eng::Text>(root, "top/star/composeCountTxt");
    timeTxt = Child<eng::Text>(root, "top/clock/timeTxt");
    starRoot = root->Find("top/star");
    goldRoot = root->Find("top/gold");
    redRoot = root->Find("top/red");
    goldTxt = Child<eng::Text>(root, "top/gold/goldTxt");
    combText = Child<eng::Text>(root, "top/combo/combText");
    skillRoot = root->Find("skillRoot");
    center = root->Find("center");
    freezeImg = Child<eng::Image>(root, "freezeImg");
    stage = Child<eng::Text>(root, "top/stage");
    if (GameObject* battle = GameObject::Find("battle")) {
        battleRoot = battle->GetTransform();
    }
    if (eng::Camera* camera = eng::Camera::Main()) {
        camera->SetBlurEnabled(false);
        const float r =
            std::clamp(static_cast<float>(eng::Screen::Height()) / static_cast<float>(eng::Screen::Width()),
                       1.7786666f, 2.0f);
        camera->orthographicSize = 7 + (r - 1.7786666f) / (2 - 1.7786666f) * 0.3f;
    }
    AudioManager::PlayBgm(AudioNames::battleBgm);
    EventCenter::UpdateBattleUI.Set([this](bool shake) { UpdateUI(shake); });
}

void BattleUI::OnEnable() {
    if (eng::Text* t = timeTxt.Get()) {
        t->color = eng::Color::White();
    }
    if (eng::Text* t = stage.Get(); t != nullptr && !PlayerData::IsEndless()) {
        t->text = fmt::format("{}G", PlayerData::Stage());
    }
    if (eng::Image* img = freezeImg.Get()) {
        img->color.a = 0;
    }
    GlobalData::InBattle = false;
    if (battleData) {
        battleData->Clear();
    }
    battleData = GetBattleData();
    Transform* battle = battleRoot.Get();
    Transform* start = battle != nullptr ? battle->Find("start") : nullptr;
    Transform* end = battle != nullptr ? battle->Find("end") : nullptr;
    if (start != nullptr && end != nullptr) {
        battleData->restoreStartPos = start->Position();
        battleData->restoreOffPos =
            (end->Position() - start->Position()) / static_cast<float>(PlayerData::storeMaxNum - 1);
    } else {
        ENG_LOG_WARN("game",
                     "BattleUI: the scene has no battle/start and battle/end; the slots sit at the origin");
    }
    GlobalData::battleInfo = battleData;
    if (Transform* birth = battle != nullptr ? battle->Find("birth") : nullptr) {
        battleData->birthObj = birth->GetGameObject();
    }
    Transform* combo = combText ? combText->GetTransform()->Parent() : nullptr;
    BattleHelper::Init(this, CanvasPosition(starRoot.Get()),
                       CanvasPosition(timeTxt ? timeTxt->GetTransform() : nullptr),
                       CanvasPosition(goldRoot.Get()), CanvasPosition(combo), CanvasPosition(redRoot.Get()));
    UpdateUI(false);
    StartRoutine(battleData->CreateObjs());
}

void BattleUI::OnDisable() {
    if (battleData) {
        battleData->Clear();
    }
    // Going away with the screen (scene change, shutdown): the effects go with it. Detached
    // now, they would outlive the scene as orphans.
    if (GetGameObject()->IsDestroying()) {
        return;
    }
    if (Transform* root = skillRoot.Get()) {
        while (root->ChildCount() > 0) {
            root->GetChild(0)->SetParent(nullptr, true);
        }
    }
}

void BattleUI::OnDestroy() {
    EventCenter::UpdateBattleUI.Clear();
    if (BattleHelper::battleUI.Get() == this) {
        BattleHelper::battleUI.Reset();
    }
    UIBase::OnDestroy();
}

void BattleUI::Update() {
    if (GlobalData::isPaused || !battleData) {
        return;
    }
    battleData->StepFrame(selectObj.Get());
    RefreshHud();
}

void BattleUI::UpdateUI(bool /*shake*/) {
    if (eng::Text* t = composeCountTxt.Get(); t != nullptr && battleData) {
        t->text = std::to_string(battleData->composeCount() + battleData->extrComposeCount);
    }
}

void BattleUI::RefreshHud() {
    const float dt = eng::Time::DeltaTime();
    if (eng::Text* t = timeTxt.Get()) {
        t->text = battleData->GetTimeStr();
        if (battleData->time <= 30) {
            t->color = eng::Color{1.0f, 0.231f, 0.188f, 1};  // #FF3B30, the warning red.
        }
    }
    if (eng::Text* t = goldTxt.Get()) {
        t->text = std::to_string(battleData->Gold());
    }
    if (eng::Text* t = combText.Get()) {
        t->text = battleData->comboCount > 0 ? fmt::format("x{}", battleData->comboCount) : "";
    }
    if (eng::Image* img = freezeImg.Get()) {
        img->color.a = std::min(1.0f, battleData->freezeProgress() * 5);
    }
    EaseBack(starRoot, dt);
    EaseBack(goldRoot, dt);
}

}  // namespace game
