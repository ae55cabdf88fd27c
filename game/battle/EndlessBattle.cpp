// EndlessBattle: the waves, the table limit, the trophy flights and the run's score.
#include "game/battle/EndlessBattle.h"

#include <algorithm>
#include <string>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battlefront/BattleEndlessUI.h"
#include "game/battlefront/BattleUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Plays an endless run as a chain of waves. CreateObjs deals a wave over several frames and then
// checks the table limit; _Result either starts the next wave or, when the table or the restore
// area is too full, ends the run and shows a closing window. The creating flag keeps two waves
// from being dealt at once and holds the combo clock meanwhile. ComposeObj follows the combos,
// firing skills from the wave's toy list and keeping the figures GetTrophys turns into the score.
constexpr int kEndlessKey = 1;
constexpr int kEndlessReplayStage = 0;  // A replay's stage for an endless run.
constexpr double kWaveGapSec = 1;       // Between the end of a wave and the next birth animation.
constexpr double kBirthSec = 1.1;       // The birth animation before the toys drop.
constexpr double kMiracleDelaySec = 2;  // The miracle upgrades follow a wave's drop.
constexpr int kMiracleFreeWave = 3;     // Every third wave comes without them.
constexpr int kComboRowCap = 100;       // The combo table ends there.
constexpr int kLongComboTrophies = 6;   // Per merge above the table's last row.

// A canvas position (canvas units) as a screen point, for skills fired from a counter.
eng::Vec3 CanvasToScreen(eng::Vec3 canvasPos) {
    // Stays 1 when there is no battle screen or canvas. At a scale of 1.5, canvas point (200, 100)
    // becomes screen point (300, 150).
    float scale = 1;
    if (BattleUI* ui = BattleHelper::battleUI.Get()) {
        if (auto* rt = ui->GetComponent<eng::RectTransform>()) {
            if (eng::Canvas* canvas = rt->RootCanvas()) {
                scale = canvas->ScaleFactor();
            }
        }
    }
    return {canvasPos.x * scale, canvasPos.y * scale, 0};
}

}  // namespace

EndlessBattle::EndlessBattle() : BattleBase(NoStage{}) {
    first = true;
    if (const auto it = Configs::endless().find(kEndlessKey); it != Configs::endless().end()) {
        endlessCfg = it->second;
    } else {
        ENG_LOG_WARN("game", "EndlessBattle: no endless row {}; the run deals nothing", kEndlessKey);
    }
    items.UseItemsID = endlessCfg.items;
    items.UseItemMax = endlessCfg.useNumber;
    // One counter per item, at the same index as its id.
    items.UseItemCount.assign(items.UseItemsID.size(), 0);
    // The recording covers exactly this run.
    SDKManager::instance().StopRecord(true);
    SDKManager::instance().StartRecord();
    pile.allObjs.emplace();
    pile.birthroot = eng::GameObject::Create("birthroot");
    wave = 0;
    SDKManager::instance().Report(EventName::battleEndlessStart);
}

int EndlessBattle::AddToyNums(int forWave) const {
    // Counts groups, not toys, and grows in whole steps: with toyNumber 10, cycle 5 and addToies
    // 2, waves 1 to 4 give 10, wave 5 gives 12 and wave 10 gives 14. A cycle of 0 means no growth
    // and avoids dividing by zero.
    const int steps = endlessCfg.cycle > 0 ? forWave / endlessCfg.cycle : 0;
    return endlessCfg.toyNumber + steps * endlessCfg.addToies;
}

int EndlessBattle::ToysOnTable() const {
    return pile.allObjs ? static_cast<int>(pile.allObjs->size()) : 0;
}

bool EndlessBattle::Safe() const {
    // Compares groups, dropping the remainder on the table. With groups of 3, maxToy 40 and 12
    // groups to come, 85 toys count as 28 and just fit; 87 count as 29 and do not.
    return endlessCfg.maxToy >= AddToyNums(wave + 1) + ToysOnTable() / PlayerData::composeNum;
}

