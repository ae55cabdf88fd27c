// BattleBase's skills and items: the item buttons, the skill dispatcher with every skill's effect
// (flights to the counters, the effect objects that sweep the table, the bomb), the counting of
// toys a skill took away, and the miracle upgrades applied at the start of play.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/app/Screen.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/Bomb.h"
#include "game/battle/ComposeSkill.h"
#include "game/battle/Layers.h"
#include "game/battle/SceneCollider.h"
#include "game/battlefront/BattleUI.h"
#include "game/features/TaskItem.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/UIManager.h"

namespace game {

using eng::GameObject;
using eng::Transform;
using eng::Vec2;
using eng::Vec3;

namespace {

constexpr int kWindChanceRow = 12;  // global: percent of wind/random skills that stay a whirlwind.
constexpr int kWindArtToy = 2011;   // The whirlwind's art when an item (no toy) asks for it.
// The clips play slower than authored, so CreateSkillObj divides a clip's length by this same
// factor when it sets the lifetime of the effect object.
constexpr float kSkillClipSpeed = 0.7f;
constexpr float kInstanceSpacingPx = 20;
constexpr float kBombReach = 1.5f;  // A pile bomb hits the kinds of the two toys this near.
constexpr int kBombPileKinds = 2;

// Base offsets of the effect objects; instance d places it by OffsetFor.
constexpr Vec3 kRocketOffset{2, 0, 0};
constexpr Vec3 kTrainOffset{0, 0, 2};
constexpr Vec3 kWindOffset{2, 0, 0};

// A single object starts in the middle, a second one to the side, a third one mirrored.
Vec3 OffsetFor(int d, Vec3 base) {
    // For the rocket's base of (2, 0, 0), instance 1 stands at x = 2 and instance 2 at x = -2.
    // Instance 0 and those from 3 on get a zero offset, so a fourth object lies on the first. The
    // mirrored case drops y, which is 0 in the bases passed here.
    if (d == 1) {
        return base;
    }
    if (d == 2) {
        return {-base.x, 0, -base.z};
    }
    return {};
}

// Sideways start direction of instance d of a freeze or add-time flight: the first drifts a little
// to either side, the second goes to negative x and the third to positive x, so the icons fan out.
// From the fourth on the direction is zero.
Vec3 StartDirection(int d) {
    switch (d) {
        case 0:
            return {eng::Random::Range(-0.5f, 0.5f), 0, 0};
        case 1:
            return {-eng::Random::Range(0.5f, 1.0f), 0, 0};
        case 2:
            return {eng::Random::Range(0.5f, 1.0f), 0, 0};
        default:
            return {};
    }
}

// Compares the objects behind the references. The callers pass a living toy, because a null obj
// would match a reference whose object is gone.
bool InList(const std::vector<BattleBase::ToyRef>& list, const GameObject* obj) {
    return std::any_of(list.begin(), list.end(), [obj](const auto& r) { return r.Get() == obj; });
}

// Without a main camera the result is the screen origin. UseSkill clamps its starting point
// afterwards, so a skill fired from there still starts inside the screen.
Vec3 ToScreen(Vec3 world) {
    eng::Camera* camera = eng::Camera::Main();
    return camera != nullptr ? camera->WorldToScreenPoint(world) : Vec3{};
}

// The banner belongs to the battle screen; a battle run without one shows none.
void ShowSkillImg(int itemid) {
    if (BattleUI* ui = BattleHelper::battleUI.Get()) {
        ui->ShowSkillImg(itemid);
    }
}

// A missing text, broken JSON and a clip that cannot be built all come back as a failed Result,
// which lets CreateSkillObj log the reason and carry on with an effect that does not move.
eng::Result<eng::AnimationClip> LoadSkillClip(int skillid) {
    const std::string path = fmt::format("skill/{}", skillid);
    eng::Result<std::string> text = eng::Resources::LoadText(path);
    if (!text) {
        return eng::Fail(text.error().message);
    }
    // With exceptions switched off by the last argument, a syntax error yields a discarded value,
    // so the test below is what catches bad JSON.
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) {
        return eng::Fail(fmt::format("{} is not valid JSON", path));
    }
    return eng::AnimationClip::FromJson(parsed);
}

// Puts the missing toys of one kind into the slots: the kind of the first incomplete group there,
// or a random kind. False, with nothing moved, when the slots have no room for the whole group.
bool ComposeOneGroup(BattleBase& b) {
    // A negative index means that the row holds no incomplete group, which sends the choice to the
    // random branch below.
    const int k = b.GetFirstIndex(true);
    std::string kind;
    int n = 0;
    if (k >= 0) {
        kind = b.slots.restoreObjs[static_cast<size_t>(k)]->Name();
        // Counted by object name, not by Toy::id: toys that have begun to merge carry a group name
        // with an extra digit, so they do not add to the count of a new run of their kind.
        std::map<std::string, int> groups;
        for (const BattleBase::ToyRef& r : b.slots.restoreObjs) {
            if (r) {
                ++groups[r->Name()];
            }
        }
        // Slots taken by other unfinished kinds. Groups that have reached composeNum are left out,
        // since they are about to leave the row.
        int others = 0;
        for (const auto& [name, count] : groups) {
            if (name != kind && count < PlayerData::composeNum) {
                others += count;
            }
        }
        // The chosen kind needs composeNum slots in total, including those it already holds. With
        // 7 usable slots and groups of three, two B, two C and one A to complete give others = 4
        // and 4 + 3 = 7, which fits; one more odd toy makes 8 and the skill is refused before
        // anything has moved.
        if (others + PlayerData::composeNum > PlayerData::RestoreCount()) {
            eng::Log::Info("无法合成");
            return false;
        }
        // Toys of the kind already in the row count towards the group, so the loop at the end
        // moves just the missing ones.
        n = groups[kind];
    } else {
        // The draw is made over living toys, not over kinds, so a kind with more toys left is more
        // likely to be picked. n stays 0 here, and a whole group is moved.
        std::vector<GameObject*> living;
        for (const BattleBase::ToyRef& r : *b.pile.allObjs) {
            if (r) {
                living.push_back(r.Get());
            }
        }
        if (living.empty()) {
            return false;
        }
        kind = living[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(living.size())))]->Name();
    }
    // The candidates are copied into a list of their own before any toy moves, so the loop that
    // calls SetObjectStat does not walk the pile or the slot row while they may change.
    std::vector<BattleBase::ToyRef> byX;
    for (const BattleBase::ToyRef& r : *b.pile.allObjs) {
        if (r && r->Name() == kind && !InList(b.slots.restoreObjs, r.Get())) {
            byX.push_back(r);
        }
    }
    // Toys enter the slots from left to right by world x; the stable sort keeps pile order for
    // equal x.
    std::stable_sort(byX.begin(), byX.end(),
                     [](const BattleBase::ToyRef& lhs, const BattleBase::ToyRef& rhs) {
                         return lhs->GetTransform()->Position().x < rhs->GetTransform()->Position().x;
                     });
    // With one toy already in the row n starts at 1, so two more are moved and the third candidate
    // is left on the table. The reference is resolved again for each toy, in case it went away
    // meanwhile.
    for (const BattleBase::ToyRef& r : byX) {
        if (n >= PlayerData::composeNum) {
            break;
        }
        if (GameObject* toy = r.Get()) {
            b.SetObjectStat(toy, true);
            ++n;
        }
    }
    return true;
}

}  // namespace

