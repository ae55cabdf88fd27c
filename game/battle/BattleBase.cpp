// BattleBase: the session (construction, the per-frame step, the end of the level), the pile
// (dealing, the spawn animation, special toys, shuffling) and the slots (insertion, complete
// groups, the merge animation, gold and combo, the chain pull).
#include "game/battle/BattleBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/anim/Animation.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/Layers.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/UnlockToy.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/gamedata/GlobalData.h"

namespace game {

using eng::GameObject;
using eng::Quat;
using eng::Transform;
using eng::Vec3;

namespace {

constexpr int kLastStageWithUnlocks = 274;
constexpr float kFallLimitY = -20;
constexpr int kTemplatesPerFrame = 20;
constexpr double kMinDealSec = 1.1;
constexpr int kLevelsTaskCondition = 2;  // Task kind "levels started".

float Clamp01(float f) {
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}
Vec3 Lerp(Vec3 a, Vec3 b, float f) {
    return a + (b - a) * Clamp01(f);
}
Quat NLerp(Quat a, Quat b, float f) {
    f = Clamp01(f);
    // Take the short way: q and -q are the same rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = dot < 0 ? -1.0f : 1.0f;
    Quat q{a.x + (s * b.x - a.x) * f, a.y + (s * b.y - a.y) * f, a.z + (s * b.z - a.z) * f,
           a.w + (s * b.w - a.w) * f};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return len > 1e-6f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : b;
}

const Configs::toiesItem* ToyRow(int id) {
    const auto& toies = Configs::toies();
    const auto it = toies.find(id);
    return it == toies.end() ? nullptr : &it->second;
}

// The screen point of a world point through the main camera; zero without a camera.
Vec3 ToScreen(Vec3 world) {
    eng::Camera* camera = eng::Camera::Main();
    return camera != nullptr ? camera->WorldToScreenPoint(world) : Vec3{};
}

eng::Vec2 CanvasToScreen(Vec3 canvasPos) {
    float scale = 1;
    if (BattleUI* ui = BattleHelper::battleUI.Get()) {
        if (auto* rt = ui->GetComponent<eng::RectTransform>()) {
            if (eng::Canvas* canvas = rt->RootCanvas()) {
                scale = canvas->ScaleFactor();
            }
        }
    }
    return {canvasPos.x * scale, canvasPos.y * scale};
}

void PulseCounter(const eng::ObjRef<Transform>& counter) {
    if (Transform* t = counter.Get()) {
        t->SetLocalScale({1.3f, 1.3f, 1.3f});
    }
}

void DestroyToy(GameObject* toy) {
    if (toy != nullptr) {
        eng::Object::Destroy(toy);
    }
}

// The settlement and unlock windows belong to other screens; a window that is not built yet
// shows nothing, so the level still moves on.
void ShowWindow(eUIType type) {
    UIManager::instance()->Show(type);
}

}  // namespace

// ---- construction and properties --------------------------------------------------------------

BattleBase::BattleBase(int stage) {
    needBirthID = "";
    storeRot = Quat::Euler({-45, -180, 0});
    const auto& stages = Configs::stage();
    if (const auto it = stages.find(stage); it != stages.end()) {
        stageCfg = it->second;
    } else {
        ENG_LOG_WARN("game", "BattleBase({}): no such stage row; the level has no toys and no time", stage);
    }
    UseItemsID = stageCfg.items;
    UseItemMax = stageCfg.useNumber;
    time = static_cast<float>(stageCfg.times);
    UseItemCount.assign(UseItemsID.size(), 0);
    oneBattleTime = 0;
    SDKManager::instance().Report(EventName::level_start, ReportParams{{"level_id", PlayerData::Stage()}});
    // The recording covers exactly this battle.
    SDKManager::instance().StopRecord(true);
    SDKManager::instance().StartRecord();
    PlayerData::goldScale = GoldScale::x2;
}

BattleBase::~BattleBase() = default;

void BattleBase::SetMaxComposeCount(int value) {
    _maxComposeCount = std::max(_maxComposeCount, value);
}

int BattleBase::Gold() const {
    return static_cast<int>(std::lround(gold + static_cast<float>(extrGold)));
}

bool BattleBase::playing() const {
    return time > 0 && allObjs && !allObjs->empty();
}

float BattleBase::Progress() const {
    return birthObjNums > 0 ? static_cast<float>(composeCount()) / static_cast<float>(birthObjNums) : 0;
}

int BattleBase::StarNum() const {
    return maxComposeCount() + extrComposeCount + 20;
}

bool BattleBase::Win() const {
    if (!allObjs) {
        return false;
    }
    return std::none_of(allObjs->begin(), allObjs->end(),
                        [](const ToyRef& r) { return static_cast<bool>(r); });
}

// ---- small helpers ------------------------------------------------------------------------------

void BattleBase::SetState(GameObject* toy, ToyState state) {
    if (toy != nullptr) {
        if (Toy* t = toy->GetComponent<Toy>()) {
            t->state = state;
        }
    }
}

bool BattleBase::IsInList(const std::vector<ToyRef>& list, const GameObject* obj) {
    return std::any_of(list.begin(), list.end(), [obj](const ToyRef& r) { return r.Get() == obj; });
}

int BattleBase::ToyId(std::string_view name) {
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size() || name.empty()) {
        return -1;
    }
    return id;
}

