// CertificatePopupUI: the privacy pop-up the loading window shows when the player tries to log
// in without the agreement. Its check box stores the agreement as it changes; both policy links
// open the privacy-policy page (hidden when its address is cleared); OK stores the agreement, ticks the box, starts the login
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

    // Hands the privacy-policy page (setting privacyPolicyUrl, our own page unless set) to the
    // device's browser; a cleared address, or one the device refuses, is warned.
    static void OpenPrivacyPolicy();
    // Whether there is a page to open: false when privacyPolicyUrl is cleared on purpose.
    static bool HasPrivacyPolicy();
    // Shows both links when there is a page, else hides them (either may be null). Also used by
    // the loading window.
    static void ShowPolicyLinks(eng::Button* privatePolicy, eng::Button* userPolicy);

protected:
    void Awake() override;

private:
    eng::Connection toggleConn_, okConn_, privateConn_, userConn_;
};

}  // namespace game
