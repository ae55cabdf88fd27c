// BattleUI: building the battle when the screen is shown, the per-frame step, the counters, the
// touch path into the pile, the slot locks and the item buttons.
#include "game/battlefront/BattleUI.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/math/Color.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/EndlessBattle.h"
#include "game/battle/GoldBattle.h"
#include "game/battle/GuideBattleStage1.h"
#include "game/battle/Layers.h"
#include "game/battle/NormalBattle.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoadingController.h"
#include "game/shell/startup/SceneMapping.h"

namespace game {

using eng::GameObject;
using eng::Transform;
using eng::Vec3;

namespace {

constexpr float kPulseEaseBack = 5;  // Per second: a pulsed counter is back to size in about 0.5 s.
// The ray also has to reach the ground behind the toys, since OnPointerDown needs the ground hit
// to reject toys hidden below the table.
constexpr float kPickRange = 255;    // World units the press ray reaches into the pile.
constexpr float kHeldScale = 1.2f;
constexpr float kSlotBand = 120;     // Pixels above the drag area's bottom where a release goes to the slots.
constexpr float kMaxThrowDrag = 40;  // Pixels: the longest drag vector a throw uses.
constexpr const char* kTouchPanel = "touch";
constexpr float kComboPop = 2.5f;
// The item badges: red behind an owned count, green behind the video mark.
constexpr eng::Color kItemCountBadge{1.0f, 0.42f, 0.42f, 1};  // #FF6B6B
constexpr eng::Color kItemVideoBadge{0.18f, 0.72f, 0.3f,
                                     1};  // #2EB84D     // The badge's scale when the combo count changes.
constexpr float kComboEaseBack = 15;      // Per second, back to size.
constexpr float kBannerAlpha = 4;         // Opaque for three seconds, fading during the fourth.
constexpr float kBannerPop = 1.35f;       // The banner lands with a small bounce.
constexpr float kBannerEaseBack = 8;      // Per second, back to size.
constexpr int kComboRowCap = 100;         // The combo table ends there; longer runs read its last row.

// Seconds to the next periodic refresh of the counters: a whole number from 5 to 9.
float NextShakeTime() {
    return static_cast<float>(eng::Random::Range(5, 10));
}

// Moves the scale by a share of the distance that is left, so it slows down near the target. The
// share is capped at 1, so a long frame lands on the target and does not overshoot: at 8 per
// second, a frame of 0.125 s or more arrives at once.
void EaseScale(Transform* t, float target, float factor) {
    const Vec3 s = t->LocalScale();
    const float f = std::clamp(factor, 0.0f, 1.0f);
    t->SetLocalScale(s + (Vec3{target, target, target} - s) * f);
}

// The item number of a button named "btn" + n; 0 when the name says something else.
int ItemButtonNumber(std::string_view name) {
    constexpr std::string_view prefix = "btn";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) {
        return 0;
    }
    name.remove_prefix(prefix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The digits must run to the end of the name and fit an int: "btn2" gives 2, "btn2x" gives 0.
    // A minus sign is accepted, so "btn-1" gives -1, which the range check in OnPointerUp rejects.
    return ec == std::errc{} && end == name.data() + name.size() ? n : 0;
}

// Gives null both for a missing path and for a missing component, so a template may lack a part;
// the users of the stored references test them before use.
template <typename T>
T* Child(const Transform* root, const char* path) {
    Transform* t = root->Find(path);
    return t != nullptr ? t->GetGameObject()->GetComponent<T>() : nullptr;
}

void EaseBack(const eng::ObjRef<Transform>& counter, float dt) {
    if (Transform* t = counter.Get()) {
        const Vec3 s = t->LocalScale();
        // Works on counters larger than normal and stops just short of 1, so a counter at rest is
        // not written each frame.
        if (s.x > 1.0001f) {
            const float f = std::min(1.0f, kPulseEaseBack * dt);
            t->SetLocalScale(s + (Vec3::One() - s) * f);
        }
    }
}

}  // namespace

// The order of the tests decides. Endless mode is settled before a stage is looked up, and a stage
// configured with type 1 becomes a gold battle even when the player is on stage 1. A stage without
// a config row falls through to the guide or the normal battle.
std::shared_ptr<BattleBase> BattleUI::GetBattleData() {
    if (PlayerData::IsEndless()) {
        return std::make_shared<EndlessBattle>();
    }
    const int s = PlayerData::GetRealStage();
    const auto it = Configs::stage().find(s);
    if (it != Configs::stage().end() && it->second.stageType == 1) {
        return std::make_shared<GoldBattle>(s);
    }
    if (PlayerData::Stage() == 1) {
        return std::make_shared<GuideBattleStage1>(s);
    }
    return std::make_shared<NormalBattle>(s);
}

// For a UI element this is the middle of its canvas rectangle: x 100 with width 40 gives 120. An
// object without a RectTransform gives its world position instead.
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
    // A new player comes straight from the loading window into a level; the screen's middle is
    // see-through to the table, so the loading window must not stay under it.
    if (LoadingController* controller = LoadingController::instance()) {
        controller->DestroyLoadingUI();
    }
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
    stage = Child<eng::Text>(root, "top/stage/label");
    skillImg = Child<eng::Image>(root, "skillImg");
    if (eng::Image* img = skillImg.Get()) {
        img->color.a = 0;
    }
    if (eng::Text* t = combText.Get()) {
        comboGroup = t->GetGameObject()->GetComponentInParent<eng::CanvasGroup>();
    }
    if (eng::CanvasGroup* g = comboGroup.Get()) {
        g->alpha = 0;
    }
    if (GameObject* battle = GameObject::Find("battle")) {
        // The table belongs to the scene and not to this screen, so it may be absent; later uses
        // of battleRoot check for null.
        battleRoot = battle->GetTransform();
    }
    // The pointer reaches this screen wherever no control takes it: a clear panel under everything.
    GameObject* panel = GameObject::Create(kTouchPanel, GetTransform());
    panel->GetTransform()->SetAsFirstSibling();
    auto* panelRect = panel->AddComponent<eng::RectTransform>();
    // Anchors at the two opposite corners with no extra size stretch the panel over its whole
    // parent at whatever resolution.
    panelRect->anchorMin = {0, 0};
    panelRect->anchorMax = {1, 1};
    panelRect->sizeDelta = {0, 0};
    panel->AddComponent<eng::Image>()->color = eng::Color::Clear();
    // The item buttons are read by name under the pointer on release; their own press handling
    // would keep the pointer from this screen.
    if (Transform* buttons = root->Find("bottom/root")) {
        for (int i = 0; i < buttons->ChildCount(); ++i) {
            if (auto* button = buttons->GetChild(i)->GetGameObject()->GetComponent<eng::Button>()) {
                button->SetEnabled(false);
            }
        }
    }
    if (Transform* pause = root->Find("top/PauseButton")) {
        PauseButton = pause->GetGameObject()->GetComponent<eng::Button>();
        if (eng::Button* b = PauseButton.Get()) {
            // The listener holds a reference it can test instead of a bare pointer, so a click
            // after the screen is gone does nothing. The call is virtual: an endless run opens its
            // own pause window from here.
            eng::ObjRef<BattleUI> self(this);
            b->onClick.AddListener([self] {
                if (BattleUI* ui = self.Get()) {
                    ui->PauseButtonClicked();
                }
            });
        }
    }
    if (eng::Camera* camera = eng::Camera::Main()) {
        Transform* battle = battleRoot.Get();
        Transform* corner1 = battle != nullptr ? battle->Find("saferect1") : nullptr;
        Transform* corner2 = battle != nullptr ? battle->Find("saferect2") : nullptr;
        if (corner1 != nullptr && corner2 != nullptr) {
            // x and y hold the first corner, z and w the second. OnDrag sorts them, but
            // OnPointerUp measures the release height from w, so the second corner is taken as the
            // lower one, as in the fallback below, where w is 0.
            const Vec3 a = camera->WorldToScreenPoint(corner1->Position());
            const Vec3 b = camera->WorldToScreenPoint(corner2->Position());
            safeRect = {a.x, a.y, b.x, b.y};
        } else {
            safeRect = {0, static_cast<float>(eng::Screen::Height()),
                        static_cast<float>(eng::Screen::Width()), 0};
            ENG_LOG_WARN("game",
                         "BattleUI: the scene has no saferect1/saferect2; toys drag over the whole screen");
        }
        camera->SetBlurEnabled(false);
        // Taller screens see slightly more of the table. The ratio is limited to 1.7787 to 2: 1920
        // by 1080 gives size 7, 2040 by 1080 about 7.15, and 2340 by 1080 stops at 7.3.
        const float r =
            std::clamp(static_cast<float>(eng::Screen::Height()) / static_cast<float>(eng::Screen::Width()),
                       1.7786666f, 2.0f);
        camera->orthographicSize = 7 + (r - 1.7786666f) / (2 - 1.7786666f) * 0.3f;
    }
    AudioManager::PlayBgm(AudioNames::battleBgm);
    // The handler captures this without a check, so OnDestroy has to clear it. UpdateUI is
    // virtual, so the event also reaches the endless gauge.
    EventCenter::UpdateBattleUI.Set([this](bool shake) { UpdateUI(shake); });
}