GameObject* BattleBase::BattleRoot() const {
    if (GameObject* birth = birthObj.Get(); birth != nullptr && birth->GetTransform()->Parent() != nullptr) {
        return birth->GetTransform()->Parent()->GetGameObject();
    }
    return GameObject::Find("battle");
}

bool BattleBase::Run(eng::Routine routine) {
    BattleUI* ui = BattleHelper::battleUI.Get();
    if (ui == nullptr || !ui->IsActiveAndEnabled()) {
        ENG_LOG_WARN("game", "battle routine dropped: no battle screen is showing");
        return false;
    }
    ui->StartRoutine(std::move(routine));
    return true;
}

// ---- the per-frame step -------------------------------------------------------------------------

void BattleBase::StepFrame(GameObject* selectObj) {
    const float dt = eng::Time::DeltaTime();
    if (allObjs) {
        const Vec3 birthPos = birthObj ? birthObj->GetTransform()->Position() : Vec3{};
        for (const ToyRef& ref : *allObjs) {
            GameObject* toy = ref.Get();
            if (toy == nullptr) {
                continue;
            }
            Transform* t = toy->GetTransform();
            if (toy != selectObj && t->LocalScale().x > 1) {
                t->SetLocalScale(t->LocalScale() - Vec3{0.005f, 0.005f, 0.005f});
            }
            if (t->Position().y < kFallLimitY) {
                t->SetPosition(birthPos);
                // It fell for a while: without this it would hit the table at full speed.
                if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                    body->SetVelocity({});
                }
            }
        }
    }
    if (StepSlots(dt)) {
        return;
    }
    if (time <= 0 || !GlobalData::InBattle) {
        return;
    }
    if (freezeTime > 0) {
        freezeTime = std::max(0.0f, freezeTime - dt);
        return;
    }
    UpdateComboTime();
    time -= dt;
    oneBattleTime += dt;
    if (time <= 0) {
        time = 0;
        Result(false);
    }
}

bool BattleBase::StepSlots(float dt) {
    for (size_t a = 0; a < restoreObjs.size();) {
        GameObject* toy = restoreObjs[a].Get();
        if (toy == nullptr) {
            ++a;
            continue;
        }
        Transform* t = toy->GetTransform();
        const std::string name = toy->Name();
        if (composeIngIDs.contains(name) && a + 2 < restoreObjs.size()) {
            GameObject* mid = restoreObjs[a + 1].Get();
            GameObject* last = restoreObjs[a + 2].Get();
            if (mid == nullptr || last == nullptr) {
                ++a;
                continue;
            }
            const Vec3 target = mid->GetTransform()->Position();
            if (!composeEffects.contains(name)) {
                composeEffects.insert(name);
                BattleHelper::EffectCreate("compose", mid, {0, 0, 0}, 1);
            }
            t->SetPosition(Lerp(t->Position(), target, 5 * dt));
            Transform* lt = last->GetTransform();
            lt->SetRotation(NLerp(lt->Rotation(), storeRot, 10 * dt));
            lt->SetPosition(Lerp(lt->Position(), target, 5 * dt));
            if (Vec3::Distance(t->Position(), target) < 0.1f) {
                composeEffects.erase(name);
                t->SetPosition(target);
                const Vec3 screen = ToScreen(target);
                ComposeObj(screen, false);
                composeIngIDs.erase(name);
                for (size_t k = a; k < a + 3 && k < restoreObjs.size(); ++k) {
                    if (GameObject* g = restoreObjs[k].Get()) {
                        DestroyToy(g);
                        ++ledger.merged;
                    }
                }
                restoreObjs.erase(restoreObjs.begin() + static_cast<std::ptrdiff_t>(a),
                                  restoreObjs.begin() + static_cast<std::ptrdiff_t>(a + 3));
                UseSkill(name.substr(0, name.size() - 1), screen);
                return true;
            }
            a += 3;
            continue;
        }
        const Vec3 slot = restoreStartPos + restoreOffPos * static_cast<float>(a);
        const Vec3 pos = t->Position();
        Vec3 flat = pos - slot;
        flat.y = 0;
        const float d = flat.Length();
        const Vec3 next = Lerp(pos, slot, 10 * dt);
        t->SetRotation(NLerp(t->Rotation(), storeRot, 10 * dt));
        if (d < 1) {
            const float s = IsSpecialObj(toy) ? 0.64f : 0.8f;
            t->SetLocalScale(Lerp(t->LocalScale(), Vec3{s, s, s}, 10 * dt));
            t->SetPosition(next);
        } else {
            t->SetPosition({next.x, pos.y, next.z});  // Flies level, drops in within one unit.
        }
        if (d < 0.1f && a >= 2 && composeIDs.contains(name)) {
            GameObject* b = restoreObjs[a - 1].Get();
            GameObject* c = restoreObjs[a - 2].Get();
            if (b != nullptr && c != nullptr && b->Name() == name && c->Name() == name) {
                composeIDs.erase(name);
                const int digit = unindex % 10;
                ++unindex;
                const std::string group = name + std::to_string(digit);
                composeIngIDs.insert(group);
                for (GameObject* g : {c, b, toy}) {
                    g->SetName(group);
                    SetState(g, ToyState::Merging);
                }
            }
        }
        ++a;
    }
    return false;
}

