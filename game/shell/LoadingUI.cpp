// LoadingUI: the start-up routine, the login rounds and the progress bar of the loading window.
#include "game/shell/LoadingUI.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsManager.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/AndroidCall.h"
#include "game/platform/AndroidHost.h"
#include "game/server/HttpAdapter.h"
#include "game/server/LogMask.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/CertificatePopupUI.h"
#include "game/shell/startup/FirstScene.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/UpdateAPKUI.h"

namespace game {
namespace {

// Carries a player from the start-up delay to the first game scene. Awake binds the child widgets
// and event listeners; Start adds the remaining listeners and runs StartUp, which logs a returning
// player in and sends the version check. DoLogin sends a round for a stored id, or asks the
// Android side for a WeChat code that comes back through DoWeiXinLogin. Both kinds of reply meet
// in OnLoginSuccess, which goes to StartLoadScene directly or opens the identity window first.
// requestPending_ keeps two rounds from overlapping, and sceneStarted_ lets the scene load once.
constexpr float kStartUpDelaySec = 0.3f;
constexpr float kLoadTweenSec = 5.0f;
constexpr float kLoadTweenTo = 0.99f;

// Set in Awake and reset in OnDestroy, so that the static DoWeiXinLogin can find the window.
eng::ObjRef<LoadingUI> gCurrent;

// A missing child logs a warning and yields an empty reference, which is why the users of these
// fields test Get() first. GameObject needs its own branch because it is not a component that
// GetComponent could look up.
template <typename T>
eng::ObjRef<T> Child(eng::Component* self, std::string_view path) {
    eng::Transform* t = self->GetTransform()->Find(path);
    if (t == nullptr) {
        eng::Log::Warning(fmt::format("【ERROR】LoadingUI: no child '{}'", path));
        return {};
    }
    if constexpr (std::is_same_v<T, eng::GameObject>) {
        return t->GetGameObject();
    } else {
        return t->GetGameObject()->template GetComponent<T>();
    }
}

// The server id out of a login reply; empty when it has none.
std::string ReplyId(const std::string& reply) {
    // A reply that is not JSON throws and ends in the empty result. So does an id of another type:
    // {"_id":"ab"} gives "ab", {"_id":7} gives "".
    try {
        nlohmann::json j = nlohmann::json::parse(reply);
        if (auto it = j.find("_id"); it != j.end() && it->is_string()) {
            return it->get<std::string>();
        }
    } catch (const nlohmann::json::exception&) {
    }
    return {};
}

}  // namespace

LoadingUI* LoadingUI::Current() {
    return gCurrent.Get();
}

void LoadingUI::Awake() {
    UIBase::Awake();
    gCurrent = this;
    startLoadToken_ = EventCenter::StartLoadScene.AddListener([this] { StartLoadScene(); });
    loginToken_ = EventCenter::Login.AddListener([this] { DoLogin(); });

    loadTxt = Child<eng::Text>(this, "progressGo/loadTxt");
    progress = Child<eng::Image>(this, "progressGo/track/progress");
    loginButton = Child<eng::Button>(this, "loginButton");
    loadingObj = Child<eng::GameObject>(this, "loadingObj");
    progressGo = Child<eng::GameObject>(this, "progressGo");
    PrivatePolicy = Child<eng::Button>(this, "agreement/PrivatePolicy");
    UserPolicy = Child<eng::Button>(this, "agreement/UserPolicy");
    toggle = Child<eng::Toggle>(this, "agreement/toggle");

    if (eng::Button* b = loginButton.Get()) {
        clickConn_ = b->onClick.Subscribe([this] { OnLoginClick(); });
    }
    if (eng::GameObject* o = loadingObj.Get()) {
        o->SetActive(false);
    }
    if (eng::GameObject* o = progressGo.Get()) {
        o->SetActive(false);
    }
    // Start subscribes to the toggle later, so setting the stored value here cannot write it back.
    if (eng::Toggle* t = toggle.Get()) {
        t->SetIsOn(PlayerData::Agree(), false);
    }
    CertificatePopupUI::ShowPolicyLinks(PrivatePolicy.Get(), UserPolicy.Get());
    if (eng::Transform* between = GetTransform()->Find("agreement/and")) {
        between->GetGameObject()->SetActive(
            CertificatePopupUI::HasPrivacyPolicy());  // "与" between the links.
    }
}

void LoadingUI::Start() {
    if (eng::Button* b = PrivatePolicy.Get()) {
        policyConn_ = b->onClick.Subscribe([this] { OpenPrivacyPolicy(); });
    }
    if (eng::Button* b = UserPolicy.Get()) {
        userConn_ = b->onClick.Subscribe([this] { OpenPrivacyPolicy(); });
    }
    if (eng::Toggle* t = toggle.Get()) {
        toggleConn_ = t->onValueChanged.Subscribe([](bool on) { PlayerData::SetAgree(on); });
    }
    StartRoutine(StartUp());
}

void LoadingUI::OnDestroy() {
    EventCenter::StartLoadScene.RemoveListener(startLoadToken_);
    EventCenter::Login.RemoveListener(loginToken_);
    // A newer window may already have registered itself in its own Awake; its entry must survive
    // the end of this one.
    if (gCurrent == this) {
        gCurrent.Reset();
    }
    UIBase::OnDestroy();
}

eng::Routine LoadingUI::StartUp() {
    co_await eng::Wait::Seconds(kStartUpDelaySec);
    // The bridge object first: the Android side answers "weiLogin" through it.
    AndroidCall::Create();
    TAgo = AnalyticsManager::Instance()->GetGameObject();
    AnalyticsSDK::instance().EnableAutoTrack();
    AnalyticsSDK::instance().CalibrateTimeFromServer();
    // A returning player is logged in on their own, unless a tap already sent a round: a new
    // player's WeChat login can have come back with their id inside the delay, and a second
    // round would bring the spinner back over the bar.
    if (!PlayerData::Unicode().empty() && rounds_ == 0) {
        DoLogin();
    }
    // The reply can arrive after the window is gone, so the callback holds an ObjRef and tests it
    // instead of capturing this.
    eng::ObjRef<LoadingUI> self = this;
    HttpAdapter::instance().VersionCheck(
        [self](const std::string& reply) {
            if (!self) {
                return;
            }
            // An unreadable reply is logged and dropped; the login runs on its own and does not
            // wait for the version check.
            eng::Result<UpdateData> data = UpdateData::Parse(reply);
            if (!data) {
                eng::Log::Warning("【解析错误】" + data.error().message);
                return;
            }
            if (data->needUpdate) {
                if (auto* w = UIManager::instance()->Show<UpdateAPKUI>(eUIType::UpdateAPKUI)) {
                    w->SetData(*data);
                }
            }
        },
        {});
}

void LoadingUI::Update() {
    // Copies the stored agreement every frame, so a change made elsewhere shows on this toggle
    // too.
    if (eng::Toggle* t = toggle.Get()) {
        t->SetIsOn(PlayerData::Agree(), false);
    }
    if (sceneStarted_) {
        loadElapsed_ += eng::Time::UnscaledDeltaTime();
        // The bar follows elapsed time, not the real progress of the load. It climbs evenly for 5
        // s and then holds: after 2.5 s percent is 0.495, shown as 49% because the cast cuts the
        // fraction, and from 5 s on it stays at 99%.
        percent = kLoadTweenTo * std::min(1.0f, loadElapsed_ / kLoadTweenSec);
    }
    if (eng::Text* t = loadTxt.Get()) {
        t->text = fmt::format("加载中{}%", static_cast<int>(percent * 100));
    }
    if (eng::Image* p = progress.Get()) {
        p->fillAmount = percent;
    }
    if (eng::GameObject* o = loadingObj.Get(); o != nullptr && o->ActiveInHierarchy()) {
        if (eng::Transform* spinner = o->GetTransform()->Find("spinner")) {
            // 300 degrees per second, one turn in 1.2 s. The fmod keeps the angle below 360
            // however long the login takes.
            spin_ = std::fmod(spin_ + eng::Time::UnscaledDeltaTime() * 300.0f, 360.0f);
            spinner->SetLocalEulerAngles({0, 0, -spin_});
        }
    }
}

void LoadingUI::OnLoginClick() {
    if (LoginRunning()) {
        UIManager::ShowMessage("登录中...");
        return;
    }
    // Set before DoLogin, which clears it again when the agreement is not ticked. Until the login
    // ends, LoginRunning answers further taps with the message above.
    isLoading = true;
    DoLogin();
}

void LoadingUI::DoLogin() {
    // Checked on every call, so automatic logins and retries also stop here once the agreement is
    // withdrawn.
    if (!PlayerData::Agree()) {
        isLoading = false;
        UIManager::ShowMessage("请勾选用户协议与隐私政策");
        UIManager::instance()->Show(eUIType::CertificatePopupUI);
        return;
    }
    if (requestPending_) {
        return;  // One login at a time: a second chain would double every request.
    }
    eng::Log::Info("开始登录");
    if (eng::GameObject* o = loadingObj.Get()) {
        o->SetActive(true);
    }
    // Without a stored id no request goes out yet. requestPending_ stays false on this path,
    // because SendWxLogin returns when it is set and would drop the code that this call asks for.
    if (PlayerData::Unicode().empty()) {
        AndroidHost::Current().Call("weiLogin");
        return;
    }
    requestPending_ = true;
    ++rounds_;
    eng::ObjRef<LoadingUI> self = this;
    HttpAdapter::instance().Login(
        [self](const std::string& reply) {
            if (LoadingUI* w = self.Get()) {
                w->OnLoginSuccess(reply, true);
            }
        },
        [self](const std::string& failure) {
            if (LoadingUI* w = self.Get()) {
                w->OnLoginFailed(failure, true);
            }
        },
        kLoginRetries);
}

void LoadingUI::DoWeiXinLogin(const std::string& code) {
    LoadingUI* w = Current();
    if (w == nullptr) {
        eng::Log::Warning("DoWeiXinLogin: no loading window to log in with");
        return;
    }
    w->SendWxLogin(code);
}

// Sends the round for a player without a stored id. The false passed to both handlers makes
// success store the id from the reply and failure stop without a timed retry.
void LoadingUI::SendWxLogin(const std::string& code) {
    if (requestPending_) {
        return;
    }
    requestPending_ = true;
    ++rounds_;
    eng::ObjRef<LoadingUI> self = this;
    HttpAdapter::instance().WxLogin(
        code,
        [self](const std::string& reply) {
            if (LoadingUI* w = self.Get()) {
                w->OnLoginSuccess(reply, false);
            }
        },
        [self](const std::string& failure) {
            if (LoadingUI* w = self.Get()) {
                w->OnLoginFailed(failure, false);
            }
        },
        kLoginRetries);
}

// Ends a round of either kind. Clearing requestPending_ lets a later round start, and resetting
// retrySec_ makes the next series of failures begin again at 0.5 s.
void LoadingUI::OnLoginSuccess(const std::string& reply, bool hadServerId) {
    requestPending_ = false;
    retrySec_ = kFirstRetrySec;
    if (eng::GameObject* o = loadingObj.Get()) {
        o->SetActive(false);
    }
    // A returning player's id is already stored, so it is taken from the reply for a new player
    // alone.
    if (!hadServerId) {
        PlayerData::SetUnicode(ReplyId(reply));
    }
    isLoading = false;
    // The reply holds the player's id, their credential: the log gets it shortened.
    eng::Log::Info("登录成功 " + MaskReply(reply));
    if (eng::GameObject* o = progressGo.Get()) {
        o->SetActive(true);
    }
    // The bar takes the button's place: there is nothing left to tap.
    if (eng::Button* b = loginButton.Get()) {
        b->GetGameObject()->SetActive(false);
    }
    if (eng::Transform* agreement = GetTransform()->Find("agreement")) {
        agreement->GetGameObject()->SetActive(false);
    }
    // A login can finish inside the start-up delay, before StartUp has created the bridge and the
    // analytics host; UpdateUserInfo below comes after both.
    if (!TAgo) {
        AndroidCall::Create();
        TAgo = AnalyticsManager::Instance()->GetGameObject();
    }
    AnalyticsManager::Instance()->UpdateUserInfo();
    // No record counts as not certificated: the identity window opens, and the scene waits for the
    // StartLoadScene event.
    const auto& record = PlayerData::serverData();
    if (record && record->certificated) {
        StartLoadScene();
    } else {
        UIManager::instance()->Show(eUIType::CertificateUI);
    }
}

// The two kinds of player part here: a new one gets the button back, a returning one gets another
// round after a wait. The spinner stays on during that wait.
void LoadingUI::OnLoginFailed(const std::string& failure, bool hadServerId) {
    requestPending_ = false;
    if (!hadServerId) {
        // A new player's WeChat code may be spent: only the player's next tap asks WeChat again.
        isLoading = false;
        eng::Log::Warning("登录失败 " + failure);
        if (eng::GameObject* o = loadingObj.Get()) {
            o->SetActive(false);
        }
        UIManager::ShowMessage("登录失败，请重试");
        return;
    }
    // The current wait is taken before doubling, so failed rounds in a row wait 0.5, 1, 2, 4, 8
    // and then 8 s each.
    const float wait = retrySec_;
    retrySec_ = std::min(kLongestRetrySec, retrySec_ * 2);
    // Set before the routine starts: requestPending_ is already false, and this flag keeps
    // LoginRunning true through the wait.
    retryPending_ = true;
    StartRoutine(RetryAfter(wait, failure));
}

// Takes failure by value because the coroutine outlives the callback that owned the string. Real
// seconds keep the wait independent of the game's time scale.
eng::Routine LoadingUI::RetryAfter(float seconds, std::string failure) {
    co_await eng::Wait::RealSeconds(seconds);
    retryPending_ = false;
    eng::Log::Warning("登录失败 " + failure);
    DoLogin();
}

void LoadingUI::StartLoadScene() {
    if (sceneStarted_) {
        return;  // The identity check and the login can both ask; the scene loads once.
    }
    // Also starts the bar: Update advances percent from here on, beginning at zero.
    sceneStarted_ = true;
    loadElapsed_ = 0;
    percent = 0;
    AndroidHost::Current().Call("LogAction");
    SceneManager::LoadScene(std::string(ChooseFirstScene()));
}

void LoadingUI::OpenPrivacyPolicy() {
    CertificatePopupUI::OpenPrivacyPolicy();
}

}  // namespace game
