// CertificatePopupUI: the privacy pop-up the loading window shows when the player tries to log
// in without the agreement. Its check box stores the agreement as it changes; both policy links
// open the privacy-policy page; OK stores the agreement, ticks the box, starts the login
// (EventCenter::Login) and closes the pop-up.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/ObjRef.h"
#include "engine/ui/Canvas.h"
#include "game/shell/UIBase.h"

namespace game {

class CertificatePopupUI final : public UIBase {
public:
    eng::ObjRef<eng::Toggle> toggle;
    eng::ObjRef<eng::Button> buttonOK;
    eng::ObjRef<eng::Button> PrivatePolicy;
    eng::ObjRef<eng::Button> UserPolicy;

    void ToggleClicked(bool check);
    void buttonOKClicked();

    // Hands the privacy-policy page (setting privacyPolicyUrl) to the browser; unset: a warning.
    static void OpenPrivacyPolicy();

protected:
    void Awake() override;

private:
    eng::Connection toggleConn_, okConn_, privateConn_, userConn_;
};

}  // namespace game