// Builds a new battle each time the screen is enabled. The slot geometry has to be set before
// CreateGrid places the locks by it, and the routine that creates the objects starts last, once
// the screen and BattleHelper are set up.
void BattleUI::OnEnable() {
    if (eng::Text* t = timeTxt.Get()) {
        // White also re-arms the low-time warning: TimeTextChange reads this colour to tell
        // whether it has already sounded.
        t->color = eng::Color::White();
    }
    if (eng::Text* t = stage.Get(); t != nullptr && !PlayerData::IsEndless()) {
        t->text = fmt::format("{}G", PlayerData::Stage());
    }
    if (eng::Image* img = freezeImg.Get()) {
        img->color.a = 0;
    }
    // Presses, item use and the pause button are ignored while this is false, so the player cannot
    // act on a battle still being set up.
    GlobalData::InBattle = false;
    if (eng::Button* b = PauseButton.Get()) {
        b->GetGameObject()->SetActive(PlayerData::Stage() > 1);
    }
    selectObj.Reset();
    haveDrag = false;
    if (battleData) {
        // The previous battle is cleared before its replacement exists, so the two do not hold
        // toys side by side.
        battleData->Clear();
    }
    battleData = GetBattleData();
    Transform* battle = battleRoot.Get();
    Transform* start = battle != nullptr ? battle->Find("start") : nullptr;
    Transform* end = battle != nullptr ? battle->Find("end") : nullptr;
    if (start != nullptr && end != nullptr) {
        battleData->slots.restoreStartPos = start->Position();
        // Slots at both ends make one gap fewer than there are slots: with storeMaxNum 7 the span
        // is cut into six steps, slot 0 at start and slot 6 at end.
        battleData->slots.restoreOffPos =
            (end->Position() - start->Position()) / static_cast<float>(PlayerData::storeMaxNum - 1);
    } else {
        ENG_LOG_WARN("game",
                     "BattleUI: the scene has no battle/start and battle/end; the slots sit at the origin");
    }
    // One button per item of the battle; a template with more buttons hides the rest.
    btnTexts.clear();
    if (Transform* buttons = GetTransform()->Find("bottom/root")) {
        const int items = static_cast<int>(battleData->items.UseItemsID.size());
        for (int i = 0; i < buttons->ChildCount(); ++i) {
            GameObject* button = buttons->GetChild(i)->GetGameObject();
            const int n = ItemButtonNumber(button->Name());
            // Children whose names carry no item number keep the state the template gave them.
            if (n == 0) {
                continue;
            }
            button->SetActive(n <= items);
        }
        // Adds an entry for each item even when its button or label is missing, because
        // RefreshItemBadges pairs btnTexts[i] with UseItemsID[i] by position.
        for (int n = 1; n <= items; ++n) {
            Transform* button = buttons->Find("btn" + std::to_string(n));
            eng::Text* label = nullptr;
            if (button != nullptr) {
                Transform* count = button->Find("num/count");
                label = count != nullptr ? count->GetGameObject()->GetComponent<eng::Text>()
                                         : button->GetGameObject()->GetComponentInChildren<eng::Text>(true);
            }
            btnTexts.emplace_back(label);
        }
    }
    // A count of 0 or more differs from -1, so the first refresh writes each label it finds,
    // including those at 0.
    shownItemNums_.assign(btnTexts.size(), -1);
    RefreshItemBadges();
    GlobalData::battleInfo = battleData;
    if (Transform* birth = battle != nullptr ? battle->Find("birth") : nullptr) {
        battleData->pile.birthObj = birth->GetGameObject();
    }
    Transform* combo = combText ? combText->GetTransform()->Parent() : nullptr;
    BattleHelper::Init(this, CanvasPosition(starRoot.Get()),
                       CanvasPosition(timeTxt ? timeTxt->GetTransform() : nullptr),
                       CanvasPosition(goldRoot.Get()), CanvasPosition(combo), CanvasPosition(redRoot.Get()));
    // Starting from the battle's own count keeps RefreshHud from popping the badge on the first
    // frame.
    precombo = battleData->combo.comboCount;
    shakeTime = 5;
    if (eng::CanvasGroup* g = comboGroup.Get()) {
        g->alpha = 0;
    }
    if (eng::Image* img = skillImg.Get()) {
        img->color.a = 0;
    }
    CreateGrid();
    UpdateUI(false);
    ShowScene(PlayerData::SelectTheme());
    StartRoutine(battleData->CreateObjs());
}

