// Bot: perception by rays over the screen, three strengths of decision, an item policy, and taps.
#include "tools/sim/Bot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battle/GuideBattleStage1.h"
#include "game/battle/Layers.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "tools/sim/SimBattle.h"

namespace game::sim {
namespace {

constexpr std::string_view kTouchPanel = "touch";
constexpr float kPickRange = 255;
// Item ids of the battle's buttons, by what they do.
constexpr int kUndo = 3001;
constexpr int kComplete = 3002;
constexpr int kShuffle = 3003;
constexpr int kFreeze = 3004;
constexpr int kBomb = 3005;
constexpr float kFreezeBelowShare = 0.2f;  // Of the time limit.
constexpr int kWaitFrames = 10;            // When there is nothing worth tapping.
constexpr int kStuckLooks = 3;             // Looks before a bot out of safe picks takes any toy.
constexpr float kTableMarginPx = 40;
constexpr float kCloserLook = 3;  // The closer look's grid is this much finer, and the closest's again.

int CountOf(const SlotView& slots, const std::string& kind) {
    for (size_t i = 0; i < slots.kinds.size(); ++i) {
        if (slots.kinds[i] == kind) {
            return slots.counts[i];
        }
    }
    return 0;
}

// Whether taking a toy of this kind now would fill the last slot without making three.
bool WouldFill(const SlotView& slots, const std::string& kind) {
    const bool completes = CountOf(slots, kind) + 1 >= PlayerData::composeNum;
    return !completes && slots.used + 1 >= slots.open;
}

// The lookahead's model: the slots as kinds and counts, the visible toys as counts per kind.
struct Model {
    std::map<std::string, int> slot;
    int used = 0;
    int open = 0;
    std::map<std::string, int> visible;
};

// Best score reachable in `depth` picks: merges are worth most, a full row loses everything, and
// a pair or single in the slots whose missing toys are in sight is worth a little.
float Search(Model& m, int depth) {
    float potential = 0;
    for (const auto& [kind, n] : m.slot) {
        if (n > 0 && m.visible[kind] >= PlayerData::composeNum - n) {
            potential += 0.3f * static_cast<float>(n);
        }
    }
    potential -= 0.15f * static_cast<float>(m.used);
    if (depth == 0) {
        return potential;
    }
    float best = potential;
    for (auto& [kind, seen] : m.visible) {
        if (seen == 0) {
            continue;
        }
        int& inSlot = m.slot[kind];
        const bool completes = inSlot + 1 >= PlayerData::composeNum;
        if (!completes && m.used + 1 >= m.open) {
            continue;  // Would fill the row: lost.
        }
        seen -= 1;
        float score = 0;
        if (completes) {
            const int before = inSlot;
            inSlot = 0;
            m.used -= before;
            score = 10 + Search(m, depth - 1);
            m.used += before;
            inSlot = before;
        } else {
            inSlot += 1;
            m.used += 1;
            score = Search(m, depth - 1);
            m.used -= 1;
            inSlot -= 1;
        }
        seen += 1;
        // Sooner merges count a little more than later ones.
        best = std::max(best, score * 0.99f);
    }
    return best;
}

}  // namespace

std::optional<BotStrength> ParseBotStrength(std::string_view name) {
    if (name == "random") {
        return BotStrength::Random;
    }
    if (name == "greedy") {
        return BotStrength::Greedy;
    }
    if (name == "lookahead") {
        return BotStrength::Lookahead;
    }
    return std::nullopt;
}

const char* BotStrengthName(BotStrength strength) {
    switch (strength) {
        case BotStrength::Random:
            return "random";
        case BotStrength::Greedy:
            return "greedy";
        case BotStrength::Lookahead:
            return "lookahead";
    }
    return "?";
}

namespace {

bool TouchPanelOnTop(eng::Vec2 screen) {
    const std::vector<eng::UiHit> ui = eng::EventSystem::RaycastAll(screen);
    return !ui.empty() && ui.front().gameObject && ui.front().gameObject->Name() == kTouchPanel;
}

// What a ray's hit stands for: a toy's part for the toy, the table for itself.
eng::GameObject* HitObject(const eng::RaycastHit& hit) {
    eng::GameObject* g = hit.gameObject.Get();
    if (g == nullptr) {
        return nullptr;
    }
    eng::Transform* parent = g->GetTransform()->Parent();
    return parent == nullptr || g->Layer() == Layers::Ground() ||
                   parent->GetGameObject()->Name() == "birthroot"
               ? g
               : parent->GetGameObject();
}

// The object the camera ray through a screen point meets first on the given layers, controls
// ignored; a toy's part stands for the toy.
eng::GameObject* FirstOnRay(eng::Vec2 screen, uint32_t layers) {
    eng::Camera* cam = eng::Camera::Main();
    if (cam == nullptr) {
        return nullptr;
    }
    const eng::Vec3 p = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
    // The nearest hit, as the screen takes the nearest of all its ray meets.
    eng::RaycastHit hit;
    if (!eng::Physics::Raycast(p, cam->GetTransform()->Forward(), kPickRange, layers, hit)) {
        return nullptr;
    }
    return HitObject(hit);
}

// What the eye meets, and what a press meets: the toys and the table. A toy sunk below the
// table's top is hidden behind it.
uint32_t SeenLayers() {
    return Layers::SceneObjMask() | Layers::GroundMask();
}

}  // namespace

eng::GameObject* ToyAt(eng::Vec2 screen) {
    if (!TouchPanelOnTop(screen)) {
        return nullptr;
    }
    eng::GameObject* g = FirstOnRay(screen, SeenLayers());
    return g != nullptr && g->Layer() != Layers::Ground() ? g : nullptr;
}

Bot::Bot(BotOptions options) : options_(options), rng_(options.seed) {}

BotView Bot::Look() const {
    return Look(options_.gridPx);
}

BotView Bot::Look(float gridPx) const {
    BotView view;
    const BattleBase* b = GlobalData::battleInfo.get();
    BattleUI* ui = BattleHelper::battleUI.Get();
    if (b == nullptr || ui == nullptr) {
        return view;
    }
    view.timeLeft = b->clock.time;

    // The slot row as it is drawn: the toys standing in it, by kind.
    view.slots.open = PlayerData::RestoreCount();
    view.slots.used = static_cast<int>(b->slots.restoreObjs.size());
    for (const auto& r : b->slots.restoreObjs) {
        if (!r || b->slots.composeIDs.contains(r->Name()) || b->slots.composeIngIDs.contains(r->Name())) {
            view.slots.leaving += r ? 1 : 0;
            continue;
        }
        auto it = std::find(view.slots.kinds.begin(), view.slots.kinds.end(), r->Name());
        if (it == view.slots.kinds.end()) {
            view.slots.kinds.push_back(r->Name());
            view.slots.counts.push_back(1);
        } else {
            view.slots.counts[static_cast<size_t>(it - view.slots.kinds.begin())] += 1;
        }
    }

    // The item buttons that are showing.
    if (eng::Transform* root = ui->GetTransform()->Find("bottom/root")) {
        for (size_t i = 0; i < b->items.UseItemsID.size(); ++i) {
            eng::Transform* button = root->Find("btn" + std::to_string(i + 1));
            if (button == nullptr || !button->GetGameObject()->ActiveInHierarchy()) {
                continue;
            }
            const auto* rect = button->GetGameObject()->GetComponent<eng::RectTransform>();
            if (rect == nullptr) {
                continue;
            }
            view.items.push_back({static_cast<int>(i), b->items.UseItemsID[i], rect->ScreenCenter(),
                                  b->UseItemIsMax(static_cast<int>(i))});
        }
    }

    // The tutorial's finger under its dark mask: the only place a tap does anything.
    if (const auto* guide = dynamic_cast<const GuideBattleStage1*>(b)) {
        if (const GuideUI* g = guide->guideUI.Get();
            g != nullptr && g->guideObj && g->maskBg && g->maskBg->ActiveInHierarchy()) {
            const eng::Vec3 s = g->TargetScreenPoint();
            view.guideTap = eng::Vec2{s.x, s.y};
        }
    }

    // The toys: what each ray of the grid meets first.
    struct Acc {
        eng::Vec2 sum;
        std::vector<eng::Vec2> points;
    };
    std::unordered_map<eng::GameObject*, Acc> seen;
    std::vector<eng::GameObject*> order;
    // Over the table: the screen's drag area (the tray's corners as the camera shows them), with a
    // margin for toys heaped against its rim.
    const float w = static_cast<float>(eng::Screen::Width());
    const float h = static_cast<float>(eng::Screen::Height());
    const eng::Vec4 r = ui->safeRect;
    const float left = std::max(0.0f, std::min(r.x, r.z) - kTableMarginPx);
    const float right = std::min(w, std::max(r.x, r.z) + kTableMarginPx);
    const float bottom = std::max(0.0f, std::min(r.y, r.w) - kTableMarginPx);
    const float top = std::min(h, std::max(r.y, r.w) + kTableMarginPx);
    eng::Camera* cam = eng::Camera::Main();
    if (cam == nullptr) {
        return view;
    }
    const float step = gridPx;
    grid_.clear();
    origins_.clear();
    for (float y = bottom + step / 2; y < top; y += step) {
        for (float x = left + step / 2; x < right; x += step) {
            grid_.push_back({x, y});
            origins_.push_back(cam->ScreenToWorldPoint({x, y, 0}));
        }
    }
    // One batch: nothing moves between the rays of a look.
    eng::Physics::RaycastParallel(origins_, cam->GetTransform()->Forward(), kPickRange, SeenLayers(), hits_);
    for (size_t i = 0; i < grid_.size(); ++i) {
        eng::GameObject* toy = HitObject(hits_[i]);
        if (toy == nullptr || toy->GetComponent<Toy>() == nullptr) {
            continue;
        }
        auto [it, fresh] = seen.try_emplace(toy);
        if (fresh) {
            order.push_back(toy);
        }
        it->second.sum = it->second.sum + grid_[i];
        it->second.points.push_back(grid_[i]);
    }
    const auto inSlot = [b](const eng::GameObject* g) {
        return std::any_of(b->slots.restoreObjs.begin(), b->slots.restoreObjs.end(),
                           [g](const auto& r) { return r.Get() == g; });
    };
    for (eng::GameObject* toy : order) {
        if (inSlot(toy)) {
            continue;  // Standing in the row: a tap there takes nothing.
        }
        // Tap points: the grid points over it, nearest the middle of what shows first. Whether a
        // press there reaches the pile (no button or window over it) is asked when the bot is
        // about to tap: hit-testing the canvases costs more than a ray, and most toys seen are
        // never tapped before the next look.
        Acc& a = seen[toy];
        const eng::Vec2 mid = a.sum * (1.0f / static_cast<float>(a.points.size()));
        std::sort(a.points.begin(), a.points.end(),
                  [mid](eng::Vec2 l, eng::Vec2 r) { return (l - mid).Length() < (r - mid).Length(); });
        view.toys.push_back(
            {toy, toy->Name(), a.points.front(), static_cast<int>(a.points.size()), a.points});
    }
    return view;
}

const SeenToy* Bot::PickRandom(const BotView& view) {
    if (view.toys.empty()) {
        return nullptr;
    }
    std::uniform_int_distribution<size_t> pick(0, view.toys.size() - 1);
    return &view.toys[pick(rng_)];
}

const SeenToy* Bot::PickGreedy(const BotView& view) const {
    // The kinds already in the slots first (a pair before a single), then the kind that shows the
    // most toys; never a kind that would fill the row; the most visible toy of the kind.
    std::map<std::string, int> visible;
    for (const SeenToy& t : view.toys) {
        visible[t.kind] += 1;
    }
    const SeenToy* best = nullptr;
    std::tuple<int, int, int> bestKey{-1, -1, -1};
    for (const SeenToy& t : view.toys) {
        if (WouldFill(view.slots, t.kind)) {
            continue;
        }
        const std::tuple<int, int, int> key{CountOf(view.slots, t.kind), visible[t.kind], t.rays};
        if (best == nullptr || key > bestKey) {
            best = &t;
            bestKey = key;
        }
    }
    return best;
}

const SeenToy* Bot::PickLookahead(const BotView& view) const {
    Model m;
    m.used = view.slots.used;
    m.open = view.slots.open;
    for (size_t i = 0; i < view.slots.kinds.size(); ++i) {
        m.slot[view.slots.kinds[i]] = view.slots.counts[i];
    }
    for (const SeenToy& t : view.toys) {
        m.visible[t.kind] += 1;
    }
    std::string bestKind;
    float bestScore = -1e9f;
    for (auto& [kind, seen] : m.visible) {
        if (WouldFill(view.slots, kind)) {
            continue;
        }
        int& inSlot = m.slot[kind];
        const bool completes = inSlot + 1 >= PlayerData::composeNum;
        seen -= 1;
        float score = 0;
        if (completes) {
            const int before = inSlot;
            inSlot = 0;
            m.used -= before;
            score = 10 + Search(m, options_.lookahead - 1);
            m.used += before;
            inSlot = before;
        } else {
            inSlot += 1;
            m.used += 1;
            score = Search(m, options_.lookahead - 1);
            m.used -= 1;
            inSlot -= 1;
        }
        seen += 1;
        if (score > bestScore) {
            bestScore = score;
            bestKind = kind;
        }
    }
    const SeenToy* best = nullptr;
    for (const SeenToy& t : view.toys) {
        if (t.kind == bestKind && (best == nullptr || t.rays > best->rays)) {
            best = &t;
        }
    }
    return best;
}

std::optional<int> Bot::ItemToUse(const BotView& view, const SeenToy* pick) const {
    auto button = [&view](int itemId) -> std::optional<int> {
        for (const ItemButton& b : view.items) {
            if (b.itemId == itemId && !b.spent) {
                return b.index;
            }
        }
        return std::nullopt;
    };
    const BattleBase* b = GlobalData::battleInfo.get();
    const float limit = b != nullptr ? static_cast<float>(b->stageCfg.times) : 0;
    if (limit > 0 && view.timeLeft < kFreezeBelowShare * limit) {
        if (auto i = button(kFreeze)) {
            return i;
        }
    }
    if (pick != nullptr) {
        return std::nullopt;
    }
    // Stuck: nothing to take without filling the row, or nothing in sight.
    if (view.slots.used > 0) {
        for (int id : {kComplete, kUndo}) {
            if (auto i = button(id)) {
                return i;
            }
        }
    }
    for (int id : {kShuffle, kBomb}) {
        if (auto i = button(id)) {
            return i;
        }
    }
    return std::nullopt;
}

BotAction Bot::Decide(const BotView& view) {
    BotAction action;
    if (view.guideTap) {
        action.kind = BotAction::Kind::TapGuide;
        action.point = *view.guideTap;
        return action;
    }
    const SeenToy* pick = nullptr;
    switch (options_.strength) {
        case BotStrength::Random:
            pick = PickRandom(view);
            break;
        case BotStrength::Greedy:
            pick = PickGreedy(view);
            break;
        case BotStrength::Lookahead:
            pick = PickLookahead(view);
            break;
    }
    if (options_.useItems) {
        if (std::optional<int> item = ItemToUse(view, pick)) {
            for (const ItemButton& b : view.items) {
                if (b.index == *item) {
                    action.kind = BotAction::Kind::TapItem;
                    action.point = b.centre;
                    action.itemIndex = b.index;
                    return action;
                }
            }
        }
    }
    if (pick == nullptr && !view.toys.empty()) {
        // Every toy in sight would fill the row. A merge under way frees its slots soon, and the
        // pile may still be settling, so look again a few times; then take the toy of the
        // fullest kind, as a player out of moves would.
        if (view.slots.leaving > 0) {
            return action;
        }
        if (stuckLooks_ < kStuckLooks) {
            ++stuckLooks_;
            return action;
        }
        for (const SeenToy& t : view.toys) {
            if (pick == nullptr || CountOf(view.slots, t.kind) > CountOf(view.slots, pick->kind)) {
                pick = &t;
            }
        }
    }
    if (pick != nullptr) {
        action.kind = BotAction::Kind::TapToy;
        action.point = pick->tapPoint;
        action.toy = pick;
    }
    return action;
}

BotAction Bot::Step(SimBattle& level) {
    return Step(level.App());
}

BotAction Bot::Step(eng::Headless& app) {
    BotView view;
    BotAction action;
    // Looks at the grid spacing given and decides. A toy whose every point lies under a control,
    // or where a press would meet something else first, is out of reach: it is dropped from the
    // view and the bot decides again.
    const auto lookAndDecide = [&](float gridPx) {
        view = Look(gridPx);
        action = Decide(view);
        while (action.kind == BotAction::Kind::TapToy) {
            const SeenToy& toy = *action.toy;
            const auto reach = std::find_if(toy.points.begin(), toy.points.end(), [&toy](eng::Vec2 p) {
                return TouchPanelOnTop(p) && FirstOnRay(p, SeenLayers()) == toy.toy;
            });
            if (reach != toy.points.end()) {
                action.point = *reach;
                return;
            }
            view.toys.erase(view.toys.begin() + (action.toy - view.toys.data()));
            action = Decide(view);
        }
    };
    lookAndDecide(options_.gridPx);
    // Nothing worth a tap at a glance: a closer look finds the small and the half-hidden toys
    // (a flat coin seen edge-on can fall between the points of the grid).
    // Taken when nothing is in reach, or just before the bot gives up on a safe pick.
    if (action.kind == BotAction::Kind::Wait && (view.toys.empty() || stuckLooks_ == kStuckLooks)) {
        lookAndDecide(options_.gridPx / kCloserLook);
    }
    // Still nothing in reach while toys wait in the slots for the rest of their kind: a toy
    // standing on its edge shows as a sliver thinner than the closer grid, and a player who knows
    // a toy is left searches the table for it.
    if (action.kind == BotAction::Kind::Wait && view.toys.empty() && view.slots.used > 0) {
        lookAndDecide(options_.gridPx / (kCloserLook * kCloserLook));
    }
    switch (action.kind) {
        case BotAction::Kind::Wait:
            app.StepFrames(kWaitFrames);
            return action;
        case BotAction::Kind::TapToy: {
            // Only a tap ends being stuck, not a pick then dropped as out of reach: a toy whose
            // points the screen's ray does not reach would otherwise keep the bot from ever
            // taking the closer look that finds the toy it needs.
            stuckLooks_ = 0;
            SeenToy meant = *action.toy;
            meant.tapPoint = action.point;
            action.toy = nullptr;  // The view dies here.
            if (onAim) {
                onAim(meant);
            }
            app.PointerDown(action.point);
            app.StepFrames(1);
            if (onToyTap) {
                BattleUI* ui = BattleHelper::battleUI.Get();
                onToyTap(meant, ui != nullptr ? ui->selectObj.Get() : nullptr);
            }
            app.PointerUp(action.point);
            app.StepFrames(1);
            break;
        }
        case BotAction::Kind::TapItem:
        case BotAction::Kind::TapGuide:
            app.Tap(action.point);
            break;
    }
    const float pace =
        options_.secondsPerTap + options_.secondsPerSeenToy * static_cast<float>(view.toys.size());
    app.StepFrames(std::max(options_.thinkFrames, static_cast<int>(std::lround(pace / app.FrameSec())) - 2));
    return action;
}

LevelRun Bot::Play(SimBattle& level, int maxFrames) {
    LevelRun run;
    int frames = 0;
    std::shared_ptr<BattleBase> battle = GlobalData::battleInfo;
    const int start = BattleReplay::BattleFrame();
    // A toy drop that leaves the pile stuck (the bot waits) is still bounded by the level's clock.
    while (level.InBattle() && frames < maxFrames) {
        const BotAction a = Step(level);
        run.taps += a.kind == BotAction::Kind::Wait ? 0 : 1;
        frames = BattleReplay::BattleFrame() - start;
    }
    run.frames = frames;
    if (battle && !level.InBattle()) {
        run.ended = true;
        run.win = BattleReplay::Last().win;
        run.timeLimit = static_cast<float>(battle->stageCfg.times);
        run.secondsUsed = battle->clock.oneBattleTime;
        run.merges = battle->combo.composeCount;
        run.bestCombo = battle->combo.maxComposeCount;
        run.gold = battle->Gold();
        run.stars = battle->StarNum();
        for (int n : battle->items.UseItemCount) {
            run.itemsUsed += n;
        }
    }
    return run;
}

}  // namespace game::sim