// ---- item buttons -------------------------------------------------------------------------------

bool BattleBase::UseItemIsMax(int index) const {
    // An index outside either list counts as used up, so a caller that tests this first never
    // reads past the end.
    if (index < 0 || index >= static_cast<int>(items.UseItemCount.size()) ||
        index >= static_cast<int>(items.UseItemMax.size())) {
        return true;
    }
    // With a maximum of 2, counts 0 and 1 still allow a use and 2 does not; a maximum of 0 blocks
    // the item from the start.
    return items.UseItemCount[static_cast<size_t>(index)] >= items.UseItemMax[static_cast<size_t>(index)];
}

// An item in stock is used at once and taken from the stock; without stock the player is offered a
// video, and a finished one grants the same use for free. Both ways end in _UseItem. UseItemIsMax
// does not look at UseItemsID, hence the extra bound here.
void BattleBase::UseItem(int index) {
    if (UseItemIsMax(index) || !GlobalData::InBattle || index >= static_cast<int>(items.UseItemsID.size())) {
        return;
    }
    const int itemid = items.UseItemsID[static_cast<size_t>(index)];
    const auto row = Configs::item().find(itemid);
    if (row == Configs::item().end()) {
        ENG_LOG_WARN("game", "UseItem: item {} is not in the item table", itemid);
        return;
    }
    // Read now, because the effect may start much later, after a video and a wait, when the
    // pointer is no longer on the button.
    const Vec2 pointer = eng::Input::MousePosition();
    if (ItemsManager::GetItemNum(itemid) > 0) {
        Run(_UseItem(index, pointer, true, 0));
        return;
    }
    // A video for a throw-back with nothing to throw back would buy nothing.
    if (row->second.effect == static_cast<int>(ComposeSkill::ret) && GetFirstIndex(false) == -1) {
        return;
    }
    // The video's callback can arrive after the battle has ended, so it holds a weak reference and
    // does nothing once the battle is gone.
    std::weak_ptr<BattleBase> weak = weak_from_this();
    SDKManager::instance().WatchVideo(
        VideoType::skill,
        [weak, index, pointer](bool finished) {
            // A video that was broken off grants nothing.
            if (!finished) {
                return;
            }
            eng::Log::Info("观看广告");
            // sub is false because this use was paid with the video and the stock must stay as it
            // is. The wait of one second comes before the effect.
            if (auto battle = weak.lock()) {
                Run(battle->_UseItem(index, pointer, false, 1));
            }
        },
        {}, true, true);
}

