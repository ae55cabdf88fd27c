// AndroidHost: the process-wide host, message routing by object name and the desktop stand-in.
#include "game/platform/AndroidHost.h"

#include <utility>

#include "engine/app/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Tween.h"
#include "game/gamedata/Utils.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "protocol/DevLoginCode.h"

namespace game {
namespace {

std::unique_ptr<AndroidHost>& TheHost() {
    static std::unique_ptr<AndroidHost> host;
    return host;
}

// Salted, so the code is not the device id itself: the id also goes to the analytics and the
// server's logs, and knowing it should not be enough to log in as that player.
constexpr std::string_view kLoginCodeSalt = "brightlake-desktop-wechat:";

}  // namespace

AndroidHost& AndroidHost::Current() {
    if (!TheHost()) {
        TheHost() = std::make_unique<DesktopAndroidHost>();
    }
    return *TheHost();
}

void AndroidHost::SetCurrent(std::unique_ptr<AndroidHost> host) {
    TheHost() = std::move(host);
}

bool SendAndroidMessage(const std::string& object, const std::string& method, const std::string& arg) {
    eng::GameObject* target = eng::GameObject::Find(object);
    if (target == nullptr) {
        ENG_LOG_WARN("platform", "SendAndroidMessage: no object '{}' for {}", object, method);
        return false;
    }
    bool taken = false;
    for (AndroidMessageReceiver* receiver : target->GetComponents<AndroidMessageReceiver>()) {
        taken = receiver->OnAndroidMessage(method, arg) || taken;
    }
    if (!taken) {
        ENG_LOG_WARN("platform", "SendAndroidMessage: '{}' has no receiver for {}", object, method);
    }
    return taken;
}

namespace {
std::function<void(const std::string&)>& LoginReceiver() {
    static std::function<void(const std::string&)> receiver;
    return receiver;
}
}  // namespace

void DesktopAndroidHost::SetLoginReceiver(std::function<void(const std::string& code)> receiver) {
    LoginReceiver() = std::move(receiver);
}

std::string DesktopAndroidHost::LoginCode() {
    return std::string(protocol::kDevLoginCodePrefix) +
           Utils::MD5Encrypt(std::string(kLoginCodeSalt) + eng::Device::Get().DeviceUniqueId());
}

void DesktopAndroidHost::Call(const std::string& method) {
    if (method == "weiLogin") {
        // WeChat answers after the login screen has returned to the frame loop, never inside the
        // call; a caller that sets its state after calling must still see the answer.
        eng::Tweens::DelayedCall(
            0.0f,
            [code = LoginCode()] {
                if (LoginReceiver()) {
                    LoginReceiver()(code);
                } else {
                    LoadingUI::DoWeiXinLogin(code);
                }
            },
            true);
    } else if (method == "LogAction") {
        eng::Log::Info("LogAction");
    } else if (method == "AddQQGroup") {
        UIManager::ShowMessage("电脑版无法打开QQ群，请在手机上加群");
    } else {
        ENG_LOG_WARN("platform", "DesktopAndroidHost: no method '{}'", method);
    }
}

const eng::ProcessReset::Entry kAndroidHostReset{"AndroidHost", eng::ResetStage::Game,
                                                 [] { AndroidHost::SetCurrent(nullptr); }};

}  // namespace game
