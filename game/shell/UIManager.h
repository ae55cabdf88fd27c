// UIManager: the one place that opens windows by type, keeps the open ones (one per type), closes
// them singly or all together, and carries the two floating-message channels. It lives on the
// persistent window root "UIRoot" (a Canvas 750 x 1334 that survives scene loads), made on first use
// of instance() together with MessageUI and RoutineHost:
//   UIRoot (Canvas, UIManager)
//     contentRoot   every window but one, drawn in creation order (newest on top)
//     windowRoot    the UpdateAPKUI window only (above every other window)
//     messageRoot   MessageUI: floating messages, item gains, the flying reward icons
//     RoutineHost   routines that must outlive the window that starts them
//
// Adding a window: derive a class from UIBase (or PopUIBase), register it from your area's start-up
// registration with UIRegistry::Register<MyWindow>(eUIType::MyWindow), and put its template at
// resources/ui/<eUIType name>.json (UIMapping names it). A type without a class or without a
// template is "not built yet": Show logs it through NotBuiltYet and returns null.
// Game thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "game/shell/RewardElemet.h"
#include "game/shell/UIBase.h"
#include "game/shell/eUIType.h"

namespace game {

// Window classes by type: a factory per type. Registering a type again replaces its factory.
class UIRegistry {
public:
    using Factory = std::function<std::unique_ptr<UIBase>()>;
    template <typename T>
    static void Register(eUIType type) {
        static_assert(std::is_base_of_v<UIBase, T>, "UIRegistry::Register<T>: T must derive from UIBase");
        RegisterFactory(type, [] { return std::make_unique<T>(); });
    }
    static void RegisterFactory(eUIType type, Factory factory);
    static void Unregister(eUIType type);
    static bool IsRegistered(eUIType type);
    static std::unique_ptr<UIBase> Create(eUIType type);  // Null when none is registered.
    static Factory Find(eUIType type);                    // Empty when none is registered.
};

// Registers the shell's own windows (ConfirmUI, TipsUI, CountingDownUI, RewardUI, the share
// window) and components. Safe to call more than once; instance() calls it.
void RegisterShellWindows();

class UIManager final : public eng::Component {
public:
    // The one instance; made with the persistent window root on first use (also again after a
    // World reset). Never null.
    static UIManager* instance();
    // The instance if one exists, else null (code that must not create the root).
    static UIManager* existing();

    eng::ObjRef<eng::Transform> contentRoot;
    eng::ObjRef<eng::Transform> windowRoot;
    eng::ObjRef<eng::Transform> messageRoot;

    // The open window of that type, returned as it is (also while it closes; no sound, no
    // animation). Otherwise: CloseAll when closeOthers, instantiate the type's template under its
    // root, register it, Initialize, set uiType, Show. Null (and a NotBuiltYet log) for a type whose
    // window is not built yet, or whose template fails to build (logged).
    UIBase* Show(eUIType type, bool closeOthers = false);
    template <typename T>
    T* Show(eUIType type, bool closeOthers = false) {
        return dynamic_cast<T*>(Show(type, closeOthers));
    }
    // Closes every open window (a snapshot: each leaves the registry when its close ends).
    void CloseAll();
    UIBase* GetShowInstance(eUIType type) const;  // The open window, or null.
    void Close(eUIType type);                     // Nothing when none is open.
    // The window is gone: drops the registry entry of its type (only if it is that window).
    void OnScreenClosed(UIBase* screen);
    // The open windows' types, in creation order (tests, debug views).
    std::vector<eUIType> OpenTypes() const;

    // Raises EventCenter::ShowMessage with the text ("广告拉取过于频繁").
    static void ShowMessage(const std::string& content);
    // With red packets off (redOpen of the server record) the same as ShowMessage; with them on,
    // the text gets a red "【红包】" tag in front.
    static void ShowRedPacketMessage(const std::string& content);
    // Opens RewardUI (Show) and hands it the rewards through RewardReceiver.
    void ShowRewardUI(std::vector<RewardElemet> arr, std::function<void(bool)> cb, bool canRepat);
    void ShowRewardUI(RewardElemet reward, std::function<void(bool)> cb, bool canRepat);
    // Opens the share window (DouYinShareRecordScreen) only when the platform supports sharing.
    static void ShowShareRecordUI();
    // Shows a cash gain: opens GainMoneyUI (the open one, if any) and hands it `amountYuan` and `cb`
    // (GainMoneyReceiver; cb runs once, as the window closes; may be empty). Without the window,
    // cb runs at once.
    static void ShowGainMoneyUI(float amountYuan, std::function<void()> cb = {});

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Entry {
        eUIType type;
        eng::ObjRef<UIBase> window;
    };
    std::vector<Entry> showing_;  // _uiShowing, in creation order.
};

}  // namespace game