eng::Routine BattleBase::_UseItem(int index, Vec2 pointer, bool sub, float waitSec) {
    // Holds the battle alive across the wait, since the routine touches its members afterwards.
    const std::shared_ptr<BattleBase> self = shared_from_this();
    TaskItem::Raise(TaskItem::kItemsUsed);
    if (waitSec > 0) {
        co_await eng::Wait::Seconds(waitSec);
    }
    const int itemid = items.UseItemsID[static_cast<size_t>(index)];
    const auto row = Configs::item().find(itemid);
    if (row == Configs::item().end()) {
        co_return;
    }
    // An item has no toy, so 0 is passed as the toy id; the wind case swaps in its own art for
    // that. When UseSkill returns false the routine ends here, and neither the use count nor the
    // stock nor the report is touched.
    if (!UseSkill(0, row->second.effect, row->second.number, row->second.parameter, pointer, true)) {
        co_return;
    }
    items.UseItemCount[static_cast<size_t>(index)] += 1;
    // The stock is reduced after the skill has run, so a failure here can no longer undo the use
    // and is just logged. For a video use, sub stops the test before SubItem is called.
    if (sub && !ItemsManager::SubItem(itemid, 1)) {
        ENG_LOG_WARN("game", "UseItem: item {} was used but none was left to take", itemid);
    }
    SDKManager::instance().Report(EventName::itemuse, ReportParams{{"id", std::to_string(itemid)}});
}

// ---- the dispatcher -----------------------------------------------------------------------------

bool BattleBase::UseSkill(const std::string& name, Vec3 screenPos) {
    // The name must be the plain decimal id of the kind. Text such as "12x" stops the parse early
    // and is refused, as is an empty name. A merge group's name would parse as a different number
    // because of its extra digit, so callers have to pass the kind.
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size()) {
        return false;
    }
    const auto it = Configs::toies().find(id);
    if (it == Configs::toies().end()) {
        return false;
    }
    return UseSkill(id, it->second.effect, it->second.number, it->second.parameter,
                    {screenPos.x, screenPos.y}, false);
}

