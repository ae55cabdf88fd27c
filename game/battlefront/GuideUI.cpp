// GuideUI: the mask's own material, the finger and hole that follow the target every frame, the
// explanation panel by type, and the tap rule.
#include "game/battlefront/GuideUI.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/startup/LoadingController.h"

namespace game {

using eng::Transform;
using eng::Vec2;
using eng::Vec3;

namespace {

constexpr float kBobUnits = 10;      // Canvas units the finger moves along its pointing line.
constexpr float kBobPerSec = 2.4f;   // Taps per second the finger mimes.
constexpr float kPanelEdgeGap = 36;  // Canvas units between the explanation and the screen's edge.

// The laid-out origin of a node's parent in canvas units (the finger is placed inside it).
Vec2 ParentOrigin(const Transform* t) {
    const Transform* parent = t->Parent();
    const auto* rect =
        parent != nullptr ? parent->GetGameObject()->GetComponent<eng::RectTransform>() : nullptr;
    if (rect == nullptr) {
        return {};
    }
    const eng::UiRect r = rect->CanvasRect();
    return {r.x, r.y};
}

}  // namespace

const char* GuideTypeName(GuideType type) {
    switch (type) {
        case GuideType::none:
            return "none";
        case GuideType::finger:
            return "finger";
        case GuideType::qiandao:
            return "qiandao";
        case GuideType::wind:
            return "wind";
        case GuideType::shop:
            return "shop";
        case GuideType::quest:
            return "quest";
        case GuideType::toy:
            return "toy";
        case GuideType::endless:
            return "endless";
    }
    return "";
}

void GuideUI::Awake() {
    UIBase::Awake();
    guideDesc = {{GuideType::none, "准备引导"},    {GuideType::finger, "手指引导"},
                 {GuideType::qiandao, "引导签到"}, {GuideType::wind, "引导飓风"},
                 {GuideType::shop, "引导商店"},    {GuideType::quest, "引导任务"},
                 {GuideType::toy, "引导玩具屋"},   {GuideType::endless, "引导无尽"}};
    // A guide can be the first thing a new player sees (the tutorial level straight from loading).
    if (LoadingController* controller = LoadingController::instance()) {
        controller->DestroyLoadingUI();
    }
    Transform* root = GetTransform();
    if (Transform* t = mFindChildRecursive(root, "maskBg")) {
        maskBg = t->GetGameObject();
    }
    if (Transform* t = mFindChildRecursive(root, "signFinger")) {
        signFinger = t->GetGameObject();
    }
    mesRoot = mFindChildRecursive(root, "mesRoot");
    // The hole follows this guide's target only: the mask draws through its own copy of the
    // template's material, so two guides (or a later one) never share a hole.
    if (eng::GameObject* mask = maskBg.Get()) {
        if (auto* image = mask->GetComponent<eng::Image>()) {
            image->GetMaterial();
            mat = image->SharedMaterial();
            if (mat->Shader() != eng::kUiMaskShader) {
                ENG_LOG_WARN("game", "GuideUI: the mask's material is '{}', not '{}'; it has no hole",
                             mat->Shader(), eng::kUiMaskShader);
            }
        }
    }
    if (!maskBg || !signFinger || !mesRoot) {
        ENG_LOG_WARN("game", "GuideUI: the template lacks maskBg, signFinger or mesRoot");
    }
}

GuideUI* GuideUI::SetData(Transform* t, bool removeBg, Vec2 offset, bool threeD, GuideType guideType) {
    guideObj = t;
    if (eng::GameObject* mask = maskBg.Get()) {
        mask->SetActive(!removeBg);
    }
    fingeroffset = {offset.x * static_cast<float>(eng::Screen::Width()) / kDesignWidth,
                    offset.y * static_cast<float>(eng::Screen::Height()) / kDesignHeight};
    if (Transform* panel = mesRoot.Get()) {
        const bool shown = guideType != GuideType::none;
        panel->GetGameObject()->SetActive(shown);
        if (shown) {
            const std::string name = GuideTypeName(guideType);
            for (int i = 0; i < panel->ChildCount(); ++i) {
                eng::GameObject* child = panel->GetChild(i)->GetGameObject();
                child->SetActive(child->Name() == name || child->Name() == "bg");
            }
        }
    }
    is3d = threeD;
    bobSec_ = 0;
    PlacePanel();
    Follow();
    return this;
}

void GuideUI::PlacePanel() {
    Transform* panel = mesRoot.Get();
    auto* rect = panel != nullptr ? panel->GetGameObject()->GetComponent<eng::RectTransform>() : nullptr;
    if (rect == nullptr || !guideObj) {
        return;
    }
    // The explanation takes the half of the screen away from the target, so it never covers the
    // target or the finger beside it; its speech tail points towards the target's half.
    const bool targetHigh = TargetScreenPoint().y > static_cast<float>(eng::Screen::Height()) / 2;
    const float edge = targetHigh ? 0.0f : 1.0f;
    rect->anchorMin = {0.5f, edge};
    rect->anchorMax = {0.5f, edge};
    rect->anchoredPosition = {0, (targetHigh ? 1 : -1) * (kPanelEdgeGap + rect->sizeDelta.y / 2)};
    if (Transform* tail = panel->Find("bg/tail")) {
        if (auto* t = tail->GetGameObject()->GetComponent<eng::RectTransform>()) {
            t->anchoredPosition.y = (targetHigh ? 1 : -1) * std::abs(t->anchoredPosition.y);
        }
    }
}

Vec3 GuideUI::TargetScreenPoint() const {
    const Transform* t = guideObj.Get();
    if (t == nullptr) {
        return {};
    }
    if (is3d) {
        const eng::Camera* camera = eng::Camera::Main();
        return camera != nullptr ? camera->WorldToScreenPoint(t->Position()) : Vec3{};
    }
    // A control's position is its pivot, in screen pixels.
    if (const auto* rect = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
        Vec2 c[4];
        rect->GetWorldCorners(c);
        const Vec2 p = c[0] + (c[3] - c[0]) * rect->pivot.x + (c[1] - c[0]) * rect->pivot.y;
        return {p.x, p.y, t->Position().z};
    }
    return t->Position();
}

void GuideUI::LateUpdate() {
    bobSec_ += eng::Time::UnscaledDeltaTime();
    Follow();
}

void GuideUI::Follow() {
    if (!guideObj) {
        return;
    }
    const Vec3 p = TargetScreenPoint();
    if (mat) {
        mat->SetVector("_Point", {p.x, p.y, 0, 0});
    }
    eng::GameObject* finger = signFinger.Get();
    auto* rect = finger != nullptr ? finger->GetComponent<eng::RectTransform>() : nullptr;
    if (rect == nullptr) {
        return;
    }
    const eng::Canvas* canvas = rect->RootCanvas();
    const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1;
    // The finger mimes a tap: it moves in along the line from its place to the target and back.
    const float len = fingeroffset.Length();
    const Vec2 out = len > 0 ? fingeroffset * (1 / len) : Vec2{};
    const float screenScale = std::min(static_cast<float>(eng::Screen::Width()) / kDesignWidth,
                                       static_cast<float>(eng::Screen::Height()) / kDesignHeight);
    const float tipLen = std::min({len, kFingertipReach * screenScale, kClickReachPx - 1});
    const Vec2 tip = Vec2{p.x, p.y} + out * tipLen;
    // The mime's outermost point stays inside the tap reach on a screen of any size.
    const float bobPx = std::clamp(kClickReachPx - 1 - tipLen, 0.0f, kBobUnits * scale);
    const float bob = bobPx * 0.5f * (1 - std::cos(bobSec_ * kBobPerSec * 2 * 3.14159265f));
    rect->anchorMin = {0, 0};
    rect->anchorMax = {0, 0};
    rect->anchoredPosition = (tip + out * bob) / scale - ParentOrigin(rect->GetTransform());
}

void GuideUI::OnPointerClick(const eng::PointerEventData& e) {
    if (!guideObj || !clickAction) {
        return;
    }
    // Only a tap on the target counts. Over a scene target the tap, inside the hole, hits nothing
    // but the mask itself (the toy is no control), so the mask alone cannot be what refuses a tap:
    // what decides is the length to the target, and a tap on the mask away from it does nothing.
    const Vec3 q = TargetScreenPoint();
    const Vec3 d = Vec3{e.position.x, e.position.y, 0} - q;
    if (d.Length() >= kClickReachPx) {
        return;
    }
    // The action may close this window; take a copy so the call outlives the member.
    const std::function<void()> action = clickAction;
    action();
}

}  // namespace game
