// EndlessRewardUI: the ranking reward the main menu shows when the server reports the player's rank
// in the previous ranking period: the rank, the stars it pays (stored at once), and, on the reward
// button, the stars flying to the menu's star counter. Laid out on "ui/EndlessRewardUI".
// Game thread only.
#pragma once

#include <functional>

#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class EndlessRewardUI : public UIBase {
public:
    static constexpr int kLastRank = 101;  // Every rank above 100 reads this reward row.
    static constexpr int kFlights = 20;

    eng::ObjRef<eng::Text> starNum, rankText;
    eng::ObjRef<eng::Button> rewardBtn;
    int star = 0;
    eng::ObjRef<eng::Transform> gold;  // Where the stars fly.
    std::function<void()> callback;

    // Shows the reward of `rank` and pays its stars; rank <= 0 closes the window. The stars fly
    // to `gold` on the reward button, and the first to land runs callback (once).
    void SetRank(int rank, eng::Transform* gold, std::function<void()> callback);
    void OnReward();

protected:
    void Awake() override;
};

}  // namespace game