std::vector<int> EndlessBattle::GetTrophys() const {
    int best = 0;
    if (comboMaxNum > 0) {
        const auto& rows = Configs::combo();
        const auto row = rows.find(std::min(comboMaxNum, kComboRowCap));
        const int base = row != rows.end() ? row->second.maxTrophy : 0;
        // A longest combo of 103 earns the value of row 100 plus 6 * 3 = 18. A missing row counts
        // as 0.
        best = comboMaxNum <= kComboRowCap ? base : base + kLongComboTrophies * (comboMaxNum - kComboRowCap);
    }
    // Callers can tell the entries apart only by position: special toys, combo rewards, longest
    // combo, stars.
    return {earned.specialToyNum * endlessCfg.specialToy, comboRewardNum * endlessCfg.comboTrophy, best,
            StarNum()};
}

eng::Routine EndlessBattle::CreateObjs() {
    // Keeps the battle alive while the routine is suspended.
    const std::shared_ptr<BattleBase> self = shared_from_this();
    if (creating) {
        co_return;  // A wave is already coming.
    }
    // Set before the first wait, so that a call made during it returns at once.
    creating = true;
    if (first) {
        // The first wave skips the gap and starts the replay, which must be recording before
        // BeginWave has any effect.
        BattleReplay::BeginBattle(kEndlessReplayStage);
    } else {
        co_await eng::Wait::Seconds(kWaveGapSec);
    }
    first = false;
    PlayBirthAni();
    // Raised before the deal, so the first wave is number 1 in AddToyNums and BeginWave.
    wave += 1;
    canCreateObjs.clear();
    const auto& ignore = endlessCfg.ignoreToies;
    for (const auto& [id, row] : Configs::toies()) {
        // A toy is dealt only if the config does not ignore it, its item resource exists and its
        // template loads.
        if (std::find(ignore.begin(), ignore.end(), id) != ignore.end() ||
            !eng::Resources::Exists("items/" + std::to_string(id))) {
            continue;
        }
        if (auto tmpl = LoadToyTemplate(id)) {
            canCreateObjs.push_back(std::move(tmpl));
        }
    }
    co_await eng::Wait::Seconds(kBirthSec);
    // The toy table's order, one template per row.
    std::vector<std::shared_ptr<const eng::Template>> templates;
    // The shuffle's outcome depends on the order it is given, so a fixed order is needed for a
    // seed to deal the same wave again.
    for (const auto& [id, row] : Configs::toies()) {
        const std::string name = std::to_string(id);
        const auto it = std::find_if(canCreateObjs.begin(), canCreateObjs.end(),
                                     [&](const auto& t) { return t->Name() == name; });
        if (it != canCreateObjs.end()) {
            templates.push_back(*it);
        }
    }
    // No more than one group per template: with 12 groups wanted, maxToy 40 and 9 templates, 9 are
    // dealt.
    pile.birthObjNums = std::min({AddToyNums(wave), endlessCfg.maxToy, static_cast<int>(templates.size())});
    // Reseeded after the birth wait and right before the shuffle, so draws made by play during the
    // wait cannot change the order.
    BattleReplay::BeginWave(wave);
    mShuffleByKeys(templates);
    NeedOneSpecialToy(templates);
    std::vector<ToyRef> toys;
    for (int k = 0; k < pile.birthObjNums; ++k) {
        for (int c = 0; c < PlayerData::composeNum; ++c) {
            if (eng::GameObject* toy = GetBirthObj(templates, k, 1)) {
                toys.emplace_back(toy);
                ++pile.ledger.spawned;
            }
        }
        // One group a frame spreads the cost of creating the toys.
        co_await eng::Wait::NextFrame();
    }
    AudioManager::PlaySound(AudioNames::birth);
    clock.time = static_cast<float>(endlessCfg.times);
    if (!pile.allObjs) {
        pile.allObjs.emplace();
    }
    // The toys join the pile only now, so ToysOnTable leaves them out while they are dealt. Any
    // destroyed in the meantime have an empty reference and are skipped.
    for (ToyRef& toy : toys) {
        if (toy) {
            pile.allObjs->push_back(std::move(toy));
        }
    }
    // Has to be set before the limit check below, because _Result does nothing while it is false.
    GlobalData::InBattle = true;
    GlobalData::isPaused = false;
    items.UseItemCount.assign(items.UseItemsID.size(), 0);
    if (EventCenter::UpdateBattleUI.HasListeners()) {
        EventCenter::UpdateBattleUI.Invoke(false);
    }
    if (ToysOnTable() > TableLimit()) {
        Result(false);
    }
    // Cleared before the miracle delay, so the next wave can be requested during it.
    creating = false;
    co_await eng::Wait::Seconds(kMiracleDelaySec);
    if (wave % kMiracleFreeWave != 0) {
        MiracleSkill();
    }
}

