/*
 * Draws a seven-day sign-in window from the server's record and sends a sign-in off as a money
 * grant tied to a video. Awake collects the day items and binds the buttons; each Show then runs
 * Refresh, which reads the record once and passes the same two values to every item. The items
 * hold no sign-in state of their own, only their day number, and work out their look from those
 * values. OnSignIn changes no count here: its callback merely runs Refresh again, so what appears
 * afterwards depends on the record at that moment.
 */
#include "game/features/SignInUI.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"

namespace game {
namespace {

// Also the upper bound for a day accepted by Load, so the template and the modulo agree on the
// range 1 to 7.
constexpr int kWeek = 7;

// An absent child yields an empty reference, which SetActive skips.
eng::ObjRef<eng::GameObject> Child(eng::Transform* root, const char* name) {
    eng::Transform* t = mFindChildRecursive(root, name);
    return t == nullptr ? eng::ObjRef<eng::GameObject>() : eng::ObjRef<eng::GameObject>(t->GetGameObject());
}

void SetActive(const eng::ObjRef<eng::GameObject>& obj, bool active) {
    if (eng::GameObject* o = obj.Get()) {
        o->SetActive(active);
    }
}

}  // namespace

// ---- SignInItem ---------------------------------------------------------------------------------

bool SignInItem::IsSigned(int day, int lxSignInDays, bool hasSignInToday) {
    // With 9 days, a is 2: days 1 and 2 are signed. With 7, a is 0: all seven are signed while
    // today's flag is set, and none once a new day clears it, which starts the next week.
    const int a = lxSignInDays % kWeek;
    return a >= day || (a == 0 && hasSignInToday);
}

bool SignInItem::IsSelected(int day, int lxSignInDays) {
    // For a count of 0 or more the right side stays within 1 to 7, so one day of the week matches:
    // 6 selects day 7, and 7 wraps round to day 1.
    return day == lxSignInDays % kWeek + 1;
}

eng::Result<void> SignInItem::Load(const nlohmann::json& fields) {
    for (const auto& [key, value] : fields.items()) {
        // The type test has to come first, since get<int>() throws on a value such as a string.
        // Any other key, or a day outside 1 to 7, fails the load instead of being ignored.
        if (key == "day" && value.is_number_integer() && value.get<int>() >= 1 && value.get<int>() <= kWeek) {
            day = value.get<int>();
        } else {
            return eng::Error{fmt::format("SignInItem: unknown or malformed field '{}'", key)};
        }
    }
    return {};
}

void SignInItem::Awake() {
    eng::Transform* root = GetTransform();
    if (eng::Transform* t = mFindChildRecursive(root, "amout")) {
        amout = t->GetGameObject()->GetComponent<eng::Text>();
    }
    icon_opened = Child(root, "icon_opened");
    icon_unopen = Child(root, "icon_unopen");
    bg_selected = Child(root, "bg_selected");
}

// Needs no earlier state: each call sets all the parts again, so it can be repeated with any
// record.
void SignInItem::Render(int lxSignInDays, bool hasSignInToday) {
    SetActive(bg_selected, false);
    const bool signedDay = IsSigned(day, lxSignInDays, hasSignInToday);
    SetActive(icon_opened, signedDay);
    SetActive(icon_unopen, !signedDay);
    SetActive(bg_selected, IsSelected(day, lxSignInDays));
    if (eng::Text* t = amout.Get()) {
        const auto& rows = Configs::signIn();
        const auto row = rows.find(day);
        // The amount comes from the local sign-in table, not from the record; a day without a row
        // shows zero.
        t->text = MoneyText(row == rows.end() ? 0.0f : row->second.money) + "Y";
    }
}

// ---- SignInUI -----------------------------------------------------------------------------------

void SignInUI::Awake() {
    PopUIBase::Awake();
    eng::Transform* root = GetTransform();
    for (SignInItem* item : GetGameObject()->GetComponentsInChildren<SignInItem>(true)) {
        items.emplace_back(item);
    }
    closeButton = FindPart<eng::Button>(root, "closeButton");
    signInButton = FindPart<eng::Button>(root, "signInButton");
    // The animator sits on the button's own object, so the button must be found first.
    if (eng::Button* b = signInButton.Get()) {
        buttonAnimator_ = b->GetGameObject()->GetComponent<eng::Animator>();
    }
    const eng::ObjRef<SignInUI> self(this);
    if (eng::Button* b = closeButton.Get()) {
        b->onClick.AddListener([self] {
            if (SignInUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    if (eng::Button* b = signInButton.Get()) {
        b->onClick.AddListener([self] {
            if (SignInUI* ui = self.Get()) {
                ui->OnSignIn();
            }
        });
    }
    // Outside a battle the pause flag is left alone.
    if (GlobalData::InBattle) {
        GlobalData::isPaused = true;
    }
}

void SignInUI::Show() {
    PopUIBase::Show();
    Refresh();
    AudioManager::PlaySound(AudioNames::signin);
}

void SignInUI::Close() {
    // No resume here: during a battle this window opens over the withdrawal window, which
    // resumes the battle when it closes in turn.
    PopUIBase::Close();
    AudioManager::PlaySound(AudioNames::click);
}

void SignInUI::Refresh() {
    const auto& record = PlayerData::serverData();
    // Without a record the window reads as a fresh start: nothing signed, day 1 selected and the
    // button live.
    const int days = record ? record->lxSignInDays : 0;
    const bool today = record && record->hasSignInToday;
    for (const auto& ref : items) {
        if (SignInItem* item = ref.Get()) {
            item->Render(days, today);
        }
    }
    if (eng::Button* b = signInButton.Get()) {
        b->interactable = !today;
    }
    if (eng::Animator* a = buttonAnimator_.Get()) {
        a->SetEnabled(!today);
        if (today) {
            // The pulse stops wherever it was; a dead button rests at its own size.
            a->GetTransform()->SetLocalScale({1, 1, 1});
        }
    }
}

// The reference covers a window closed during the video: the callback then finds no window and
// skips the redraw.
void SignInUI::OnSignIn() {
    const eng::ObjRef<SignInUI> self(this);
    RedPackageManager::Instance()->AddMoneyByAds(
        VideoType::SignIn,
        [self] {
            if (SignInUI* ui = self.Get()) {
                ui->Refresh();
            }
        },
        {}, true, true);
}

}  // namespace game
