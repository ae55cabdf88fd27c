// ShareRecordUI: the share window (eUIType::DouYinShareRecordScreen). It offers gold for sharing
// the level's screen recording through the platform: the reward is the stage's gold, at most
// 1000. UIManager::ShowShareRecordUI opens it only where the adapter supports sharing, so on the
// vor adapter nobody meets it. A share that succeeds pays once, flies the coins to the window's
// coin counter and closes; a failed or cancelled share leaves the window open for another try.
// Laid out on "ui/DouYinShareRecordScreen". Game thread only.
#pragma once

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class ShareRecordUI final : public UIBase {
public:
    static constexpr int kMaxGold = 1000;

    eng::ObjRef<eng::Button> close;
    eng::ObjRef<eng::Button> share;
    eng::ObjRef<eng::Text> gold;  // "+" and the reward.
    int _gold = 0;                // The reward, set when the window is shown.

    // The base show, then the reward of the player's real stage: min(stage gold, kMaxGold).
    void Show() override;
    // Hands the recording to the platform; see the top of this file.
    void OnShare();
    bool Paid() const { return paid_; }

protected:
    void Awake() override;

private:
    void OnShared();
    bool paid_ = false;
};

}  // namespace game