// ---- the end of the level ---------------------------------------------------------------------

void BattleBase::Result(bool win) {
    Run(_Result(win));
}

eng::Routine BattleBase::_Result(bool win) {
    const std::shared_ptr<BattleBase> self = shared_from_this();  // Outlives a cleared screen.
    if (!GlobalData::InBattle) {
        co_return;
    }
    GlobalData::InBattle = false;
    if (win) {
        BattleHelper::ReportBattleEnd(false);
        const int oldTheme = stageCfg.theme;
        PlayerData::SetStage(PlayerData::Stage() + 1);
        if (const auto it = Configs::stage().find(PlayerData::GetRealStage());
            it != Configs::stage().end() && oldTheme < it->second.theme) {
            PlayerData::SetSelectTheme(it->second.theme);
        }
        co_await eng::Wait::Seconds(0.5);
        BattleHelper::EffectCreate(fmt::format("success{}", stageCfg.id % 2 + 1), birthObj, {0, 0, -2}, 3);
        AudioManager::PlaySound(AudioNames::yanhua);
        co_await eng::Wait::Seconds(1.5);
        if (comboCount > 0) {
            ComboClear();
        }
        time = 0;
        const int r = PlayerData::GetRealStage();
        std::vector<int> newGroups;
        const auto& stages = Configs::stage();
        const auto now = stages.find(r);
        const auto before = stages.find(r - 1);
        if (now != stages.end()) {
            for (int g : now->second.toyGroup) {
                const bool old = before != stages.end() &&
                                 std::find(before->second.toyGroup.begin(), before->second.toyGroup.end(),
                                           g) != before->second.toyGroup.end();
                if (!old && std::find(newGroups.begin(), newGroups.end(), g) == newGroups.end()) {
                    newGroups.push_back(g);
                }
            }
        }
        if (newGroups.empty() || PlayerData::Stage() > kLastStageWithUnlocks) {
            OpenSettleUI();
            co_return;
        }
        std::weak_ptr<BattleBase> weak = self;
        auto open = [weak] {
            if (auto battle = weak.lock()) {
                battle->OpenSettleUI();
            }
        };
        if (auto* unlock = UIManager::instance()->Show<UnlockToy>(eUIType::UnlockToy)) {
            unlock->SetData(newGroups, open);
        } else {
            open();  // No unlock window yet: straight on to the summary.
        }
        co_return;
    }
    eng::ObjRef<Transform> root;
    bool scene3d = false;
    if (time <= 0) {
        if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->timeTxt) {
            root = ui->timeTxt->GetTransform()->Parent();
        }
    } else if (GameObject* battle = BattleRoot()) {
        root = battle->GetTransform()->Find("restore");
        scene3d = true;
    }
    if (root) {
        co_await ResultAni(root, {1.5f, 1.5f, 1.5f}, scene3d);
    }
    AudioManager::PlaySound(AudioNames::lose);
    ShowWindow(reStartGameCount > 0 ? eUIType::SettleFailEndUI : eUIType::SettleFailUI);
}

void BattleBase::OpenSettleUI() {
    AudioManager::PlaySound(AudioNames::win);
    const bool red = PlayerData::serverData() && PlayerData::serverData()->redOpen;
    ShowWindow(red ? eUIType::NormalRedPacketUI : eUIType::SettleNormalUI);
}

namespace {
// A UI node moves by its anchored position; a scene node by its world position.
Vec3 NodePosition(Transform* t) {
    if (auto* rt = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
        (void)rt;
        return BattleUI::CanvasPosition(t);
    }
    return t->Position();
}
void MoveNode(Transform* t, Vec3 to) {
    if (auto* rt = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
        const Vec3 now = BattleUI::CanvasPosition(t);
        rt->anchoredPosition = rt->anchoredPosition + eng::Vec2{to.x - now.x, to.y - now.y};
        return;
    }
    t->SetPosition(to);
}
}  // namespace

eng::Routine BattleBase::ResultAni(eng::ObjRef<Transform> root, Vec3 size, bool scene3d) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    Transform* r = root.Get();
    if (r == nullptr) {
        co_return;
    }
    const Vec3 startPos = NodePosition(r);
    const Vec3 startScale = r->LocalScale();
    const std::vector<ToyRef> slots = restoreObjs;
    std::vector<eng::ObjRef<Transform>> parents;
    Vec3 target;
    if (scene3d) {
        for (size_t i = 0; i < slots.size(); ++i) {
            if (GameObject* toy = slots[i].Get()) {
                toy->GetTransform()->SetPosition(restoreStartPos + restoreOffPos * static_cast<float>(i));
            }
        }
        slotsHeldAside = slots;
        restoreObjs.clear();  // The slot animation leaves the toys alone meanwhile.
        const Transform* parent = r->Parent();
        const Vec3 base = parent != nullptr ? parent->Position() : Vec3{};
        target = {base.x, r->Position().y + 3, base.z};
        for (const ToyRef& ref : slots) {
            GameObject* toy = ref.Get();
            parents.emplace_back(toy != nullptr ? toy->GetTransform()->Parent() : nullptr);
            if (toy != nullptr) {
                toy->GetTransform()->SetParent(r, true);
            }
        }
    } else if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->center) {
        target = NodePosition(ui->center.Get());
    } else {
        target = startPos;
    }
    float t = 0;
    for (;;) {
        Transform* node = root.Get();
        if (node == nullptr) {
            break;
        }
        const float dt = eng::Time::DeltaTime();
        t += dt;
        if (t <= 0.6f) {
            MoveNode(node, Lerp(NodePosition(node), target, 4 * dt));
        } else if (t <= 0.8f) {
            node->SetLocalScale(Lerp(node->LocalScale(), size, 3 * dt));
        } else {
            node->SetLocalScale(Lerp(Vec3::One(), node->LocalScale(), 6 * dt));
        }
        co_await eng::Wait::NextFrame();
        if (t >= 1) {
            break;
        }
    }
    if (Transform* node = root.Get()) {
        MoveNode(node, startPos);
        node->SetLocalScale(startScale);
    }
    if (scene3d) {
        for (size_t i = 0; i < slots.size(); ++i) {
            if (GameObject* toy = slots[i].Get()) {
                toy->GetTransform()->SetParent(parents[i].Get(), true);
            }
        }
        restoreObjs = slots;
        slotsHeldAside.clear();
    }
}

