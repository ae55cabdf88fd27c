// EventCenter: the game's static event hub. Windows add a listener when they are created or
// enabled and remove it (by token, or by dropping their Connection) when they go away; raisers
// invoke, which does nothing without listeners. UpdateBattleUI is the exception: it holds exactly
// one listener, the battle screen's, set when that screen is made and cleared when it goes.
// Game thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/ProcessReset.h"

namespace game {

class TiXianItem;

// An event with at most one listener: setting it replaces the one before.
template <typename... Args>
class SingleListenerEvent {
public:
    using Handler = std::function<void(Args...)>;
    void Set(Handler handler) { handler_ = std::move(handler); }
    void Clear() { handler_ = nullptr; }
    bool HasListeners() const { return static_cast<bool>(handler_); }
    void Invoke(Args... args) {
        if (handler_) {
            Handler keep = handler_;  // The listener may clear itself while it runs.
            keep(args...);
        }
    }

private:
    Handler handler_;
};

class EventCenter {
public:
    // The coin balance changed: old balance, new balance (PlayerData::AddCoin).
    static inline eng::Event<int, int> AddGold;
    // A floating message to show (UIManager::ShowMessage / ShowRedPacketMessage); MessageUI listens.
    static inline eng::Event<const std::string&> ShowMessage;
    // Items other than gold were added: item id, count > 0 (ItemsManager::AddItem); MessageUI listens.
    static inline eng::Event<int, int> GainItem;
    // A rewarded video was watched to the end; the task list recounts (SDKYLH::WatchVideoCallback).
    static inline eng::Event<> RefreshTaskStatus;
    // A shop purchase, by gold or by video: the item id whose owned count changed.
    static inline eng::Event<int> RefreshShopOwnedContent;
    // The battle after a merge and endless waves: refresh the battle screen (shake: with a shake).
    static inline SingleListenerEvent<bool> UpdateBattleUI;
    // A withdrawal ladder entry was pressed; the pointer lasts for the call.
    static inline eng::Event<TiXianItem*> TiXianItemClicked;
    // A winner for the scrolling notice: name, amount in yuan.
    static inline eng::Event<const std::string&, float> LampMessage;
    // Every new player record from the server, once it is fully applied.
    static inline eng::Event<> RefreshRegularRedPacket;
    // A red packet flies to the regular red packet button (real-name check passed, wheel stopped).
    static inline eng::Event<> FlyRedPacket;
    // A new player record from the server whose star money grew, when the caller asked for notices.
    static inline eng::Event<> FlyStarRedPacket;
    // The real-name check has its result: the loading window goes on to load the first scene.
    static inline eng::Event<> StartLoadScene;
    // A daily reward entry changed.
    static inline eng::Event<> RefreshDailyRewards;
    // A flash-withdrawal entry changed.
    static inline eng::Event<> RefreshZhengDianMiaoSha;
    // The real-name pop-up's OK: the loading window starts the login.
    static inline eng::Event<> Login;
    // The rich list arrived.
    static inline eng::Event<> RefreshRichRankList;

    // Drops every listener of every event (tests, restarts).
    static void ClearAll() {
        AddGold.Clear();
        ShowMessage.Clear();
        GainItem.Clear();
        RefreshTaskStatus.Clear();
        RefreshShopOwnedContent.Clear();
        UpdateBattleUI.Clear();
        TiXianItemClicked.Clear();
        LampMessage.Clear();
        RefreshRegularRedPacket.Clear();
        FlyRedPacket.Clear();
        FlyStarRedPacket.Clear();
        StartLoadScene.Clear();
        RefreshDailyRewards.Clear();
        RefreshZhengDianMiaoSha.Clear();
        Login.Clear();
        RefreshRichRankList.Clear();
    }
};

// Every listener goes; the objects that listened are gone by then.
inline const eng::ProcessReset::Entry kEventCenterReset{"EventCenter", eng::ResetStage::Game,
                                                        [] { EventCenter::ClearAll(); }};

}  // namespace game