void BattleUI::OnDisable() {
    // The held toy is let go before the battle is cleared, while its body, layer and state can
    // still be put back.
    ClearSeleObj();
    if (battleData) {
        battleData->Clear();
    }
    // Going away with the screen (scene change, shutdown): the effects go with it. Detached
    // now, they would outlive the scene as orphans.
    if (GetGameObject()->IsDestroying()) {
        return;
    }
    if (Transform* root = skillRoot.Get()) {
        // Detaching shortens the child list, so the loop takes the first child until none is left;
        // counting an index up would skip every second one.
        while (root->ChildCount() > 0) {
            root->GetChild(0)->SetParent(nullptr, true);
        }
    }
}

void BattleUI::OnDestroy() {
    EventCenter::UpdateBattleUI.Clear();
    // Cleared only while it still points here, so a reference to another battle screen is left
    // alone.
    if (BattleHelper::battleUI.Get() == this) {
        BattleHelper::battleUI.Reset();
    }
    UIBase::OnDestroy();
}

// The counters are drawn before the battle steps, so they show the state left by the previous
// step, while the clock is written after it. A pause stops all of this, including the fades and
// the periodic refresh.
void BattleUI::Update() {
    if (GlobalData::isPaused || !battleData) {
        return;
    }
    RefreshHud();
    RefreshItemBadges();
    battleData->StepFrame(selectObj.Get());
    TimeTextChange();
}

