// LoadingUI: the loading window. It waits for the privacy agreement, logs the player in (a
// returning player automatically with the stored server id, a new one through WeChat), sends the
// version check beside the login, and once logged in fills its progress bar while the first game
// scene loads. Made by the loading scene's controller, not through UIManager::Show; it outlives
// the loading scene until the next scene's first window destroys it. Game thread only.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "engine/ui/Canvas.h"
#include "game/shell/UIBase.h"

namespace game {

class LoadingUI final : public UIBase {
public:
    // Waits between two login rounds of a returning player: from kFirstRetrySec, doubled after
    // every failed round up to kLongestRetrySec, so a server that is down is not hammered.
    static constexpr float kFirstRetrySec = 0.5f;
    static constexpr float kLongestRetrySec = 8.0f;
    static constexpr int kLoginRetries = 3;  // The adapter's retries inside one round.

    float percent = 0;                  // 0..1, the load progress shown.
    bool isLoading = false;             // A login the player started is in progress.
    eng::ObjRef<eng::GameObject> TAgo;  // The analytics SDK's host object, once created.

    eng::ObjRef<eng::Text> loadTxt;
    eng::ObjRef<eng::Image> progress;
    eng::ObjRef<eng::Button> loginButton;
    eng::ObjRef<eng::GameObject> loadingObj;
    eng::ObjRef<eng::GameObject> progressGo;
    eng::ObjRef<eng::Button> PrivatePolicy;
    eng::ObjRef<eng::Button> UserPolicy;
    eng::ObjRef<eng::Toggle> toggle;

    // The loading window alive now, or null.
    static LoadingUI* Current();

    // Starts or restarts a login (also on EventCenter::Login, from the privacy pop-up).
    void DoLogin();
    // Leaves the loading screen for the first game scene (also on EventCenter::StartLoadScene).
    void StartLoadScene();
    // The login button: "登录中..." while a login runs, else starts one.
    void OnLoginClick();
    // The WeChat authorization code from the Android side (after the host call "weiLogin"): sends
    // the registration to the game server. Reaches the live loading window; none: dropped.
    static void DoWeiXinLogin(const std::string& code);

    // A login request or the wait before the next round is under way.
    bool LoginRunning() const { return isLoading || requestPending_ || retryPending_; }
    // Seconds the next failed round waits before it tries again.
    float NextRetrySec() const { return retrySec_; }
    int LoginRounds() const { return rounds_; }  // Login requests sent by this window.

    bool haveAudio() const override { return false; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    eng::Routine StartUp();
    eng::Routine RetryAfter(float seconds, std::string failure);
    void SendWxLogin(const std::string& code);
    void OnLoginSuccess(const std::string& reply, bool hadServerId);
    void OnLoginFailed(const std::string& failure, bool hadServerId);
    void OpenPrivacyPolicy();

    uint64_t loginToken_ = 0;
    uint64_t startLoadToken_ = 0;
    eng::Connection clickConn_, policyConn_, userConn_, toggleConn_;
    bool requestPending_ = false;
    bool retryPending_ = false;
    bool sceneStarted_ = false;
    float loadElapsed_ = 0;
    float retrySec_ = kFirstRetrySec;
    int rounds_ = 0;
    float spin_ = 0;
};

}  // namespace game