void BattleBase::ReContinue(float addtime) {
    AddTime(addtime);
    reStartGameCount += 1;
    const std::vector<ToyRef> slots = restoreObjs;
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        SetObjectStat(it->Get(), false);
    }
    GlobalData::InBattle = true;
}

void BattleBase::AddTime(float value) {
    time += value;
    if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->timeTxt) {
        ShowAddValue(static_cast<int>(value), ui->timeTxt->GetGameObject());
    }
}

void BattleBase::AddFreezeTime(float value) {
    AudioManager::PlaySound(AudioNames::ice);
    freezeTime += value;
}

void BattleBase::ShowAddValue(int addvalue, eng::ObjRef<GameObject> parent) {
    if (BattleHelper::battleUI) {
        Run(_ShowAddValue(addvalue, parent));
    }
}

eng::Routine BattleBase::_ShowAddValue(int addvalue, eng::ObjRef<GameObject> parent) {
    co_await eng::Wait::NextFrame();
    GameObject* p = parent.Get();
    if (p == nullptr) {
        co_return;
    }
    auto tmpl = eng::LoadTemplate("effect/add");
    if (!tmpl) {
        ENG_LOG_WARN("game", "ShowAddValue: {}", tmpl.error().message);
        co_return;
    }
    auto made = eng::Instantiate(**tmpl, p->GetTransform());
    if (!made) {
        ENG_LOG_WARN("game", "ShowAddValue: {}", made.error().message);
        co_return;
    }
    GameObject* add = *made;
    if (auto* text = add->GetComponentInChildren<eng::Text>(true)) {
        text->text = fmt::format("+{}", addvalue);
    }
    if (auto* rt = add->GetComponent<eng::RectTransform>()) {
        const auto* label = p->GetComponent<eng::Text>();
        rt->anchoredPosition = {label != nullptr ? label->PreferredWidth() / 2 : 0, 0};
    }
}