void BattleUI::UpdateUI(bool /*shake*/) {
    if (eng::Text* t = composeCountTxt.Get(); t != nullptr && battleData) {
        t->text = std::to_string(battleData->combo.composeCount + battleData->earned.extrComposeCount);
    }
}

void BattleUI::TimeTextChange() {
    eng::Text* t = timeTxt.Get();
    if (t == nullptr || !battleData) {
        return;
    }
    t->text = battleData->GetTimeStr();
    // Red once the last 30 seconds begin, with one warning sound per level.
    if (battleData->clock.time <= 30 && t->color.g > 0.5f && GlobalData::InBattle) {
        // The red's green part, 0.231, is below the 0.5 tested above, so the colour itself is the
        // mark that the warning was given, and the sound does not repeat on the next frame.
        t->color = eng::Color{1.0f, 0.231f, 0.188f, 1};  // #FF3B30, the warning red.
        AudioManager::PlaySound(AudioNames::timeout);
    }
}

void BattleUI::RefreshItemBadges() {
    const std::vector<int>& ids = battleData->items.UseItemsID;
    // The three lists are filled separately, so the shortest of them sets the end.
    for (size_t i = 0; i < btnTexts.size() && i < ids.size() && i < shownItemNums_.size(); ++i) {
        const int owned = ItemsManager::GetItemNum(ids[i]);
        eng::Text* label = btnTexts[i].Get();
        // Runs each frame, so a label is touched only when its count has changed.
        if (owned == shownItemNums_[i] || label == nullptr) {
            continue;
        }
        shownItemNums_[i] = owned;
        label->text = owned > 0 ? std::to_string(owned) : "";
        // The badge around the count turns into the video mark at 0.
        Transform* badge = label->GetTransform()->Parent();
        if (Transform* video = badge != nullptr ? badge->Find("video") : nullptr) {
            video->GetGameObject()->SetActive(owned == 0);
        }
        if (eng::Image* look =
                badge != nullptr ? badge->GetGameObject()->GetComponent<eng::Image>() : nullptr) {
            look->color = owned > 0 ? kItemCountBadge : kItemVideoBadge;
        }
    }
}

