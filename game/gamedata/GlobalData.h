// GlobalData: the few process-wide values other modules read and write directly: whether a battle
// runs (InBattle), whether a window pauses it (isPaused), the current battle, the last ranking
// list from the server and the stage from which endless mode is offered. Game thread only.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/ProcessReset.h"
#include "game/gamedata/RanksData.h"

namespace game {

class BattleBase;

class GlobalData {
public:
    static inline bool InBattle = false;  // Play is live; touches, items and the clock work.
    static inline bool isPaused = false;  // A window stops the battle while it is open.
    // The battle the battle screen runs, shared with it; empty outside a battle.
    static inline std::shared_ptr<BattleBase> battleInfo;
    static inline int openEndlessStage = 15;

    // The last ranking list received; absent until one arrives. Reading it pads a list of fewer
    // than ten entries with "未上榜" entries of 0 trophies up to ten, so a ranking window always
    // has its ten rows.
    static std::optional<RanksData>& ranks();
    static void SetRanks(std::optional<RanksData> value);

    // Back to the start of a run. Tests and restarts.
    static void ResetProcessState();

private:
    static inline std::optional<RanksData> ranks_;
};

inline const eng::ProcessReset::Entry kGlobalDataReset{"GlobalData", eng::ResetStage::Game,
                                                       [] { GlobalData::ResetProcessState(); }};

}  // namespace game