std::string BattleBase::GetTimeStr() const {
    const int whole = static_cast<int>(std::max(0.0f, time));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

void BattleBase::Clear() {
    if (allObjs) {
        for (const ToyRef& r : *allObjs) {
            DestroyToy(r.Get());
        }
    }
    for (const ToyRef& r : restoreObjs) {
        DestroyToy(r.Get());
    }
    if (GameObject* root = birthroot.Get()) {
        eng::Object::Destroy(root);
    }
    restoreObjs.clear();
    allObjs.reset();
    birthObj.Reset();
}

// ---- the pile -----------------------------------------------------------------------------------

void BattleBase::PlayBirthAni() {
    GameObject* battle = BattleRoot();
    Transform* ani = battle != nullptr ? battle->GetTransform()->Find("birthani") : nullptr;
    if (ani == nullptr) {
        return;
    }
    ani->GetGameObject()->SetActive(true);
    if (auto* anim = ani->GetGameObject()->GetComponent<eng::Animation>()) {
        anim->Stop();
        anim->Play("birthani");
    }
}

eng::Routine BattleBase::CreateObjs() {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    PlayBirthAni();
    const double start = eng::Time::RealtimeSinceStartup();
    std::vector<ToyRef> toys;
    std::vector<std::shared_ptr<const eng::Template>> birthObjs;
    if (GameObject* old = birthroot.Get()) {
        eng::Object::Destroy(old);
    }
    birthroot = GameObject::Create("birthroot");
    int loaded = 0;
    for (const auto& [id, row] : Configs::toies()) {
        if (std::find(stageCfg.toyGroup.begin(), stageCfg.toyGroup.end(), row.group) ==
            stageCfg.toyGroup.end()) {
            continue;
        }
        auto tmpl = eng::LoadTemplate("items/" + std::to_string(id));
        if (tmpl) {
            birthObjs.push_back(*tmpl);
        } else {
            eng::Log::Warning(fmt::format("该id物品还没有资源:{}", id));
        }
        if (++loaded % kTemplatesPerFrame == 0) {
            co_await eng::Wait::NextFrame();
        }
    }
    const double spent = eng::Time::RealtimeSinceStartup() - start;
    if (spent < kMinDealSec) {
        co_await eng::Wait::RealSeconds(kMinDealSec - spent);
    }
    birthObjNums = std::min(static_cast<int>(birthObjs.size()), stageCfg.toyNumber);
    // Random sort keys, so every order is possible.
    std::vector<std::pair<float, std::shared_ptr<const eng::Template>>> keyed;
    for (auto& t : birthObjs) {
        keyed.emplace_back(eng::Random::Value(), std::move(t));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    birthObjs.clear();
    for (auto& [key, t] : keyed) {
        birthObjs.push_back(std::move(t));
    }
    if (PlayerData::Stage() > 1) {
        NeedOneSpecialToy(birthObjs);
    }
    // A stage scale of 80 is 0.8: the percentage is divided as a real number.
    const float scale = static_cast<float>(stageCfg.scale) / 100.0f;
    for (int k = 0; k < birthObjNums; ++k) {
        for (int c = 0; c < PlayerData::composeNum; ++c) {
            if (GameObject* toy = GetBirthObj(birthObjs, k, scale)) {
                toys.emplace_back(toy);
                ++ledger.spawned;
            }
        }
        co_await eng::Wait::NextFrame();
    }
    AudioManager::PlaySound(AudioNames::birth);
    co_await eng::Wait::Seconds(1.5);
    StartOfPlay(std::move(toys));
}

void BattleBase::StartOfPlay(std::vector<ToyRef> toys) {
    allObjs = std::move(toys);
    GlobalData::InBattle = true;
    GlobalData::isPaused = false;
    WatchSettleVideo = false;
    const std::string task =
        fmt::format("{}_{}", PlayerData::KeyName(ePlayerKey::taskId), kLevelsTaskCondition);
    PlayerData::SetInt(task, PlayerData::GetInt(task) + 1);
    if (PlayerData::Stage() < 3) {
        MiracleSkill();
    }
}

void BattleBase::NeedOneSpecialToy(std::vector<std::shared_ptr<const eng::Template>>& birthObjs) {
    int n = 0;
    if (PlayerData::IsEndless()) {
        if (const auto it = Configs::endless().find(1); it != Configs::endless().end()) {
            n = it->second.specialToy;
        }
    } else if (const auto it = Configs::stage().find(PlayerData::GetRealStage());
               it != Configs::stage().end()) {
        const auto& range = it->second.especialNumber;
        if (range.size() >= 2) {
            n = eng::Random::Range(range[0], range[1]);
        } else if (range.size() == 1) {
            n = range[0];
        }
    }
    std::vector<std::shared_ptr<const eng::Template>> special, other;
    for (auto& t : birthObjs) {
        const int id = ToyId(t->Name());
        const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
        const bool isSpecial = row != nullptr && row->effect != 0 && (row->effect <= 10 || row->effect > 13);
        (isSpecial ? special : other).push_back(std::move(t));
    }
    special = mShuffle(special);
    other = mShuffle(other);
    if (PlayerData::Stage() > 2) {
        while (n >= 1 && !special.empty()) {
            const int i = eng::Random::Range(0, static_cast<int>(special.size()));
            other.insert(other.begin(), special[static_cast<size_t>(i)]);
            special.erase(special.begin() + i);
            --n;
        }
        auto owned = PlayerData::specialToeis();
        if (owned && !owned->empty() && eng::Random::Value() < 0.2f) {
            std::vector<std::pair<float, int>> candidates;
            for (const auto& [id, row] : Configs::toies()) {
                if (row.group == 99 && std::find(owned->begin(), owned->end(), id) != owned->end()) {
                    candidates.emplace_back(eng::Random::Value(), id);
                }
            }
            if (!candidates.empty()) {
                const auto pick = std::min_element(candidates.begin(), candidates.end());
                if (auto tmpl = eng::LoadTemplate("items/" + std::to_string(pick->second))) {
                    other.insert(other.begin(), *tmpl);
                }
            }
        }
    }
    if (PlayerData::Stage() == 2) {
        if (auto tmpl = eng::LoadTemplate("items/2308")) {
            other.insert(other.begin(), *tmpl);
        } else {
            ENG_LOG_WARN("game", "NeedOneSpecialToy: stage 2 needs items/2308: {}", tmpl.error().message);
        }
    }
    birthObjs = std::move(other);
    for (auto& t : special) {
        birthObjs.push_back(std::move(t));
    }
}

GameObject* BattleBase::GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs, int index,
                                    float scale) {
    if (index < 0 || index >= static_cast<int>(birthObjs.size())) {
        return nullptr;
    }
    const auto& tmpl = birthObjs[static_cast<size_t>(index)];
    const int id = ToyId(tmpl->Name());
    const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
    GameObject* root = birthroot.Get();
    auto made = eng::Instantiate(*tmpl, root != nullptr ? root->GetTransform() : nullptr);
    if (!made) {
        ENG_LOG_WARN("game", "GetBirthObj: {}", made.error().message);
        return nullptr;
    }
    GameObject* obj = *made;
    if (row != nullptr && row->effect > 0) {
        if (auto* renderer = obj->GetComponent<eng::MeshRenderer>()) {
            renderer->GetMaterial()->SetFloat("_SaoGuang", 0.2f);
        }
    }
    obj->SetName(tmpl->Name());
    Vec3 dir{eng::Random::Range(-1.0f, 1.0f), eng::Random::Range(-1.0f, 1.0f),
             eng::Random::Range(-1.0f, 1.0f)};
    dir = dir.SqrLength() < 1e-6f ? Vec3::Up() : dir.Normalized();
    const Vec3 birth = birthObj ? birthObj->GetTransform()->Position() : Vec3{};
    obj->GetTransform()->SetPosition(birth + dir * 1.5f);
    obj->GetTransform()->SetEulerAngles({static_cast<float>(eng::Random::Range(0, 360)),
                                         static_cast<float>(eng::Random::Range(0, 360)),
                                         static_cast<float>(eng::Random::Range(0, 360))});
    eng::Rigidbody* body = obj->GetComponent<eng::Rigidbody>();
    if (body == nullptr) {
        body = obj->AddComponent<eng::Rigidbody>();
    }
    body->SetMass(10);
    body->SetDrag(1);
    const float k = IsSpecialObj(obj) ? 1.15f : 1.0f;
    const float f = static_cast<float>(row != nullptr ? row->scale : 100) * scale * k / 100.0f;
    Transform* t = obj->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        Transform* child = t->GetChild(i);
        child->SetLocalScale(child->LocalScale() * f);
    }
    AddRimShader(obj);
    BattleHelper::ChangeLayer(obj, Layers::SceneObj());
    Toy* toy = obj->AddComponent<Toy>();
    toy->id = id;
    toy->state = ToyState::Pile;
    return obj;
}