void BattleUI::RefreshHud() {
    const float dt = eng::Time::DeltaTime();
    Transform* badge = combText ? combText->GetTransform()->Parent() : nullptr;
    // A new combo count pops the badge in.
    if (battleData->combo.comboCount != precombo) {
        precombo = battleData->combo.comboCount;
        if (badge != nullptr) {
            badge->SetLocalScale({kComboPop, kComboPop, kComboPop});
            // The badge may have been left inactive, and showing its group alone would not bring
            // it back.
            badge->GetGameObject()->SetActive(true);
        }
        if (eng::CanvasGroup* g = comboGroup.Get()) {
            g->alpha = 1;
        }
    }
    shakeTime -= dt;
    if (shakeTime < 0) {
        shakeTime = NextShakeTime();
        UpdateUI(true);
    }
    EaseBack(starRoot, dt);
    EaseBack(goldRoot, dt);
    if (eng::Text* t = goldTxt.Get()) {
        t->text = std::to_string(battleData->Gold());
    }
    if (eng::Image* img = freezeImg.Get()) {
        img->color = eng::Color::White();
        // The overlay stays opaque until the last fifth of the freeze, then fades: progress 0.5
        // gives 1 after the cap, and 0.1 gives 0.5.
        img->color.a = std::clamp(battleData->freezeProgress() * 5, 0.0f, 1.0f);
    }
    if (eng::Image* img = skillImg.Get()) {
        // The alpha doubles as a timer: ShowSkillImg sets it above 1 and it loses 1 per second, so
        // the picture stays opaque until the value drops below 1.
        const float a = std::max(0.0f, img->color.a - dt);
        img->color = eng::Color::White();
        img->color.a = a;
        EaseScale(img->GetTransform(), 1, kBannerEaseBack * dt);
    }
    eng::CanvasGroup* group = comboGroup.Get();
    if (battleData->combo.comboProgress > 0) {
        if (badge != nullptr) {
            EaseScale(badge, 1, kComboEaseBack * dt);
        }
        if (eng::Text* t = combText.Get()) {
            t->text = fmt::format("x{}", battleData->combo.comboCount);
        }
        if (group != nullptr) {
            const auto& rows = Configs::combo();
            const auto row = rows.find(std::min(battleData->combo.comboCount, kComboRowCap));
            // A missing row gives 0, which makes the product below 0 and lets the badge fade.
            const float interval = row != rows.end() ? static_cast<float>(row->second.interval) : 0;
            float alpha = std::min(group->alpha, 1.0f);
            // The badge fades as the run's time runs out and comes back while the bar is full;
            // a freeze holds it as it is.
            if (battleData->freezeProgress() <= 0) {
                // The product is compared with one second. With interval 8, progress 0.1 gives 0.8
                // and the badge fades by 1 per second; progress 0.5 gives 4 and it returns three
                // times as fast.
                alpha = battleData->combo.comboProgress * interval < 1 ? alpha - dt : alpha + 3 * dt;
            }
            group->alpha = std::clamp(alpha, 0.0f, 1.0f);
        }
    } else if (group != nullptr) {
        group->alpha = 0;
    }
}

