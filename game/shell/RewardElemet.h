// RewardElemet: one reward of the reward window: an item id (4001 is gold) and an amount.
// RewardReceiver is what the reward window implements so that UIManager::ShowRewardUI can hand it
// the rewards without the shell knowing the window's class.
#pragma once

#include <functional>
#include <vector>

namespace game {

struct RewardElemet {
    int id = 0;
    int amt = 0;
};

class RewardReceiver {
public:
    virtual ~RewardReceiver() = default;
    // cb(watched the video) runs when the window closes; canRepat offers the video button.
    virtual void InjectRewards(std::vector<RewardElemet> arr, std::function<void(bool)> cb,
                               bool canRepat) = 0;
};

}  // namespace game
