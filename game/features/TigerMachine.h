// TigerMachine: the slot machine of the gold multiplier window. Init draws the outcome at once by
// the global table's weights (rows 9, 10, 11: three of a kind, a pair, all different), hands the
// multiplier (x10, x5, x2) to its caller and sends each reel to its symbol. Stage 3, and a gold
// stage just played, always give three of a kind. animationFinished runs when every reel has
// stopped and again 5 s (real time) after Init, whichever way the reels go. Game thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "game/gamedata/BattleType.h"

namespace game {

class LuckyWheelController;

class TigerMachine final : public eng::Component {
public:
    static constexpr int kThreeOfAKind = 9, kPair = 10, kAllDifferent = 11;  // Global rows and keys.

    std::vector<eng::ObjRef<LuckyWheelController>> controllers;  // The three reels, found in Awake.
    std::vector<std::string> itemNames;                          // The symbols; at least three.
    std::function<void()> actionAnimationFinished;
    std::function<void(GoldScale)> actionSetRewardTimes;

    void Init(std::function<void(GoldScale)> SetRewardTimes, std::function<void()> animationFinished);
    // The key drawn for this player: the global weights' draw, or three of a kind on stage 3 or
    // after a gold stage.
    static int DrawKey();

    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;  // Field: itemNames.

protected:
    void Awake() override;
};

}  // namespace game
