// EventCenter: the game's static event hub. Windows add a listener when they are created or
// enabled and remove it (by token, or by dropping their Connection) when they go away; raisers
// invoke, which does nothing without listeners. Game thread only.
// For now it holds the events the player data store raises; the window manager adds the rest
// (ShowMessage, UpdateBattleUI, LampMessage...) under their own names.
#pragma once

#include "engine/core/Event.h"

namespace game {

class EventCenter {
public:
    // The coin balance changed: old balance, new balance (PlayerData::AddCoin).
    static inline eng::Event<int, int> AddGold;
    // Items other than gold were added: item id, count > 0 (ItemsManager::AddItem).
    static inline eng::Event<int, int> GainItem;
    // A new player record from the server whose star money grew, when the caller asked for notices.
    static inline eng::Event<> FlyStarRedPacket;
    // Every new player record from the server, once it is fully applied.
    static inline eng::Event<> RefreshRegularRedPacket;
    // A rewarded video was watched to the end; the task list recounts (SDKYLH::WatchVideoCallback).
    static inline eng::Event<> RefreshTaskStatus;
};

}  // namespace game