bool BattleBase::IsSpecialObj(const GameObject* obj) {
    if (obj == nullptr) {
        return false;
    }
    const int id = ToyId(obj->Name());
    const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
    if (row == nullptr) {
        return false;
    }
    return row->effect != 0 && (row->effect <= 10 || row->effect > 13);
}

void BattleBase::AddRimShader(GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    const int id = ToyId(obj->Name());
    const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
    if (row == nullptr || row->effect == 0) {
        return;
    }
    for (eng::MeshRenderer* renderer : obj->GetComponentsInChildren<eng::MeshRenderer>(true)) {
        eng::Material* material = renderer->GetMaterial();
        material->SetShader("My/ToonRim");
        const float sx = renderer->GetTransform()->LossyScale().x;
        material->SetFloat("_Outline", sx > 1e-6f ? 0.05f / sx : 0.05f);
        // The shine of skill toys, on the parts below the root too (the root of a toy carries no mesh).
        material->SetFloat("_SaoGuang", 0.2f);
    }
}

eng::Routine BattleBase::Shuffle(bool tocenter, bool haveRotation, float lerpScale) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    std::vector<ToyRef> toys;
    if (allObjs) {
        for (const ToyRef& r : *allObjs) {
            if (r && !IsInList(restoreObjs, r.Get())) {
                toys.push_back(r);
            }
        }
    }
    for (int step = 0; step < 10; ++step) {
        const float dt = eng::Time::DeltaTime();
        const Vec3 birth = birthObj ? birthObj->GetTransform()->Position() : Vec3{};
        for (const ToyRef& r : toys) {
            GameObject* toy = r.Get();
            if (toy == nullptr) {
                continue;
            }
            Transform* t = toy->GetTransform();
            Vec3 target;
            if (tocenter) {
                const float d = static_cast<float>(eng::Random::Range(-2, 2));
                target = birth + Vec3{d, d, d};
            } else {
                target = t->Position() + Vec3::Up();
            }
            Vec3 p = Lerp(t->Position(), target, lerpScale * dt);
            if (haveRotation) {
                const Vec3 toBirth = birth - t->Position();
                const Vec3 swirl{toBirth.z, 0, -toBirth.x};  // 90 degrees about the vertical axis.
                p += swirl * dt * lerpScale;
            }
            t->SetPosition(p);
            const float grow = 0.1f / 30;
            t->SetLocalScale(t->LocalScale() + Vec3{grow, grow, grow});
        }
        co_await eng::Wait::NextFrame();
    }
    for (const ToyRef& r : toys) {
        if (GameObject* toy = r.Get()) {
            if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                body->SetVelocity({});
            }
        }
    }
}

// ---- the slots ----------------------------------------------------------------------------------