void BattleUI::ShowSkillImg(int itemid) {
    eng::Image* img = skillImg.Get();
    if (itemid == 0 || img == nullptr) {
        return;
    }
    const std::string path = fmt::format("skillicon/{}", itemid);
    // An item without a picture is passed over silently and leaves the current banner as it is; a
    // picture that exists but fails to load is logged.
    if (!eng::Resources::Exists(path)) {
        return;
    }
    auto sprite = eng::LoadTexture(path);
    if (!sprite) {
        ENG_LOG_WARN("game", "BattleUI: the skill banner: {}", sprite.error().message);
        return;
    }
    img->sprite = *sprite;
    img->color = eng::Color::White();
    img->color.a = kBannerAlpha;
    img->GetTransform()->SetLocalScale({kBannerPop, kBannerPop, kBannerPop});
}

void BattleUI::ShowScene(int theme) {
    const SceneMat& look = SceneMapping::instance().GetSceneMat(theme);
    Transform* battle = battleRoot.Get();
    if (Transform* ground = battle != nullptr ? battle->Find("ground") : nullptr) {
        if (auto* mesh = ground->GetGameObject()->GetComponent<eng::MeshRenderer>();
            mesh != nullptr && look.mat) {
            mesh->SetSharedMaterial(look.mat);
        }
    }
    // A theme without side pictures leaves the corners empty rather than showing a blank box.
    const std::pair<const char*, const std::shared_ptr<const eng::Texture>*> sides[] = {
        {"top/left", &look.left}, {"top/right", &look.right}};
    for (const auto& [path, sprite] : sides) {
        if (eng::Image* img = Child<eng::Image>(GetTransform(), path)) {
            img->sprite = *sprite;
            img->color = *sprite ? eng::Color::White() : eng::Color::Clear();
        }
    }
}

// ---- the slot locks -----------------------------------------------------------------------------

void BattleUI::CreateGrid() {
    // The locks are rebuilt from nothing, so this can be called again whenever the number of open
    // slots changes, as ClickLock does.
    for (const auto& lock : locks) {
        if (GameObject* g = lock.Get()) {
            eng::Object::Destroy(g);
        }
    }
    locks.clear();
    Transform* battle = battleRoot.Get();
    Transform* restore = battle != nullptr ? battle->Find(kRestorePath) : nullptr;
    if (restore == nullptr || !battleData) {
        return;
    }
    auto tmpl = eng::LoadTemplate("effect/lock");
    if (!tmpl) {
        ENG_LOG_WARN("game", "BattleUI: the slot lock: {}", tmpl.error().message);
        return;
    }
    // Slots below RestoreCount are open and get no lock: with 5 open of 7, locks go on slots 5 and
    // 6.
    for (int a = PlayerData::RestoreCount(); a < PlayerData::storeMaxNum; ++a) {
        auto made = eng::Instantiate(**tmpl, restore);
        if (!made) {
            ENG_LOG_WARN("game", "BattleUI: the slot lock: {}", made.error().message);
            return;
        }
        Transform* t = (*made)->GetTransform();
        const float fa = static_cast<float>(a);
        // Uses the same start and step as the slots. Each lock sits 0.01 lower than the one
        // before, so neighbours do not share a height: slot 5 is raised by 0.05, slot 6 by 0.04.
        t->SetPosition(battleData->slots.restoreStartPos + battleData->slots.restoreOffPos * fa +
                       Vec3{0, 0.1f - 0.01f * fa, -0.1f});
        t->SetEulerAngles({-45, -180, 0});
        t->SetLocalScale({0.88f, 1, 0});
        locks.emplace_back(*made);
    }
}

void BattleUI::ClickLock() {
    eng::ObjRef<BattleUI> self(this);
    SDKManager::instance().WatchVideo(
        VideoType::unlock,
        [self](bool finished) {
            if (!finished) {
                return;
            }
            HttpAdapter::instance().AddVideoTime(VideoType::unlock, {}, {});
            // The slot is granted even if the screen has closed during the video; just the
            // redrawing needs the screen. The minimum keeps a repeated unlock within storeMaxNum.
            PlayerData::SetRestoreCount(std::min(PlayerData::storeMaxNum, PlayerData::RestoreCount() + 1));
            if (BattleUI* ui = self.Get()) {
                ui->CreateGrid();
            }
        },
        {}, true, true);
}

