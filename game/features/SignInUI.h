// SignInUI: the week of daily sign-ins. The game keeps no sign-in state: the server's record
// (lxSignInDays, hasSignInToday) decides which days read as signed, which one is next and whether
// the button is live. Signing in is a cash grant behind a rewarded video (VideoType::SignIn); the
// reply refreshes the window. Opened as eUIType::SingInUI, laid out on "ui/SingInUI"; it pauses a
// running battle and leaves it paused (the window it came from resumes it). Game thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "game/shell/PopUIBase.h"

namespace eng {
class Animator;
class Button;
class Text;
}  // namespace eng

namespace game {

// One day of the week, placed in the template with its `day` (1..7).
class SignInItem final : public eng::Component {
public:
    eng::ObjRef<eng::Text> amout;              // Child "amout": "0.30Y".
    eng::ObjRef<eng::GameObject> icon_opened;  // Child "icon_opened": shown when signed.
    eng::ObjRef<eng::GameObject> icon_unopen;  // Child "icon_unopen": shown otherwise.
    eng::ObjRef<eng::GameObject> bg_selected;  // Child "bg_selected": the next day to sign.
    int day = 1;

    // a = lxSignInDays mod 7: signed when a >= day, or a is 0 and today is signed (a completed
    // week shows all seven on the day it completes); selected when day == a + 1.
    static bool IsSigned(int day, int lxSignInDays, bool hasSignInToday);
    static bool IsSelected(int day, int lxSignInDays);
    void Render(int lxSignInDays, bool hasSignInToday);

    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;  // Field: day.

protected:
    void Awake() override;
};

class SignInUI final : public PopUIBase {
public:
    std::vector<eng::ObjRef<SignInItem>> items;  // The seven days, in the template's order.
    eng::ObjRef<eng::Button> closeButton, signInButton;

    void Show() override;  // Pop-in, refresh, the sound "signin".
    void Close() override;
    // Every day from the record; the button is live (and animated) only while not signed today.
    void Refresh();
    void OnSignIn();

protected:
    void Awake() override;

private:
    eng::ObjRef<eng::Animator> buttonAnimator_;
};

}  // namespace game