void BattleBase::SetObjectStat(GameObject* obj, bool inSlot) {
    if (obj == nullptr) {
        return;
    }
    const bool inSlots = IsInList(restoreObjs, obj);
    if (inSlot == inSlots) {
        return;
    }
    std::erase_if(restoreObjs, [](const ToyRef& r) { return !r; });
    if (inSlot) {
        if (auto* body = obj->GetComponent<eng::Rigidbody>()) {
            eng::Object::Destroy(body);
        }
        const std::string& name = obj->Name();
        size_t at = restoreObjs.size();
        for (size_t i = 0; i < restoreObjs.size(); ++i) {
            if (restoreObjs[i]->Name() != name) {
                continue;
            }
            if (i + 1 == restoreObjs.size() || restoreObjs[i + 1]->Name() != name) {
                at = i + 1;
                break;
            }
        }
        restoreObjs.insert(restoreObjs.begin() + static_cast<std::ptrdiff_t>(at), obj);
        SetState(obj, ToyState::Slot);
        CheckCompose(name);
        if (allObjs && allObjs->empty()) {
            Result(true);
        } else if (RestoreIsMax()) {
            Result(false);
        }
        return;
    }
    // Throw back. A toy whose group was already complete (a continue after a loss with a merge
    // pending) reopens its group: its kind goes back into the pile's list, or the level could
    // never be won and the toy would lie on the table for nothing.
    Toy* toy = obj->GetComponent<Toy>();
    const std::string kind = toy != nullptr ? std::to_string(toy->id) : obj->Name();
    if (allObjs && !IsInList(*allObjs, obj)) {
        std::string group = obj->Name();
        composeIDs.erase(kind);
        composeIngIDs.erase(group);
        composeEffects.erase(group);
        for (const ToyRef& r : restoreObjs) {
            GameObject* g = r.Get();
            if (g != nullptr && g->Name() == group) {
                g->SetName(kind);
                SetState(g, ToyState::Slot);
                allObjs->push_back(r);
            }
        }
        if (const int id = ToyId(kind); id >= 0) {
            if (const Configs::toiesItem* row = ToyRow(id); row != nullptr && row->effect > 0) {
                specialToyNum = std::max(0, specialToyNum - 1);
            }
        }
    }
    obj->GetTransform()->Translate({0, 1, 1});
    eng::Rigidbody* body = obj->GetComponent<eng::Rigidbody>();
    if (body == nullptr) {
        body = obj->AddComponent<eng::Rigidbody>();
        body->SetMass(10);
        body->SetDrag(1);
    }
    body->SetVelocity({0, 2, 5});
    BattleHelper::ChangeLayer(obj, Layers::SceneObj());
    std::erase_if(restoreObjs, [obj](const ToyRef& r) { return r.Get() == obj; });
    SetState(obj, ToyState::Pile);
}