// ---- touch --------------------------------------------------------------------------------------

void BattleUI::ClearSeleObj() {
    GameObject* toy = selectObj.Get();
    // Forgotten first, so a second call finds nothing to release. What follows undoes the
    // constraints, layer and state set in OnPointerDown.
    selectObj.Reset();
    if (toy == nullptr) {
        return;
    }
    if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
        body->SetConstraints(eng::RigidbodyConstraints::None);
    }
    BattleHelper::ChangeLayer(toy, Layers::SceneObj());
    // Only a toy still marked Held returns to the pile; a state given to it in the meantime, for
    // instance during SetObjectStat, is kept.
    if (Toy* t = toy->GetComponent<Toy>(); t != nullptr && t->state == ToyState::Held) {
        t->state = ToyState::Pile;
    }
}

void BattleUI::OnPointerDown(const eng::PointerEventData& e) {
    if (!GlobalData::InBattle || !battleData) {
        return;
    }
    haveDrag = false;
    // A toy still held from an earlier press is released here, so two presses cannot leave one
    // frozen on the drag layer.
    ClearSeleObj();
    // A press on an item button is the button's: the pile behind it is not picked.
    if (e.overUi && e.currentObject && e.currentObject->Name() != kTouchPanel) {
        return;
    }
    eng::Camera* camera = eng::Camera::Main();
    if (camera == nullptr) {
        return;
    }
    // The view is orthographic, so the ray starts at the pressed point and runs along the camera's
    // own direction.
    const Vec3 p = camera->ScreenToWorldPoint({e.position.x, e.position.y, 0});
    const Vec3 forward = camera->GetTransform()->Forward();
    // The table is on the ray too: a toy sunk below its top is hidden there, and a press on the
    // table takes nothing.
    const std::vector<eng::RaycastHit> hits =
        eng::Physics::RaycastAll(p, forward, kPickRange, Layers::SceneObjMask() | Layers::GroundMask());
    const eng::RaycastHit* nearest = nullptr;
    float best = 0;
    for (const eng::RaycastHit& hit : hits) {
        // The nearest hit is searched for, as the list is not assumed to be sorted. Squared
        // distances compare the same way and save the root.
        const float d = (hit.point - p).SqrLength();
        if (hit.gameObject && (nearest == nullptr || d < best)) {
            nearest = &hit;
            best = d;
        }
    }
    if (nearest == nullptr || nearest->gameObject->Layer() == Layers::Ground()) {
        return;
    }
    GameObject* hitObj = nearest->gameObject.Get();
    Transform* parent = hitObj->GetTransform()->Parent();
    // A collider may sit on a child of the toy, so the parent is taken, unless the parent is the
    // container "birthroot", in which case the hit object is itself the toy.
    GameObject* picked = parent == nullptr || parent->GetGameObject()->Name() == "birthroot"
                             ? hitObj
                             : parent->GetGameObject();
    if (picked->Name().find("lock") != std::string::npos) {
        ClickLock();
        return;
    }
    // A toy already in a slot cannot be picked up again.
    const bool inSlot =
        std::any_of(battleData->slots.restoreObjs.begin(), battleData->slots.restoreObjs.end(),
                    [picked](const auto& r) { return r.Get() == picked; });
    if (inSlot) {
        return;
    }
    selectObj = picked;
    if (auto* body = picked->GetComponent<eng::Rigidbody>()) {
        // With its position frozen, physics does not pull the toy away between drag events, which
        // place it directly. The spin is stopped too.
        body->SetConstraints(eng::RigidbodyConstraints::FreezePosition);
        body->SetAngularVelocity({});
    }
    picked->GetTransform()->SetLocalScale({kHeldScale, kHeldScale, kHeldScale});
    // The press ray looks for the scene object and ground layers, so ClearSeleObj must put the old
    // layer back before the toy can be picked again.
    BattleHelper::ChangeLayer(picked, Layers::DragObj());
    if (Toy* t = picked->GetComponent<Toy>(); t != nullptr && t->state == ToyState::Pile) {
        t->state = ToyState::Held;
    }
    picked->GetTransform()->SetPosition(BattleHelper::ScreenToWorldPos(e.position));
}