eng::Routine EndlessBattle::_Result(bool /*win*/) {
    // The win argument is ignored; the state of the table and the restore area decides. Exactly
    // TableLimit toys still lets the run go on.
    const std::shared_ptr<BattleBase> self = shared_from_this();
    if (!GlobalData::InBattle) {
        co_return;
    }
    const bool full = RestoreIsMax();
    if (ToysOnTable() <= TableLimit() && !full) {
        Run(CreateObjs());
        co_return;
    }
    // Cleared before the animation's wait, so another result arriving during it returns at once.
    GlobalData::InBattle = false;
    BattleReplay::EndBattle(false);
    eng::ObjRef<eng::Transform> root;
    bool scene3d = false;
    // Picks what to animate: the restore area in the scene if that is full, otherwise the parent
    // of the progress text. If neither is found, the animation is skipped and the window still
    // opens.
    if (full) {
        if (eng::GameObject* battle = BattleRoot()) {
            root = battle->GetTransform()->Find(kRestorePath);
            scene3d = true;
        }
    } else if (auto* ui = dynamic_cast<BattleEndlessUI*>(BattleHelper::battleUI.Get());
               ui != nullptr && ui->progressText) {
        root = ui->progressText->GetTransform()->Parent();
    }
    if (root) {
        co_await ResultAni(root, {1.5f, 1.5f, 1.5f}, scene3d);
    }
    AudioManager::PlaySound(AudioNames::lose);
    // The fail window appears only when the restore area is full and reStartGameCount is still 0;
    // a run ended by the table limit settles directly.
    const bool settle = reStartGameCount > 0 || !RestoreIsMax();
    UIManager::instance()->Show(settle ? eUIType::SettleEndlessUI : eUIType::SettleFailUI);
}

void EndlessBattle::ComposeObj(eng::Vec3 screenPos, bool bomb) {
    // Comes first, because the checks below read the combo count as the base leaves it.
    BattleBase::ComposeObj(screenPos, bomb);
    // With endlessCfg.combo at 5, a skill fires at combos 5, 10 and 15. The tests for zero keep a
    // cleared combo from firing and avoid a division by zero.
    if (combo.comboCount > 0 && endlessCfg.combo > 0 && combo.comboCount % endlessCfg.combo == 0) {
        std::vector<std::string> skilled;
        for (const auto& t : canCreateObjs) {
            const int id = ToyId(t->Name());
            const auto row = Configs::toies().find(id);
            if (row != Configs::toies().end() && row->second.effect > 0) {
                skilled.push_back(t->Name());
            }
        }
        if (!skilled.empty()) {
            UseSkill(mRandom(skilled), CanvasToScreen(BattleHelper::comboPos));
        }
    }
    // Equality, not "at least", so a combo that grows past comboNum is rewarded once.
    if (combo.comboCount == endlessCfg.comboNum) {
        comboRewardNum += 1;
    }
    comboMaxNum = std::max(combo.comboCount, comboMaxNum);
}

void EndlessBattle::CreateComposeMoveObj(eng::Vec3 screenPos, bool bomb) {
    // The flight may outlast the battle, so the callback must not keep it alive. The merge is
    // counted when the trophy lands; if the battle is gone by then, only the sound plays.
    std::weak_ptr<BattleBase> weak = weak_from_this();
    BattleHelper::EffectCreate("trophy", {screenPos.x, screenPos.y}, BattleHelper::starPos,
                               bomb ? eng::Vec3{} : eng::Vec3{0, -1, 0}, 1, 0, [weak] {
                                   AudioManager::PlaySound(AudioNames::star);
                                   if (auto battle = weak.lock()) {
                                       battle->earned.extrComposeCount += 1;
                                   }
                               });
}

void EndlessBattle::UpdateComboTime() {
    if (!creating) {
        BattleBase::UpdateComboTime();
    }
}

void EndlessBattle::ComboClear() {
    // Only the running combo ends; comboMaxNum and comboRewardNum stay for the score.
    combo.comboCount = 0;
    combo.comboProgress = 0;
}

}  // namespace game
