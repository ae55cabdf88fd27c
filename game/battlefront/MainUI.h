// MainUI: the main menu, the hub window of the main scene (opened alone by MainSceneAdapter; a new
// one on every load of "main"). It shows the level and the star progress, starts a level, and
// opens each side feature behind its level requirement. When shown it may point at a newly opened
// feature with a guide, asks the server for a ranking reward once endless mode is open, and once
// per run of the game may chain two random cash pop-ups. A button whose window a later change
// builds says "敬请期待" instead of doing nothing. Silent (no window sounds). Laid out on
// "ui/MainUI". Game thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"
#include "game/shell/eUIType.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class MainUI final : public UIBase {
public:
    // What a locked button says, and what a button says whose window is not there yet.
    static constexpr const char* kSignInLocked = "第2关开启";
    static constexpr const char* kShopLocked = "第3关开启";
    static constexpr const char* kTaskLocked = "第4关开启";
    static constexpr const char* kToyRoomLocked = "第10关开启";
    static constexpr const char* kEndlessLocked = "关卡等级达到{0}开启";  // With openEndlessStage.
    static constexpr const char* kComingSoon = "敬请期待";
    static constexpr int kShortCutItem = 3003;  // The shortcut's reward: 5 of this battle item.
    static constexpr int kShortCutCount = 5;

    // Children of the template, found in Awake (empty when the template lacks them).
    eng::ObjRef<eng::Text> stage;        // The level: "09", "10".
    eng::ObjRef<eng::Text> offlineText;  // Offline-earnings notice; this window leaves it alone.
    eng::ObjRef<eng::GameObject> offlineNotice;
    eng::ObjRef<eng::Text> starProgess;  // "stars/box"; its parent receives the flying rewards.
    eng::ObjRef<eng::Button> settingButton;
    eng::ObjRef<eng::Button> startGameButton;  // Child "signFinger": the week guide.
    eng::ObjRef<eng::Button> StarBoxButton;    // Child "notice": the box is full.
    eng::ObjRef<eng::Button> CollectButton;    // The toy room.
    eng::ObjRef<eng::Button> ShortCutButton;
    eng::ObjRef<eng::Button> EndlessBtn;  // Child "lock" while endless mode is closed.
    eng::ObjRef<eng::Button> RankBtn;
    eng::ObjRef<eng::Button> SignInButton;
    eng::ObjRef<eng::Button> ShopButton;
    eng::ObjRef<eng::Button> TaskButton;
    eng::ObjRef<eng::Button> OfflineButton;

    int preHour = -1;                      // Hour of the day of this window's last ranking-reward request.
    std::deque<eUIType> popUI;             // The random pop-ups still to show.
    static inline bool first = true;       // No menu has been shown in this run yet.
    static inline bool hasPopped = false;  // The random pop-ups of this run have happened.

    bool haveAudio() const override { return false; }
    // Base show; the loading window goes; content; strong guide or week guide; ranking reward;
    // random pop-ups.
    void Show() override;

    void RefreshUI();         // Level label, star progress, the star box's "notice".
    bool TryStrongGuide();    // Whether a guide to a newly opened feature was shown.
    void RefreshWeekGuide();  // The start button's finger.
    void TryPopup();          // Two different random pop-ups, at most once per run.
    void TryRankReward();

    // The buttons.
    void OpenSetting();
    void StarGame();
    void StarBoxClicked();
    void ToyRoomButtonClicked();
    void EndlessClicked();
    void RankClicked();
    void ShortCutClicked();
    void ShowSignIn();
    void ShopButtonClicked();
    void TaskButtonClicked();
    void ShowOfflineUI();

    // first and hasPopped back to the start of a run. Tests and restarts.
    static void ResetProcessState();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Opens the window of `type`, or tells the player it is coming when its window is not built.
    static bool OpenOrComingSoon(eUIType type);
    void OnShortCutAnswered();
    void ShowLocks();

    uint64_t flyStarToken_ = 0;
    bool shortCutAsked_ = false;
};

}  // namespace game