// Dispatches one skill, repeated num times. isbtn tells an item button from a toy: a toy's skill
// shows the banner, and a button's first bomb may aim at the slots. The result matters to
// _UseItem, which charges the item on true.
bool BattleBase::UseSkill(int itemid, int skillid, int num, int value, Vec2 srcScreen, bool isbtn) {
    // The range is tested before the number is cast to the enum. redpacket serves as the upper
    // bound, so a skill added with a higher value is refused until this bound moves with it.
    if (skillid <= 0 || skillid > static_cast<int>(ComposeSkill::redpacket)) {
        return false;  // A plain toy fires nothing.
    }
    // The cases below dereference pile.allObjs without a test of their own and rely on this one.
    if (!pile.allObjs || !GlobalData::InBattle) {
        return false;
    }
    if (!isbtn) {
        ShowSkillImg(itemid);
    }
    const float w = static_cast<float>(eng::Screen::Width());
    const float h = static_cast<float>(eng::Screen::Height());
    // Keeps the start of the effect away from the screen edges: on a screen 1000 wide and 2000
    // high, x stays within 100 to 900 and y within 0 to 1600.
    const float x = std::clamp(srcScreen.x, 0.1f * w, 0.9f * w);
    const float y = std::clamp(srcScreen.y, 0.0f, 0.8f * h);
    GameObject* battle = BattleRoot();
    Transform* skillRoot = battle != nullptr ? battle->GetTransform()->Find("skillRoot") : nullptr;
    if (num < 1) {
        return true;
    }
    // The effects call back later, when the battle may be gone, so the callbacks below capture
    // this weak reference instead of the battle itself.
    std::weak_ptr<BattleBase> weak = weak_from_this();
    const auto skill = static_cast<ComposeSkill>(skillid);
    for (int d = 0; d < num; ++d) {
        // Spreads the instances evenly around x. With x = 500 and num = 3 they start at 480, 500
        // and 520; a single one starts at 500.
        const Vec2 p{x - kInstanceSpacingPx / 2 * static_cast<float>(num - 1) +
                         kInstanceSpacingPx * static_cast<float>(d),
                     y};
        const Vec3 dir = StartDirection(d);
        switch (skill) {
            case ComposeSkill::none:
                return false;
            case ComposeSkill::compose:
                if (!ComposeOneGroup(*this)) {
                    return false;
                }
                break;
            case ComposeSkill::freeze:
                // The freeze time is added by the callback given to the flight, not at this point,
                // so the clock runs on until that callback comes.
                BattleHelper::EffectCreate("freeze", p, BattleHelper::timePos, dir, 1, 0, [weak, value] {
                    if (auto battle = weak.lock()) {
                        battle->AddFreezeTime(static_cast<float>(value));
                    }
                });
                break;
            case ComposeSkill::ret:
                // The index is asked for again in each round because the throw-back before it
                // changed the row. With num = 3 up to three toys go back, and an empty row leaves
                // nothing to do.
                if (const int k = GetFirstIndex(false); k >= 0) {
                    SetObjectStat(slots.restoreObjs[static_cast<size_t>(k)].Get(), false);
                }
                break;
            case ComposeSkill::horn:
                // The horn is a shuffle with a sound. The shared branch returns in the first
                // round, so num does not start several shuffles at once.
                AudioManager::PlaySound(AudioNames::horn);
                [[fallthrough]];
            case ComposeSkill::shuffle:
                Run(Shuffle(true, true, 10));
                return true;
            case ComposeSkill::bomb: {
                const Vec3 at = BattleHelper::ScreenToWorldPos(p) + Vec3{0, 0, 1};
                // Only the first bomb of an item button is aimed at the slots, and only while
                // GetFirstIndex finds something there. The rest fall into the pile 0.1 seconds
                // apart, so that instance 2 waits 0.2 seconds.
                if (d == 0 && isbtn && GetFirstIndex(true) >= 0) {
                    CreateBomb(at, false, 0);
                } else {
                    CreateBomb(at, true, 0.1f * static_cast<float>(d));
                }
                break;
            }
            case ComposeSkill::addtime:
                BattleHelper::EffectCreate("time", p, BattleHelper::timePos, dir, 2, 0, [weak, value] {
                    if (auto battle = weak.lock()) {
                        battle->AddTime(static_cast<float>(value));
                    }
                });
                break;
            case ComposeSkill::magnet: {
                // The random spot takes effect from the second magnet on, since OffsetFor puts
                // instance 0 in the middle whatever the base is.
                const Vec3 base{eng::Random::Range(-4.0f, 4.0f), 0, eng::Random::Range(-4.0f, 4.0f)};
                GameObject* node = CreateSkillObj(itemid, skillid, OffsetFor(d, base), skillRoot);
                // The reason is already logged by CreateSkillObj. The break leaves the switch, not
                // the loop, so the next instance is still tried.
                if (node == nullptr) {
                    break;
                }
                const Vec3 from = node->GetTransform()->Position();
                // Toys in the slots stay in allObjs until their group is complete, so they have to
                // be filtered out to get those lying on the table.
                std::vector<GameObject*> onTable;
                for (const ToyRef& r : *pile.allObjs) {
                    if (r && !InList(slots.restoreObjs, r.Get())) {
                        onTable.push_back(r.Get());
                    }
                }
                // Squared distances give the same order as real ones and save the roots.
                std::stable_sort(onTable.begin(), onTable.end(), [from](GameObject* a, GameObject* b) {
                    return (a->GetTransform()->Position() - from).SqrLength() <
                           (b->GetTransform()->Position() - from).SqrLength();
                });
                // Takes the kinds of the nearest toys until value kinds are found. With value = 2
                // and the toys A, A, B, C by distance, the second A adds nothing, B fills the set
                // and the loop stops at C.
                std::set<std::string> kinds;
                for (GameObject* toy : onTable) {
                    if (static_cast<int>(kinds.size()) >= value) {
                        break;
                    }
                    kinds.insert(toy->Name());
                }
                ObjTailgate(kinds, node, 0.3f, 2, 12);
                break;
            }
            case ComposeSkill::rocket:
            case ComposeSkill::train: {
                const bool rocket = skill == ComposeSkill::rocket;
                GameObject* node = CreateSkillObj(
                    itemid, skillid, OffsetFor(d, rocket ? kRocketOffset : kTrainOffset), skillRoot);
                if (node == nullptr) {
                    break;
                }
                // Shared between the calls of the contact handler, so it remembers which kinds
                // this object has taken. Each rocket or train has its own set, so two of them may
                // take up to value kinds each.
                auto kinds = std::make_shared<std::set<std::string>>();
                const float lerpscale = rocket ? 10.0f : 4.0f;
                node->GetComponent<SceneCollider>()->colliderAction =
                    [weak, kinds, value, lerpscale](GameObject* effect, GameObject* toy) {
                        // After the end of play the slots may be held aside for the loss animation;
                        // a pull then would take a toy out from under it.
                        auto battle = weak.lock();
                        if (!battle || !GlobalData::InBattle || kinds->contains(toy->Name()) ||
                            static_cast<int>(kinds->size()) >= value) {
                            return;
                        }
                        // Recorded before the pull starts, so that further contacts with toys of
                        // the same kind do not start a second pull.
                        kinds->insert(toy->Name());
                        battle->ObjTailgate({toy->Name()}, effect, 0, 3, lerpscale);
                    };
                break;
            }
            case ComposeSkill::wind:
            case ComposeSkill::random: {
                // Stage 3 skips the draw and keeps the whirlwind; elsewhere the skill may turn
                // into a random other one.
                if (PlayerData::Stage() != 3) {
                    const auto chance = Configs::global().find(kWindChanceRow);
                    const float keep = chance != Configs::global().end()
                                           ? static_cast<float>(chance->second.variable) / 100.0f
                                           : 1.0f;
                    // With 70 in the table keep is 0.7, so draws from 0.7 up, about three in ten,
                    // are replaced. A missing row gives 1, which stands for 100 percent.
                    if (eng::Random::Value() >= keep) {
                        std::vector<const Configs::toiesItem*> rows;
                        // Rows with the random effect are left out, but wind rows stay in; drawing
                        // one leads back into this case, where the chance is rolled again.
                        for (const auto& [id, row] : Configs::toies()) {
                            if (row.effect > 0 && row.effect != static_cast<int>(ComposeSkill::random)) {
                                rows.push_back(&row);
                            }
                        }
                        if (!rows.empty()) {
                            const Configs::toiesItem* row = rows[static_cast<size_t>(
                                eng::Random::Range(0, static_cast<int>(rows.size())))];
                            // The drawn row brings its own number and parameter, and isbtn = false
                            // lets it show its own banner. It replaces this instance alone; the
                            // loop then goes on with the next.
                            UseSkill(row->id, row->effect, row->number, row->parameter, p, false);
                            break;
                        }
                    }
                }
                const int art = itemid == 0 ? kWindArtToy : itemid;
                if (!isbtn) {
                    ShowSkillImg(art);
                }
                // Wind and random both play the wind clip, so a random skill needs no clip under
                // its own number.
                GameObject* node = CreateSkillObj(art, static_cast<int>(ComposeSkill::wind),
                                                  OffsetFor(d, kWindOffset), skillRoot);
                if (node == nullptr) {
                    break;
                }
                auto kinds = std::make_shared<std::set<std::string>>();
                node->GetComponent<SceneCollider>()->colliderAction = [weak, kinds, value](GameObject* effect,
                                                                                           GameObject* toy) {
                    auto battle = weak.lock();
                    if (!battle || !GlobalData::InBattle) {
                        return;
                    }
                    const std::string& kind = toy->Name();
                    // The first value kinds are pulled in, and toys of later kinds are merely
                    // thrown about. With value = 2, A and B are pulled, C gets the push below, and
                    // another A is left alone because its pull is already running.
                    if (static_cast<int>(kinds->size()) < value && !kinds->contains(kind)) {
                        kinds->insert(kind);
                        battle->ObjTailgate({kind}, effect, 0, 5, 6);
                        return;
                    }
                    if (kinds->contains(kind)) {
                        return;
                    }
                    if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                        // v points from the toy to the whirlwind. The cross product with up is at
                        // right angles to it and adds the swirl; it uses the unnormalized v, so
                        // the swirl grows with horizontal distance. For v = (2, 0, 0) the sum is
                        // (1, 0.5, 1), a force of (10, 5, 10).
                        const Vec3 v = effect->GetTransform()->Position() - toy->GetTransform()->Position();
                        const Vec3 up = Vec3::Up();
                        body->AddForce((v.Normalized() + up * 0.5f + Vec3::Cross(v, up) * 0.5f) * 10.0f);
                    }
                };
                break;
            }
            case ComposeSkill::gold:
            case ComposeSkill::gold1:
                // Endless mode pays no gold for these skills, yet the call still reports success.
                if (PlayerData::IsEndless()) {
                    return true;
                }
                BattleHelper::EffectCreate(
                    "goldbig", p, BattleHelper::goldPos, Vec3::Up(), 3, 0, [weak, value] {
                        auto battle = weak.lock();
                        if (!battle) {
                            return;
                        }
                        // value is a percentage of the stage's gold. Multiplying first keeps small
                        // percentages from vanishing in the integer division: 15 percent of 50 is
                        // 750 / 100 = 7.
                        const int a = value * battle->stageCfg.gold / 100;
                        battle->earned.extrGold += a;
                        // The gold is already counted at this point; the counter and its animation
                        // are optional, so a battle without a screen earns the same.
                        if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->goldTxt) {
                            battle->ShowAddValue(a, ui->goldTxt->GetGameObject());
                        }
                        AudioManager::PlaySound(AudioNames::gold);
                    });
                break;
            case ComposeSkill::star:
                if (PlayerData::IsEndless()) {
                    return true;
                }
                BattleHelper::EffectCreate(
                    "starbig", p, BattleHelper::starPos, Vec3::Up(), 3, 0, [weak, value] {
                        auto battle = weak.lock();
                        if (!battle) {
                            return;
                        }
                        if (BattleUI* ui = BattleHelper::battleUI.Get();
                            ui != nullptr && ui->composeCountTxt) {
                            battle->ShowAddValue(value, ui->composeCountTxt->GetGameObject());
                        }
                        AudioManager::PlaySound(AudioNames::gold);
                        AudioManager::PlaySound(AudioNames::star);
                        battle->earned.extrComposeCount += value;
                    });
                break;
            case ComposeSkill::redpacket: {
                // Outside endless mode the effect alternates with the stage id: even ids take
                // success1, odd ids success2.
                const std::string name =
                    PlayerData::IsEndless() ? "success1" : fmt::format("success{}", stageCfg.id % 2 + 1);
                BattleHelper::EffectCreate(name, pile.birthObj, {0, 0, -2}, 3);
                AudioManager::PlaySound(AudioNames::yanhua);
                // The window needs server data with redOpen set; without it the player sees just
                // the effect and hears the sound.
                if (PlayerData::serverData() && PlayerData::serverData()->redOpen) {
                    UIManager::instance()->Show(eUIType::BattleRedPacketUI);
                }
                break;
            }
        }
    }
    return true;
}

