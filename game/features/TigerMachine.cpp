/*
 * Settles a three-reel draw before anything moves, so the spin only displays a result already
 * known. Awake collects the reels; Init then draws a key, turns it into one symbol per reel and a
 * multiplier, and starts the reels. Each reel reports back through a callback that marks it
 * finished and looks at the others, so the last one to stop triggers the finish callback. A
 * delayed call runs the same callback on its own clock. The symbols and the reels must be in place
 * before Init, since it reads both at once.
 */
#include "game/features/TigerMachine.h"

#include <map>
#include <numeric>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "game/features/LuckyWheelController.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"

namespace game {
namespace {

constexpr float kFallbackSec = 5;
constexpr int kReels = 3;
constexpr int kGoldStage = 1;

// A row absent from the global table weighs 0 instead of failing the draw.
int Weight(int row) {
    const auto& global = Configs::global();
    const auto it = global.find(row);
    return it == global.end() ? 0 : it->second.variable;
}

// A last stage that the table does not know counts as an ordinary one.
bool JustPlayedAGoldStage() {
    const auto& stages = Configs::stage();
    const auto it = stages.find(PlayerData::GetLastRealStage());
    return it != stages.end() && it->second.stageType == kGoldStage;
}

}  // namespace

// A list of fewer than three symbols, or one that is not an array, ends in the same error as an
// unknown key, and the error names the key.
eng::Result<void> TigerMachine::Load(const nlohmann::json& fields) {
    for (const auto& [key, value] : fields.items()) {
        if (key == "itemNames" && value.is_array() && value.size() >= kReels) {
            itemNames = value.get<std::vector<std::string>>();
        } else {
            return eng::Error{fmt::format("TigerMachine: unknown or malformed field '{}'", key)};
        }
    }
    return {};
}

void TigerMachine::Awake() {
    // The order in which the reels are found matters: Init gives reel i the symbol targets[i].
    for (LuckyWheelController* reel : GetGameObject()->GetComponentsInChildren<LuckyWheelController>(true)) {
        controllers.emplace_back(reel);
    }
}

int TigerMachine::DrawKey() {
    const std::vector<std::pair<int, int>> weights = {{kThreeOfAKind, Weight(kThreeOfAKind)},
                                                      {kPair, Weight(kPair)},
                                                      {kAllDifferent, Weight(kAllDifferent)}};
    // The weighted draw is made even when the rule below then overrides it. The keys double as the
    // row numbers of their weights.
    const int drawn = Utils::RandomByWeight(weights);
    if (PlayerData::Stage() == 3 || JustPlayedAGoldStage()) {
        return kThreeOfAKind;
    }
    return drawn;
}

void TigerMachine::Init(std::function<void(GoldScale)> SetRewardTimes,
                        std::function<void()> animationFinished) {
    actionSetRewardTimes = std::move(SetRewardTimes);
    actionAnimationFinished = std::move(animationFinished);
    const eng::ObjRef<TigerMachine> self(this);
    // Scheduled before the early returns below, so the caller still hears of an end when no reel
    // was started. It is not cancelled when the reels stop, so animationFinished has to bear a
    // second call.
    eng::Tweens::DelayedCall(
        kFallbackSec,
        [self] {
            if (TigerMachine* m = self.Get(); m != nullptr && m->actionAnimationFinished) {
                m->actionAnimationFinished();
            }
        },
        true)
        .SetTarget(this);

    const int key = DrawKey();
    std::vector<std::string> targets(kReels);
    GoldScale scale = GoldScale::x2;
    std::vector<int> reels(kReels);
    std::iota(reels.begin(), reels.end(), 0);
    if (itemNames.size() < kReels) {
        ENG_LOG_WARN("game", "TigerMachine: {} symbols, three at least", itemNames.size());
        return;
    }
    if (key == kAllDifferent) {
        // The first three symbols are used each time and only their places vary: an order of 2, 0,
        // 1 puts symbol 0 on reel 2, symbol 1 on reel 0 and symbol 2 on reel 1.
        const std::vector<int> order = mShuffle(reels);
        for (int i = 0; i < kReels; ++i) {
            targets[static_cast<size_t>(order[static_cast<size_t>(i)])] = itemNames[static_cast<size_t>(i)];
        }
        scale = GoldScale::x2;
    } else if (key == kPair) {
        std::vector<std::string> names = itemNames;
        // Two shuffles: one picks the symbols, the other the reels. An order of 1, 2, 0 puts the
        // pair on reels 1 and 2 and the odd symbol on reel 0. The odd one differs only if
        // itemNames has no duplicates.
        const std::vector<std::string> shuffled = mShuffle(names);
        const std::vector<int> order = mShuffle(reels);
        targets[static_cast<size_t>(order[0])] = shuffled[0];
        targets[static_cast<size_t>(order[1])] = shuffled[0];
        targets[static_cast<size_t>(order[2])] = shuffled[1];
        scale = GoldScale::x5;
    } else if (key == kThreeOfAKind) {
        const std::string& name = mRandom(itemNames);
        targets.assign(kReels, name);
        scale = GoldScale::x10;
    } else {
        // An unknown key starts no reel and reports no multiplier; only the delayed call still
        // runs.
        eng::Log::Warning("老虎机随机权重错误");
        return;
    }
    // Stops at the shorter list, so with fewer than three reels the remaining symbols are simply
    // not shown.
    for (size_t i = 0; i < controllers.size() && i < targets.size(); ++i) {
        if (LuckyWheelController* reel = controllers[i].Get()) {
            reel->Init(targets[i], [self](LuckyWheelController* r) {
                // The reel marks itself before the scan, or it would find itself unfinished and
                // the last reel could not end the run. If reels 0 and 2 have stopped while 1 still
                // turns, the scan returns at reel 1. Reels already destroyed are passed over.
                r->wheelFinished = true;
                TigerMachine* m = self.Get();
                if (m == nullptr) {
                    return;
                }
                for (const auto& ref : m->controllers) {
                    if (LuckyWheelController* c = ref.Get(); c != nullptr && !c->wheelFinished) {
                        return;
                    }
                }
                if (m->actionAnimationFinished) {
                    m->actionAnimationFinished();
                }
            });
        }
    }
    // The caller learns the multiplier before Init returns, without waiting for the finish
    // callback.
    if (actionSetRewardTimes) {
        actionSetRewardTimes(scale);
    }
}

}  // namespace game
