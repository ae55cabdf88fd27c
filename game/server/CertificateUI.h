// CertificateUI: the real-name check window on the loading screen. The player types a legal name
// and an 18-character resident identity number; the number's format is checked here (GB 11643,
// ISO 7064 MOD 11-2) before anything is sent, the server decides the rest (HttpAdapter::
// DoCertificate). It stays open until a check succeeds, then raises EventCenter::StartLoadScene.
// Once typed, the number shows masked. Neither the name nor the number is ever logged in the
// clear. Game thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/shell/UIBase.h"

namespace game {

class CertificateUI final : public UIBase {
public:
    eng::ObjRef<eng::InputField> Inputname;    // Child "Inputname": the legal name.
    eng::ObjRef<eng::InputField> inputidNo;    // Child "inputidNo": the identity number.
    eng::ObjRef<eng::Button> SubmitButton;     // Child "SubmitButton".
    eng::ObjRef<eng::GameObject> redPacketGo;  // Child "redPacketGo": shown only with redOpen.
    eng::ObjRef<eng::GameObject> notice;       // Child "notice": shown only with redOpen.
    eng::ObjRef<eng::Text> maskedNo;           // Child "inputidNo/maskedNo": the number's masked look.

    // The local format check: 18 characters, 17 digits not starting with 0, a known region, a real
    // birth date, the check character (x or X for 10). A malformed number is a logged warning
    // ("CheckChinaIDCardNumber 身份证校验失败  号码:" and the number masked), never a throw.
    static bool CheckChinaIDCardNumberFormat(std::string_view idCardNumber);
    // What the number field shows once typed: first 3 and last 2 characters, "*" between.
    static std::string MaskedLook(std::string_view number);

    // The submit button: toast "身份证号码无效" and nothing sent on a bad format; otherwise sends
    // the check (one at a time: taps while it runs do nothing).
    void SubmitButtonClicked();
    // The server's answer: a record with certificated true closes the window and goes on.
    void CertificateCallBack(const std::string& reply);
    bool IsChecking() const { return checking_; }

protected:
    void Awake() override;
    void Update() override;

private:
    eng::Connection submitClicked_;
    bool checking_ = false;
};

// Registers the server link's windows (CertificateUI) with UIRegistry. Safe to call again.
void RegisterServerWindows();

}  // namespace game