// itemid selects the look and skillid the movement, so several toys can share one clip. On success
// the returned node carries a SceneCollider, which the callers fetch without a null test.
GameObject* BattleBase::CreateSkillObj(int itemid, int skillid, Vec3 offset, Transform* skillRoot) {
    auto tmpl = eng::LoadTemplate(fmt::format("skill/{}", itemid));
    if (!tmpl) {
        ENG_LOG_WARN("game", "UseSkill: {}", tmpl.error().message);
        return nullptr;
    }
    auto made = eng::Instantiate(**tmpl, skillRoot);
    if (!made) {
        ENG_LOG_WARN("game", "UseSkill: {}", made.error().message);
        return nullptr;
    }
    GameObject* obj = *made;
    // From here until the object is destroyed the combo bar stands still. With several instances
    // the last one made is the one that counts.
    skills.lastSkillObj = obj;
    if (!AudioManager::enable()) {
        if (auto* source = obj->GetComponent<eng::AudioSource>()) {
            source->SetEnabled(false);
        }
    }
    obj->GetTransform()->SetLocalPosition(offset);
    obj->SetActive(true);
    auto* collider = obj->GetComponentInChildren<eng::Collider>(true);
    if (collider == nullptr) {
        ENG_LOG_WARN("game", "UseSkill: skill/{} has no collider", itemid);
        // Without a collider the effect could not touch a toy. Destroying it also keeps it from
        // holding up the combo bar through lastSkillObj.
        eng::Object::Destroy(obj);
        return nullptr;
    }
    GameObject* node = collider->GetGameObject();
    node->AddComponent<SceneCollider>();
    // The collider is a trigger that its clip moves through the pile. It hears a sleeping pile
    // only while it rides with a body, so it keeps the frozen body its template gives it (or
    // gets one): a body neither falls nor is pushed, it only carries the trigger.
    eng::Rigidbody* body = collider->AttachedRigidbody();
    // The attached body may sit on a parent of the collider; a new one is added to the node itself
    // only when none is found.
    if (body == nullptr) {
        body = node->AddComponent<eng::Rigidbody>();
    }
    body->SetUseGravity(false);
    body->SetConstraints(eng::RigidbodyConstraints::FreezeAll);
    // The animation goes on the collider's node, so that the clip moves the very trigger that has
    // to sweep the toys.
    auto* anim = node->GetComponent<eng::Animation>();
    if (anim == nullptr) {
        anim = node->AddComponent<eng::Animation>();
    }
    const std::string clipName = std::to_string(skillid);
    // Stays 0 when the clip cannot be loaded; the effect then stands still and is removed after
    // half a second.
    float length = 0;
    if (auto clip = LoadSkillClip(skillid)) {
        clip->name = clipName;
        // Read before the clip is moved into the animation, because its contents are given away
        // there.
        length = clip->lengthSec;
        anim->AddClip(std::move(*clip));
        anim->Play(clipName, kSkillClipSpeed);
    } else {
        ENG_LOG_WARN("game", "UseSkill: the clip skill/{}: {}", skillid, clip.error().message);
    }
    // Playing time at the reduced speed plus half a second: a clip of 2.1 seconds runs for 2.1 /
    // 0.7 = 3 seconds and its object goes after 3.5.
    eng::Object::Destroy(obj, length / kSkillClipSpeed + 0.5f);
    return node;
}

