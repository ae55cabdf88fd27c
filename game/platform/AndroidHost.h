// AndroidHost: the Android side of the app (ad networks, WeChat, QQ, its own logging), reached by
// method name on the host activity, with no arguments and no result. It answers by sending a
// string message to a scene object by name (SendAndroidMessage), as the engine's Android bridge
// delivers them. The desktop host stands in for it so the game runs end to end on a PC.
// Game thread only: the real bridge delivers its messages on the main thread too.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace game {

class AndroidHost {
public:
    virtual ~AndroidHost() = default;
    // "weiLogin", "LogAction", "AddQQGroup". An unknown method is warned and dropped.
    virtual void Call(const std::string& method) = 0;

    // The host in use: a DesktopAndroidHost until SetCurrent. Valid until the next SetCurrent.
    static AndroidHost& Current();
    // Replaces the host (tests: a recording one); null goes back to a new DesktopAndroidHost.
    static void SetCurrent(std::unique_ptr<AndroidHost> host);
};

// A component that takes bridge messages; the bridge finds it by its object's name.
class AndroidMessageReceiver {
public:
    virtual ~AndroidMessageReceiver() = default;
    // False when the method is not one of this receiver's.
    virtual bool OnAndroidMessage(const std::string& method, const std::string& arg) = 0;
};

// Hands `arg` to the receivers on the active object named `object`. False, with a warning, when
// no such object or no receiver takes the method.
bool SendAndroidMessage(const std::string& object, const std::string& method, const std::string& arg);

// The desktop stand-in. "weiLogin" hands LoadingUI::DoWeiXinLogin, on the next frame as the phone
// would, a code "dev:" + 32 hex digits made from the device id, so one machine is one player;
// "LogAction" logs; "AddQQGroup" shows a message, as a PC has no QQ to open.
class DesktopAndroidHost final : public AndroidHost {
public:
    void Call(const std::string& method) override;
    // The code weiLogin delivers on this device; the same on every run.
    static std::string LoginCode();
    // Where weiLogin's answer goes: LoadingUI::DoWeiXinLogin, or, while set, `receiver` (tests of
    // the stand-in itself, which run without a loading window). An empty function restores it.
    static void SetLoginReceiver(std::function<void(const std::string& code)> receiver);
};

}  // namespace game
