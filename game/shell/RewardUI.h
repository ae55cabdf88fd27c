// RewardUI: the reward list. UIManager::ShowRewardUI opens it and hands it the rewards; each shows
// as a card with the item's icon and "+amount". Fetch takes the rewards as they are; the video
// button (offered when canRepat) watches a rewarded video first. Closing runs cb(watched the
// video) once, and the caller pays the reward, doubled or not: the window itself pays nothing.
// Laid out on "ui/RewardUI", one card per reward from "ui/RewardItem". Game thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/ObjRef.h"
#include "game/shell/RewardElemet.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class GameObject;
}  // namespace eng

namespace game {

class RewardUI final : public UIBase, public RewardReceiver {
public:
    static constexpr int kGoldItem = 4001;  // Shown with the large icon.

    eng::ObjRef<eng::Transform> content;  // The cards go under it.
    eng::ObjRef<eng::Button> FetchButton, AdsButton;
    bool watchVideo = false;
    std::vector<RewardElemet> rewards;
    bool canRepat = true;  // The video button is offered.
    std::function<void(bool)> cb;

    // Keeps the list, the callback and the flag, makes one card per reward, and shows the video
    // button only when canRepat.
    void InjectRewards(std::vector<RewardElemet> arr, std::function<void(bool)> callback,
                       bool repeat) override;
    // Appends one reward (and its card) to the list; otherwise as above.
    void InjectRewards(RewardElemet element, std::function<void(bool)> callback, bool repeat);

    // Clears the callback, watchVideo, the rewards and their cards; canRepat true.
    void Show() override;
    // The base close, then cb(watchVideo) on the first call only.
    void Close() override;
    void OnFetch();
    void OnAds();

protected:
    void Awake() override;

private:
    void AddRow(const RewardElemet& reward);
    void LayOutRows();

    std::vector<eng::ObjRef<eng::GameObject>> rows_;
    bool cbRan_ = false;
    bool videoPending_ = false;
    float fetchX_ = 0;  // The fetch button's place beside the video button.
};

}  // namespace game