// ---- the bomb -----------------------------------------------------------------------------------

void BattleBase::CreateBomb(Vec3 worldPos, bool toscene, float delay) {
    Run(_CreateBomb(worldPos, toscene, delay));
}

eng::Routine BattleBase::_CreateBomb(Vec3 worldPos, bool toscene, float delay) {
    // Keeps the battle alive during the delay; the contact handler set further down holds it
    // weakly, so a bomb in flight does not.
    const std::shared_ptr<BattleBase> self = shared_from_this();
    if (delay > 0) {
        co_await eng::Wait::Seconds(delay);
    }
    auto tmpl = eng::LoadTemplate("effect/bomb");
    if (!tmpl) {
        ENG_LOG_WARN("game", "CreateBomb: {}", tmpl.error().message);
        co_return;
    }
    GameObject* battle = BattleRoot();
    Transform* skillRoot = battle != nullptr ? battle->GetTransform()->Find("skillRoot") : nullptr;
    auto made = eng::Instantiate(**tmpl, skillRoot);
    if (!made) {
        ENG_LOG_WARN("game", "CreateBomb: {}", made.error().message);
        co_return;
    }
    GameObject* bomb = *made;
    BattleHelper::ChangeLayer(bomb, Layers::ThrowObj());
    bomb->GetTransform()->SetPosition(worldPos);
    auto* body = bomb->AddComponent<eng::Rigidbody>();
    // The slots may have emptied since the bomb was asked for: then there is nothing to aim at
    // (and no slot kind to blast), so it goes into the pile instead.
    const int first = toscene ? -1 : GetFirstIndex(true);
    const int last = toscene ? -1 : GetFirstIndex(false);
    // Must be settled before the contact handler is built, as that copies toscene and later
    // decides by it which kinds the blast takes.
    if (first < 0 || last < 0) {
        toscene = true;
    }
    std::weak_ptr<BattleBase> weak = self;
    bomb->AddComponent<Bomb>()->bombAction = [weak, toscene](const eng::Collision& contact) {
        // A bomb that lands after the end of play only explodes.
        if (auto b = weak.lock(); b != nullptr && GlobalData::InBattle) {
            // The centre of the blast is the bomb's own collider at the moment of contact; the
            // contact point stands in when that collider is not given.
            const Transform* own = contact.thisCollider ? contact.thisCollider->GetTransform() : nullptr;
            b->BombBlast(own != nullptr ? own->Position() : contact.point, toscene);
        }
    };
    Vec3 velocity;
    if (toscene) {
        // The throw is planned in the battle root's space, where the table's middle is the origin.
        // Without a root the world position is used as it is.
        const Vec3 local =
            battle != nullptr ? battle->GetTransform()->InverseTransformPoint(worldPos) : worldPos;
        const int k = eng::Random::Range(2, 15);
        float s = eng::Random::Range(0, 2) == 0 ? 1.0f : -1.0f;
        // Near the middle the bomb flies either way along z. Further than 1 unit out the sign is
        // forced towards the middle, so it is not thrown off the side it is already on.
        if (local.z < -1) {
            s = 1;
        } else if (local.z > 1) {
            s = -1;
        }
        // One second of flight carries the bomb to a local x between -5 and 5 wherever it starts:
        // from local.x = 3 the sideways speed lies between -8 and 2.
        velocity = {eng::Random::Range(-5 - local.x, 5 - local.x), eng::Random::Range(1.0f, 3.0f),
                    s * static_cast<float>(k)};
    } else {
        // Aims at the midpoint between the two toys found from either end of the row. The distance
        // is used directly as speed, so a bomb at x = 1 with the midpoint at x = 3 gets 2 per
        // second and covers the gap in one second.
        const Vec3 m = (slots.restoreObjs[static_cast<size_t>(first)]->GetTransform()->Position() +
                        slots.restoreObjs[static_cast<size_t>(last)]->GetTransform()->Position()) *
                       0.5f;
        velocity = {m.x - worldPos.x, 1, m.z - worldPos.z};
    }
    body->SetVelocity(velocity);
}

