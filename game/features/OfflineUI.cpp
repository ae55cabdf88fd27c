// OfflineUI: reads OfflineManager and writes only the collection time.
#include "game/features/OfflineUI.h"

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/features/OfflineManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/WindowParts.h"

namespace game {
namespace {

using parts::SetText;

void SetInteractable(const eng::ObjRef<eng::Button>& b, bool on) {
    if (eng::Button* button = b.Get()) {
        button->interactable = on;
    }
}

}  // namespace

void OfflineUI::Awake() {
    UIBase::Awake();
    eng::Transform* t = GetTransform();
    totalTime = FindPart<eng::Text>(t, "totalTime");
    normalGainGold = FindPart<eng::Text>(t, "normalGainGold");
    remaindTime = FindPart<eng::Text>(t, "remaindTime");
    AdsGainText = FindPart<eng::Text>(t, "AdsGainText");
    AdsRemaindTimes = FindPart<eng::Text>(t, "AdsRemaindTimes");
    normalFetch = FindPart<eng::Button>(t, "normalFetch");
    AdsButton = FindPart<eng::Button>(t, "AdsButton");
    CloseButton = FindPart<eng::Button>(t, "CloseButton");
    const eng::ObjRef<OfflineUI> self(this);
    // Each listener resolves the window again when clicked, so it holds no bare pointer to a
    // window that may have been destroyed.
    const auto bind = [&self](const eng::ObjRef<eng::Button>& b, void (OfflineUI::*action)()) {
        if (eng::Button* button = b.Get()) {
            button->onClick.AddListener([self, action] {
                if (OfflineUI* ui = self.Get()) {
                    (ui->*action)();
                }
            });
        }
    };
    bind(CloseButton, &OfflineUI::Close);
    bind(normalFetch, &OfflineUI::OnNormalFetch);
    bind(AdsButton, &OfflineUI::OnAdsButton);
    // The video part is filled here and again after a paid video, not in the one-second loop,
    // because the count of videos left changes only when one is paid.
    FillVideoPart();
    InjectCoin();
}

void OfflineUI::Show() {
    UIBase::Show();
    StartRoutine(Refresh());
}

eng::Routine OfflineUI::Refresh() {
    while (true) {
        // Drawn before the first wait, so the window never opens with a second of placeholder
        // texts.
        RenderRunningPart();
        co_await eng::Wait::RealSeconds(1.0);
    }
}

void OfflineUI::FillVideoPart() {
    // A player with no stored count starts with kDefaultAdsTimes videos; at 0 left the button goes
    // dead.
    const int left = PlayerData::GetInt(ePlayerKey::offlineAdsTime, OfflineManager::kDefaultAdsTimes);
    SetInteractable(AdsButton, left > 0);
    OfflineManager* m = OfflineManager::instance();
    // Get4HoursProfit also refreshes the manager's rate, so the sum offered matches the player's
    // present stage.
    SetText(AdsGainText, "+" + std::to_string(m == nullptr ? 0 : m->Get4HoursProfit()));
    SetText(AdsRemaindTimes, std::to_string(left));
}

void OfflineUI::RenderRunningPart() {
    // This only copies the manager's figures to the labels. The manager recomputes them in its own
    // loop, so the window may lag by up to about a second.
    OfflineManager* m = OfflineManager::instance();
    if (m == nullptr) {
        return;
    }
    SetText(totalTime, SpanHms(m->spanSec));
    SetText(normalGainGold, "+" + std::to_string(m->totalEarnings));
    // The remaining time goes to 0 and below once the hour is over. From then on the countdown is
    // hidden and the button works: 125 seconds left shows "02:05", 0 shows nothing.
    const bool ready = m->nextNormalSpanSec <= 0;
    if (eng::Text* t = remaindTime.Get()) {
        t->GetGameObject()->SetActive(!ready);
        if (!ready) {
            t->text = SpanMs(m->nextNormalSpanSec);
        }
    }
    SetInteractable(normalFetch, ready);
}

void OfflineUI::OnNormalFetch() {
    OfflineManager* m = OfflineManager::instance();
    // The button is not interactable before the hour is up; a tap that gets here early pays nothing.
    if (m == nullptr || m->nextNormalSpanSec > 0) {
        return;
    }
    // The new collection time must be stored before RefreshLastDt below, which reads it back;
    // otherwise the old span would be counted again.
    PlayerData::SetString(ePlayerKey::lastOfflineEarning, Utils::ConverDT2Secs(eng::WallClock::NowLocal()));
    // Paid before the refresh, which brings totalEarnings down to about 0. The sum is the one from
    // the manager's latest refresh, so it matches what the window showed.
    PlayerData::AddCoin(m->totalEarnings);
    eng::Transform* to = coinTrans.Get();
    // The flying gold is only for show: the coins are already added, and a missing button or coin
    // counter just skips it.
    if (eng::Button* b = normalFetch.Get(); b != nullptr && to != nullptr) {
        Utils::FlyGold(b->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter(),
                       to->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    m->RefreshLastDt();
    m->RefreshOfflineEarnings();
    // Drawn now rather than at the next tick, so the button goes dead at once and the countdown
    // starts from the hour.
    RenderRunningPart();
}

void OfflineUI::OnAdsButton() {
    // Checked again on the tap, so the limit does not rest on the button's state alone.
    if (PlayerData::GetInt(ePlayerKey::offlineAdsTime, OfflineManager::kDefaultAdsTimes) <= 0) {
        return;
    }
    const eng::ObjRef<OfflineUI> self(this);
    SDKManager::instance().WatchVideo(
        VideoType::GuaJi,
        [self](bool finished) {
            // The manager and the window are looked up again, because the video may end long after
            // the tap. A video that was broken off pays nothing and uses up none of the count.
            OfflineManager* m = OfflineManager::instance();
            if (!finished || m == nullptr) {
                return;
            }
            // A video watched to the end pays, even if the window was closed meanwhile.
            m->RefreshEarningRate();
            // The rate refreshed just above is used, so the payment follows the stage at the end
            // of the video: a rate of 5 pays 5 x 240 = 1200.
            PlayerData::AddCoin(m->earningPerMin * OfflineManager::kAdsMinutes);
            OfflineUI* ui = self.Get();
            eng::Transform* to = ui == nullptr ? nullptr : ui->coinTrans.Get();
            if (eng::Button* b = ui == nullptr ? nullptr : ui->AdsButton.Get();
                b != nullptr && to != nullptr) {
                Utils::FlyGold(b->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter(),
                               to->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
            }
            // The count is read afresh and lowered only after the payment, for example from 3 to
            // 2.
            PlayerData::SetInt(
                ePlayerKey::offlineAdsTime,
                PlayerData::GetInt(ePlayerKey::offlineAdsTime, OfflineManager::kDefaultAdsTimes) - 1);
            // The video bonus does not write lastOfflineEarning, so this reads the same collection
            // time back and the hourly account runs on.
            m->RefreshLastDt();
            if (ui != nullptr) {
                ui->FillVideoPart();
            }
        },
        {}, true, true);
}

}  // namespace game