void BattleUI::OnBeginDrag(const eng::PointerEventData& e) {
    dragVector = {};
    predragPos = e.position;
}

void BattleUI::OnDrag(const eng::PointerEventData& e) {
    // Sorted because the two corners may come in either order and std::clamp needs its lower bound
    // first.
    const float left = std::min(safeRect.x, safeRect.z);
    const float right = std::max(safeRect.x, safeRect.z);
    const float bottom = std::min(safeRect.y, safeRect.w);
    const float top = std::max(safeRect.y, safeRect.w);
    const eng::Vec2 pos{std::clamp(e.position.x, left, right), std::clamp(e.position.y, bottom, top)};
    // Tells OnPointerUp that this was a drag and not a tap.
    haveDrag = true;
    // Averages the movement, so one jerky event does not decide the throw: steady steps of 20
    // pixels give 10, 15, then 17.5.
    dragVector = dragVector + ((pos - predragPos) - dragVector) * 0.5f;
    predragPos = pos;
    if (GameObject* toy = selectObj.Get()) {
        toy->GetTransform()->SetPosition(BattleHelper::ScreenToWorldPos(pos));
    }
}

// A held toy is either thrown back, when it was dragged and let go high enough, or handed to the
// battle for the slots. A tap goes to the slots at whatever height. With no toy held, the release
// may belong to an item button.
void BattleUI::OnPointerUp(const eng::PointerEventData& e) {
    if (GameObject* toy = selectObj.Get()) {
        if (!GlobalData::InBattle) {
            // The level ended under the finger: the toy just drops back into the pile.
        } else if (haveDrag && e.position.y - safeRect.w > kSlotBand) {
            if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                // The position has to be unfrozen before the velocity is set, or the toy would not
                // move.
                body->SetConstraints(eng::RigidbodyConstraints::None);
                eng::Vec2 d = dragVector;
                if (d.Length() > kMaxThrowDrag) {
                    // Shortens the drag but keeps its direction: (60, 80) has length 100 and
                    // becomes (24, 32). The velocity below is then (12, 5, 16), with the screen's
                    // vertical turned into depth and a small lift added.
                    d = d * (kMaxThrowDrag / d.Length());
                }
                body->SetVelocity(Vec3{d.x, 0.25f * d.Length(), d.y} * 0.5f);
            }
        } else if (battleData) {
            if (!haveDrag) {
                AudioManager::PlaySound(AudioNames::clickToy);
            }
            battleData->SetObjectStat(toy, true);
        }
        // Comes after the throw or the hand-over, which still need the toy; the pointer itself was
        // copied from selectObj at the top.
        ClearSeleObj();
        return;
    }
    if (!e.overUi || !battleData || !GlobalData::InBattle) {
        return;
    }
    int n = 0;
    // The pointer may rest on a label or picture inside the button, so the search climbs until a
    // name gives a number: from "btn2/num/count" it reaches 2. It stops at this screen.
    for (const Transform* t = e.currentObject ? e.currentObject->GetTransform() : nullptr;
         t != nullptr && t != GetTransform() && n == 0; t = t->Parent()) {
        n = ItemButtonNumber(t->GetGameObject()->Name());
    }
    // Only the battle's own items: a stray name ("btn0", a spare button) uses nothing.
    if (n < 1 || n > static_cast<int>(battleData->items.UseItemsID.size())) {
        return;
    }
    // Button names count from 1 and the battle's items from 0. The limit is tested before the
    // click sound and the use, so a refused press costs nothing here.
    if (battleData->UseItemIsMax(n - 1)) {
        UIManager::ShowMessage("本场战斗使用已达上限");
        return;
    }
    AudioManager::PlaySound(AudioNames::click);
    battleData->UseItem(n - 1);
    // Shows the effect on the counters at once instead of waiting for the periodic refresh.
    UpdateUI(false);
}

void BattleUI::PauseButtonClicked() {
    if (!GlobalData::InBattle) {
        return;
    }
    UIManager::instance()->Show(eUIType::PauseUI);
}

}  // namespace game
