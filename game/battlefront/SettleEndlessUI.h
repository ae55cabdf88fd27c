// SettleEndlessUI: the settlement of an endless run. It sends the run's trophies to the server
// once (one message id per settlement, sent again on a retry so the server counts them once),
// then types out the run's figures, fades in the three trophy rows and flies their trophies into
// the run's counter, and lets the run's total badge fly onto the player's previous total. Return
// goes to the menu; share pays a share reward once. Laid out on "ui/SettleEndlessUI".
// Game thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class CanvasGroup;
class Text;
}  // namespace eng

namespace game {

class SettleEndlessUI final : public UIBase {
public:
    static constexpr int kRows = 3;  // The trophy rows that fly into the run's counter.
    static constexpr int kRunCounter = 3;
    static constexpr int kTotalCounter = 4;
    static constexpr float kTypeSec = 0.06f;     // One character of the figures.
    static constexpr float kFadePerSec = 2;      // A row's alpha, per second.
    static constexpr int kBadgeFrames = 57;      // Of the 60 steps to the total.
    static constexpr int kMaxMesid = 268435455;  // Message ids 0 to 268435454.

    eng::ObjRef<eng::Button> returnBtn, shareBtn;
    eng::ObjRef<eng::Text> addShareGoldText, waveText, infoMes;
    int addsharegold = 0;
    std::vector<eng::ObjRef<eng::Text>> trophyTexts;       // Five.
    std::vector<eng::ObjRef<eng::Transform>> trophyPoses;  // Five.
    // The four gains of the run, then the previous total; absent until the server has answered.
    std::optional<std::vector<int>> trophyNums;
    std::string infomes;
    std::vector<eng::ObjRef<eng::CanvasGroup>> cgroups;  // Of the first three rows.
    eng::ObjRef<eng::Transform> starMove;                // The run's total badge.
    float time = 0;
    int linenum = 0;

    int addtrophy = 0;
    std::string mesid;
    int previousTotal = 0;    // The total the game last had before this run, never below 0.
    std::vector<int> steps;   // Per row, the trophies moved per frame (fixed when moving starts).
    bool badgeShown = false;  // The total badge flew.
    bool finished = false;    // The transfer animation is over.

    // Sends the update (again, on a retry: the same trophies and message id).
    void SendUpdate();
    void OnReturn();
    void OnShare();
    // The share reward: the larger of 1000 and the gold of the player's real stage's row.
    static int ShareGold();
    // The server's answer to the update (ignored by a window that is gone), and its failure: the
    // confirm dialog offers the same update again or the way home.
    void OnUpdated(const std::string& reply);
    void OnFailed();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    eng::Routine Transfer();
    std::vector<int> gains_;  // The run's four gains.
    size_t typed_ = 0;        // Bytes of infomes typed so far.
    int inFlight_ = 0;        // Trophy icons still flying.
    int wave_ = 0;
    int runSeconds_ = 0;
};

}  // namespace game