void BattleBase::BombBlast(Vec3 at, bool toscene) {
    if (!pile.allObjs) {
        return;
    }
    // The push reaches the whole pile, slot toys with a body included. The direction is
    // normalized, so its strength is 2 at any distance.
    for (const ToyRef& r : *pile.allObjs) {
        if (GameObject* toy = r.Get()) {
            if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                body->AddForceAtPosition((toy->GetTransform()->Position() - at).Normalized() * 2.0f, at,
                                         eng::ForceMode::Impulse);
            }
        }
    }
    std::set<std::string> kinds;
    if (toscene) {
        // Slot toys are left out when choosing what a pile bomb hits, but the removal below goes
        // by kind and takes them too if their kind was hit.
        std::vector<std::pair<float, GameObject*>> near;
        for (const ToyRef& r : *pile.allObjs) {
            GameObject* toy = r.Get();
            if (toy == nullptr || InList(slots.restoreObjs, toy)) {
                continue;
            }
            const float dist = Vec3::Distance(toy->GetTransform()->Position(), at);
            if (dist < kBombReach) {
                near.emplace_back(dist, toy);
            }
        }
        std::stable_sort(near.begin(), near.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Counts toys, not kinds: if the two nearest are of the same kind, just that one kind is
        // blasted.
        for (size_t i = 0; i < near.size() && static_cast<int>(i) < kBombPileKinds; ++i) {
            kinds.insert(near[i].second->Name());
        }
    } else {
        // A bomb on the slots takes the kinds found in the row, and the loop below also removes
        // their toys that still lie on the table.
        for (const ToyRef& r : slots.restoreObjs) {
            if (r) {
                kinds.insert(r->Name());
            }
        }
    }
    // Walks backwards because it erases as it goes: removing entry i shifts only the later ones,
    // which are done. The test compares before it decrements, so the unsigned index ends cleanly
    // after entry 0 and an empty pile is not entered.
    for (size_t i = pile.allObjs->size(); i-- > 0;) {
        GameObject* toy = (*pile.allObjs)[i].Get();
        if (toy == nullptr || !kinds.contains(toy->Name())) {
            continue;
        }
        // Name and position are handed over while the toy still exists. A kind with three toys
        // left makes three such calls, which add up to one merge in _AddSkillPart.
        AddSkillPart(toy->Name(), toy->GetTransform()->Position());
        // Taken out of the row as well, so the slots keep no reference to a destroyed toy.
        std::erase_if(slots.restoreObjs, [toy](const ToyRef& r) { return r.Get() == toy; });
        SetState(toy, ToyState::Pulled);
        eng::Object::Destroy(toy);
        ++pile.ledger.pulled;
        pile.allObjs->erase(pile.allObjs->begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A blast can take the last toys without any merge in the slots, so the win has to be noticed
    // here too.
    if (pile.allObjs->empty()) {
        Result(true);
    }
}

// ---- counting what skills took ------------------------------------------------------------------

void BattleBase::AddSkillPart(const std::string& name, Vec3 position) {
    Run(_AddSkillPart(name, position));
}

// The name is taken by value because the routine runs on after the toy it came from is destroyed.
eng::Routine BattleBase::_AddSkillPart(std::string name, Vec3 position) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    // Puts the counting off to the next frame, when BombBlast has finished its loop; the merge and
    // the skill fired below may change the pile it is walking.
    co_await eng::Wait::NextFrame();
    const Vec3 screen = ToScreen(position);
    int& parts = skills.skillnums[name];
    parts += 1;
    // The first two toys of a kind just raise the count; the third brings it to composeNum, takes
    // that amount off again and counts as a merge. Subtracting instead of clearing keeps any
    // surplus for the next group.
    if (parts >= PlayerData::composeNum) {
        parts -= PlayerData::composeNum;
        ComposeObj(screen, true);
        // The group fires its kind's own skill from where its last counted toy was. A plain toy
        // has no effect, so the call returns false, which is ignored.
        UseSkill(name, screen);
    }
}

// ---- miracle upgrades ---------------------------------------------------------------------------

void BattleBase::MiracleSkill() {
    // Fires the player's upgrades through the same dispatcher as toy skills. UseSkill refuses
    // while the pile is not built or no battle is on, so this has to be called after both.
    eng::Result<MiracleLevels> levels = PlayerData::MiracleData();
    if (!levels) {
        ENG_LOG_WARN("game", "MiracleSkill: {}", levels.error().message);
        return;
    }
    for (const auto& [type, stored] : *levels) {
        // The level the upgrade windows show: the free first level counts once the player has
        // reached it, so what the room promises is what the battle gives.
        const int level = PlayerData::GetMiracleLevel(type).value_or(stored);
        // Type and level form the row key: type 3 at level 4 is row 3004.
        const int id = type * 1000 + level;
        const auto row = Configs::miracle().find(id);
        if (row == Configs::miracle().end()) {
            // Level 0 gives a key such as 3000, which is skipped quietly as an upgrade not yet
            // owned; a missing row for another level is worth a warning.
            if (id % 100 != 0) {
                eng::Log::Warning(fmt::format("该id在奇迹表里不存在:{}", id));
            }
            continue;
        }
        const auto toy = Configs::toies().find(row->second.toies);
        if (toy == Configs::toies().end()) {
            ENG_LOG_WARN("game", "MiracleSkill: miracle {} names toy {}, which is not in the toy table", id,
                         row->second.toies);
            continue;
        }
        const int skill = toy->second.effect;
        // Gold and star upgrades are paid at the settlement.
        if (skill == static_cast<int>(ComposeSkill::gold) || skill == static_cast<int>(ComposeSkill::gold1) ||
            skill == static_cast<int>(ComposeSkill::star)) {
            continue;
        }
        // Strength and repeat count come from the upgrade's row; the toy it names supplies the
        // effect and the art.
        int value = row->second.variable;
        if (skill == static_cast<int>(ComposeSkill::addtime) && PlayerData::IsEndless()) {
            // Endless mode grants half the extra time, rounded down: 15 seconds become 7.
            value /= 2;
        }
        // No toy was merged here, so the effects start from the middle of the screen; isbtn =
        // false makes the banner show for them.
        UseSkill(
            toy->second.id, skill, row->second.number, value,
            {static_cast<float>(eng::Screen::Width() / 2), static_cast<float>(eng::Screen::Height() / 2)},
            false);
    }
}

}  // namespace game