bool BattleBase::CheckCompose(const std::string& name) {
    int count = 0;
    for (const ToyRef& r : restoreObjs) {
        if (r && r->Name() == name) {
            ++count;
        }
    }
    if (count < PlayerData::composeNum) {
        return false;
    }
    if (allObjs) {
        for (size_t i = allObjs->size(); i-- > 0;) {
            GameObject* g = (*allObjs)[i].Get();
            if (g != nullptr && g->Name() == name && IsInList(restoreObjs, g)) {
                allObjs->erase(allObjs->begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    if (const int id = ToyId(name); id >= 0) {
        if (const Configs::toiesItem* row = ToyRow(id); row != nullptr && row->effect > 0) {
            ++specialToyNum;
        }
    }
    composeIDs.insert(name);
    return true;
}

bool BattleBase::RestoreIsMax() const {
    std::map<std::string, int> groups;
    for (const ToyRef& r : restoreObjs) {
        if (r) {
            ++groups[r->Name()];
        }
    }
    int sum = 0;
    for (const auto& [name, n] : groups) {
        if (n < PlayerData::composeNum) {
            sum += n;
        }
    }
    return sum >= PlayerData::RestoreCount();
}

int BattleBase::GetFirstIndex(bool head) {
    const int n = static_cast<int>(restoreObjs.size());
    for (int k = 0; k < n; ++k) {
        const int i = head ? k : n - 1 - k;
        GameObject* g = restoreObjs[static_cast<size_t>(i)].Get();
        if (g == nullptr) {
            ENG_LOG_WARN("game", "GetFirstIndex: slot {} holds a destroyed toy; dropping destroyed entries",
                         i);
            std::erase_if(restoreObjs, [](const ToyRef& r) { return !r; });
            if (allObjs) {
                std::erase_if(*allObjs, [](const ToyRef& r) { return !r; });
            }
            return -1;
        }
        if (allObjs && IsInList(*allObjs, g)) {
            return i;
        }
    }
    return -1;
}

void BattleBase::ComposeObj(Vec3 screenPos, bool bomb) {
    comboCount += 1;
    SetMaxComposeCount(comboCount);
    SetComposeCount(composeCount() + 1);
    SDKManager::instance().Vibrate(50);
    comboProgress = 1;
    if (BattleUI* ui = BattleHelper::battleUI.Get()) {
        PulseCounter(ui->starRoot);
    }
    AudioManager::PlaySound(AudioNames::combo);
    CreateComposeMoveObj(screenPos, bomb);
    if (EventCenter::UpdateBattleUI.HasListeners()) {
        EventCenter::UpdateBattleUI.Invoke(false);
    }
}

void BattleBase::CreateComposeMoveObj(Vec3 screenPos, bool bomb) {
    if (birthObjNums <= 0) {
        return;
    }
    const int a = stageCfg.gold / birthObjNums;
    if (a <= 0) {
        return;
    }
    const int n = a <= 10 ? a : 10;
    const float worth = a <= 10 ? 1.0f : static_cast<float>(a) / 10.0f;
    std::weak_ptr<BattleBase> weak = weak_from_this();
    for (int i = 0; i < n; ++i) {
        BattleHelper::EffectCreate("gold", {screenPos.x, screenPos.y}, BattleHelper::goldPos,
                                   bomb ? Vec3{} : Vec3{0, -1, 0}, 1, 0.1f * static_cast<float>(i),
                                   [weak, worth] {
                                       AudioManager::PlaySound(AudioNames::gold);
                                       if (auto battle = weak.lock()) {
                                           battle->gold += worth;
                                       }
                                   });
    }
}

void BattleBase::UpdateComboTime() {
    if (lastSkillObj) {
        return;
    }
    if (comboProgress > 0 && comboCount > 0) {
        const auto& combo = Configs::combo();
        const auto it = combo.find(std::min(comboCount, 100));
        const int interval = it != combo.end() ? it->second.interval : 0;
        // A row without a duration would divide by zero: such a bar simply runs out at once.
        comboProgress =
            interval > 0 ? comboProgress - eng::Time::DeltaTime() / static_cast<float>(interval) : 0;
    } else if (comboProgress <= 0 && comboCount > 0) {
        ComboClear();
    }
}

void BattleBase::ComboClear() {
    const auto& combo = Configs::combo();
    const auto it = combo.find(std::min(comboCount, 100));
    const int r = it != combo.end() ? stageCfg.gold * it->second.gold : 0;
    if (r >= 100) {
        const int n = r < 1100 ? r / 100 : 10;
        const int worth = (r / 100) / n;
        std::weak_ptr<BattleBase> weak = weak_from_this();
        const eng::Vec2 from = CanvasToScreen(BattleHelper::comboPos);
        for (int i = 0; i < n; ++i) {
            BattleHelper::EffectCreate("gold", from, BattleHelper::goldPos, {0, -1, 0}, 1,
                                       0.1f * static_cast<float>(i), [weak, worth] {
                                           AudioManager::PlaySound(AudioNames::gold);
                                           if (auto battle = weak.lock()) {
                                               battle->gold += static_cast<float>(worth);
                                           }
                                       });
        }
    }
    comboCount = 0;
    comboProgress = 0;
}

void BattleBase::ObjTailgate(const std::set<std::string>& names, GameObject* root, float delay, float time,
                             float lerpscale) {
    if (root == nullptr || !allObjs) {
        return;
    }
    const Vec3 rootPos = root->GetTransform()->Position();
    std::vector<ToyRef> sorted;
    for (const ToyRef& r : *allObjs) {
        if (r) {
            sorted.push_back(r);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](const ToyRef& a, const ToyRef& b) {
        return (a->GetTransform()->Position() - rootPos).SqrLength() <
               (b->GetTransform()->Position() - rootPos).SqrLength();
    });
    GameObject* anchors[2] = {BattleHelper::FindChild(root, "1"), BattleHelper::FindChild(root, "2")};
    ToyRef ends[2] = {anchors[0], anchors[1]};
    int counters[2] = {0, 0};
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        GameObject* toy = it->Get();
        if (toy == nullptr || !names.contains(toy->Name())) {
            continue;
        }
        BattleHelper::ChangeLayer(toy, Layers::DeleteObj());
        std::erase_if(*allObjs, [toy](const ToyRef& r) { return r.Get() == toy; });
        std::erase_if(restoreObjs, [toy](const ToyRef& r) { return r.Get() == toy; });
        eng::Rigidbody* body = toy->GetComponent<eng::Rigidbody>();
        if (body == nullptr) {
            body = toy->AddComponent<eng::Rigidbody>();
        }
        body->SetConstraints(eng::RigidbodyConstraints::FreezeAll);
        SetState(toy, ToyState::Pulled);
        const Vec3 p = toy->GetTransform()->Position();
        auto dist = [&](GameObject* a) {
            return a != nullptr ? (a->GetTransform()->Position() - p).SqrLength() : 1e30f;
        };
        const int c = dist(anchors[1]) < dist(anchors[0]) ? 1 : 0;
        const ToyRef leader = ends[c];
        counters[c] += 1;
        ends[c] = counters[c] % 10 == 0 ? ToyRef(anchors[c]) : ToyRef(toy);
        Run(_ObjTailgate(root, toy, leader, 1.0f / std::sqrt(static_cast<float>(counters[c])), delay, time,
                         lerpscale));
    }
    if (allObjs->empty()) {
        Result(true);
    }
}

eng::Routine BattleBase::_ObjTailgate(ToyRef root, ToyRef obj, ToyRef tail, float tailsize, float delay,
                                      float time, float lerpscale) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    if (GameObject* toy = obj.Get()) {
        BattleHelper::ChangeLayer(toy, Layers::DeleteObj());
    }
    co_await eng::Wait::Seconds(delay);
    float strength = 1.5f;
    Vec3 follow;
    if (obj && tail) {
        const Vec3 leader = tail->GetTransform()->Position();
        follow = leader + (obj->GetTransform()->Position() - leader).Normalized();
    }
    while (time > 0 && root && obj && tail) {
        const float dt = eng::Time::DeltaTime();
        time -= dt;
        Transform* t = obj->GetTransform();
        if (strength < 20) {
            t->SetPosition(Lerp(t->Position(), follow, strength * dt));
            strength += dt * lerpscale;
        } else {
            t->SetPosition(follow);
        }
        const Vec3 leader = tail->GetTransform()->Position();
        follow = leader + (follow - leader).Normalized() * tailsize;
        co_await eng::Wait::NextFrame();
    }
    if (GameObject* toy = obj.Get()) {
        const std::string name = toy->Name();
        AddSkillPart(name, toy->GetTransform()->Position());
        eng::Object::Destroy(toy);
        ++ledger.pulled;
    }
}

}  // namespace game
