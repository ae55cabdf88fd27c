// PlayerState: one player's record as the server keeps it: the record the client sees
// (RedPacketServerData) and what only the server knows (the days it last saw, today's grant
// counts, the wheel's resets). The rules below change it in memory; the routes load it from and
// save it to the store inside one transaction. Money fields of the record are copies of the
// ledger balances, set by the routes. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/rules/Rules.h"
#include "engine/core/Result.h"
#include "protocol/RedPacketServerData.h"

namespace srv {

// One registration for a flash prize, drawn once after its clock hour.
struct FlashEntry {
    int64_t level = 0;
    int64_t hourMs = 0;  // Start of the clock hour it was registered in.
    int draw = 0;        // 0 not drawn yet, 1 won, 2 lost.
    bool paid = false;
    bool operator==(const FlashEntry&) const = default;
};

// A member added here goes into ParsePlayerState, SerializePlayerState and SameState.
struct PlayerState {
    protocol::RedPacketServerData data;
    int64_t lastDay = -1;                    // Day number (UTC+8) of the last request.
    int64_t lastSignDay = -1;                // Day number of the last sign-in.
    int64_t wheelResets = -1;                // ResetCount of the wheel hours at the last request.
    int64_t wheelSeed = 0;                   // The sector of the last spin, 1..8; 0 before the first.
    int64_t endlessToday = 0;                // Endless runs settled today.
    std::map<int64_t, int64_t> grantsToday;  // By video purpose.
    std::vector<FlashEntry> flash;           // Registrations of the last two days.
    int64_t lastVideoMs = 0;                 // When the last counted video was asked for.
    int64_t lastRiseMs = 0;                  // When the last stage rise was accepted.
    int64_t risesToday = 0;                  // Stage rises accepted today.
    int64_t packetCredit = 0;                // Accepted rises not yet met by a packet; -1: one ahead.
    std::string name;                        // The display name the rankings show.
    int64_t rankPeriod = 0;                  // The ranking period of `trophies`.
    int64_t trophies = 0;                    // In rankPeriod; mirrors the store's ranking row.
};

// A new player's state at nowMs: ladder at its first step, star box from today.
PlayerState NewPlayerState(const Rules& rules, int64_t nowMs);
// The stored text: {"data": <record>, "server": {...}}. "{}" reads as a new player at nowMs.
// fromText, when given, says whether the state came from the text alone (not from the rules and
// the clock), so that the same text always reads the same.
[[nodiscard]] eng::Result<PlayerState> ParsePlayerState(std::string_view text, const Rules& rules,
                                                        int64_t nowMs, bool* fromText = nullptr);
// exact, when given, says whether ParsePlayerState reads the text back as this very state.
std::string SerializePlayerState(const PlayerState& state, bool* exact = nullptr);
// True when both hold the same values, member by member: a request that leaves its player's state
// the same has nothing to write.
bool SameState(const PlayerState& a, const PlayerState& b);

// What every request does first: the day change at 00:00 UTC+8 (firstLoginToday, today's counts,
// the sign-in run broken by a missed day), the wheel's free spins at each reset hour, the star box,
// and the numbers the rules file sets in the record.
void ApplyTime(PlayerState& state, const Rules& rules, int64_t nowMs);
// Signs in for the day of nowMs; false when already signed in today.
bool SignIn(PlayerState& state, int64_t nowMs);

// The ladder step of the player's regularLevel; nullptr past the last step.
const LadderStep* CurrentStep(const PlayerState& state, const Rules& rules);
// Why the current step cannot be withdrawn with this balance; empty when it can.
std::string WithdrawalRefusal(const PlayerState& state, const Rules& rules, int64_t balanceFen);
// Moves to the next step and sets the video targets of it.
void AdvanceLadder(PlayerState& state, const Rules& rules);

// The stage a report of `reported` may reach at nowMs (the current stage when none), and why not
// `reported` when it cannot (empty when it can).
struct StageVerdict {
    int64_t stage = 0;
    std::string why;
};
StageVerdict JudgeStage(const PlayerState& state, const Rules& rules, int64_t reported, int64_t nowMs);
// Takes the verdict's stage into the state: the rise's time, today's rises, the packet credit.
void AcceptStage(PlayerState& state, int64_t stage, int64_t nowMs);

// Yuan from fen, as the record shows money.
float FenToYuan(int64_t fen);

}  // namespace srv
