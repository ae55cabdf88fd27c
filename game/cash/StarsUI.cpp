/*
 * Drives the star box window and a self-refreshing star badge, both fed from PlayerData and the
 * config tables. Render redraws the window and restarts its countdown; Show calls it, and so does
 * the RefreshRegularRedPacket event while the listener from Awake is registered. OnOpenBox chains
 * a video, a server request and a reply handler, and takes the stars off in that last step. Window
 * and badge both read the price through BoxCost, so their progress texts agree. Callbacks that
 * touch the window hold an ObjRef and look it up again, because they can fire after it is gone.
 */
#include "game/cash/StarsUI.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/app/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/WindowParts.h"

namespace game {

namespace {

using parts::SetText;

// Falls back to 0 when row 1 is absent, so callers need no check of their own; the table value is
// cut to a whole number.
int BoxCost() {
    const auto& global = Configs::global();
    auto it = global.find(1);
    return it == global.end() ? 0 : static_cast<int>(it->second.variable);
}

float Threshold() {
    const auto& cash = Configs::redPacketGlobal();
    auto it = cash.find(5);
    return it == cash.end() ? 0.0f : it->second.parm;
}

}  // namespace

std::string StarCountdown::Tick() {
    if (activityOver) {
        return "活动结束";
    }
    // The second is taken off before formatting, so a fresh countdown starts one below its
    // leftSec: 90061 becomes 90060 and reads "1天1时1分0秒".
    leftSec -= 1;
    const int64_t d = leftSec / 86400, h = leftSec % 86400 / 3600, m = leftSec % 3600 / 60, s = leftSec % 60;
    std::string text;
    if (d > 0) {
        text += fmt::format("{}天", d);
    }
    if (h > 0) {
        text += fmt::format("{}时", h);
    }
    if (m > 0) {
        text += fmt::format("{}分", m);
    }
    // An end already in the past makes the remainders zero or negative; the seconds are clamped so
    // that -6 prints as "0秒".
    text += fmt::format("{}秒", s > 0 ? s : 0);
    // Set after the text is built: the tick that reaches zero still shows "0秒", and the one after
    // it shows "活动结束".
    activityOver = d <= 0 && h <= 0 && m <= 0 && s <= 0;
    return text;
}

std::optional<int64_t> StarsUI::LeftSeconds(const std::string& starFinishDate, int64_t nowUtcMs) {
    int64_t endMs = 0;
    const char* first = starFinishDate.data();
    const char* last = first + starFinishDate.size();
    auto [ptr, ec] = std::from_chars(first, last, endMs);
    // from_chars stops at the first character it can't use, so ptr must have reached the end as
    // well; "123abc" would otherwise pass as 123.
    if (starFinishDate.empty() || ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    // Division drops the part of a second: 1999 ms left gives 1. The result is negative once the
    // end is more than a second past, which Tick treats as over.
    return (endMs - nowUtcMs) / 1000;
}

void StarsUI::Awake() {
    PopUIBase::Awake();
    eng::Transform* root = GetTransform();
    goldAmout = FindPart<eng::Text>(root, "goldAmout");
    leijiAmout = FindPart<eng::Text>(root, "leijiAmout");
    activityTime = FindPart<eng::Text>(root, "activityTime");
    starProgress = FindPart<eng::Text>(root, "starProgress");
    curStage = FindPart<eng::Text>(root, "curStage");
    closeButton = FindPart<eng::Button>(root, "closeButton");
    openButton = FindPart<eng::Button>(root, "openButton");
    lijiTxButton = FindPart<eng::Button>(root, "lijiTxButton");
    // The listeners capture this reference and not the raw pointer, so a click or event that
    // arrives after the window is destroyed finds null and does nothing.
    const eng::ObjRef<StarsUI> self(this);
    if (eng::Button* b = closeButton.Get()) {
        b->onClick.AddListener([self] {
            if (StarsUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    if (eng::Button* b = openButton.Get()) {
        b->onClick.AddListener([self] {
            if (StarsUI* ui = self.Get()) {
                ui->OnOpenBox();
            }
        });
    }
    if (eng::Button* b = lijiTxButton.Get()) {
        b->onClick.AddListener([] {
            UIManager::ShowRedPacketMessage("余额不足");
            AudioManager::PlaySound(AudioNames::click);
        });
    }
    refresh_ = EventCenter::RefreshRegularRedPacket.AddListener([self] {
        if (StarsUI* ui = self.Get()) {
            ui->Render();
        }
    });
    // Close lifts this pause again, under the same InBattle condition.
    if (GlobalData::InBattle) {
        GlobalData::isPaused = true;
    }
    SetText(curStage, fmt::format("当前关卡 - {}", PlayerData::Stage()));
}

void StarsUI::OnDestroy() {
    // The event outlives the window, so its entry has to be taken out by the id kept from Awake;
    // otherwise one dead listener would stay behind per window.
    EventCenter::RefreshRegularRedPacket.RemoveListener(refresh_);
    PopUIBase::OnDestroy();
}

void StarsUI::Show() {
    PopUIBase::Show();
    // Redrawn on each opening, so the countdown is worked out from the current clock and not
    // continued from an earlier showing.
    Render();
    AudioManager::PlaySound(AudioNames::starbox);
}

void StarsUI::Close() {
    PopUIBase::Close();
    AudioManager::PlaySound(AudioNames::click);
    if (GlobalData::InBattle) {
        GlobalData::isPaused = false;
    }
}

void StarsUI::Render() {
    const auto& record = PlayerData::serverData();
    const float starMoney = record ? record->starMoney : 0.0f;
    // The text is parsed back to a double so that "{}" prints its shortest form: a text of "1.50"
    // shows as 1.5. MoneyText must start with a number here, or stod throws.
    SetText(goldAmout, fmt::format("{}", std::stod(MoneyText(starMoney))));
    SetText(starProgress, fmt::format("{0}/{1}", PlayerData::StarNum(), BoxCost()));
    SetText(leijiAmout, "累计" + MoneyText(Threshold()) + "可提现");
    // The old loop has to end before a new one starts. Two loops would tick the same countdown and
    // make it run at double speed. Clearing the handle also leaves nothing to stop if the end
    // turns out unreadable below.
    StopRoutine(countdown_);
    countdown_ = {};
    std::optional<int64_t> left =
        LeftSeconds(record ? record->starFinishDate : std::string(), eng::WallClock::NowUtcMs());
    if (!left) {
        // An event without a readable end is not over: it is unknown. Saying "活动结束" would tell
        // the player a lie; the countdown stays blank instead.
        eng::Log::Warning("【解析错误】starFinishDate: '" +
                          (record ? record->starFinishDate : std::string()) + "'");
        SetText(activityTime, "");
        return;
    }
    countdown = StarCountdown{*left, false};
    countdown_ = StartRoutine(CountDown());
}

eng::Routine StarsUI::CountDown() {
    for (;;) {
        // Ticks before the first wait, so the text doesn't stay empty for a second. The loop has
        // no end of its own: after the event it keeps writing "活动结束" until Render stops it.
        SetText(activityTime, countdown.Tick());
        co_await eng::Wait::Seconds(1.0f);
    }
}

// Opens a box in three steps: check the stars, play the video, then ask the server for the prize.
// The stars stay untouched until a reply with "_id" arrives, so a refused video or a failed
// request costs none.
void StarsUI::OnOpenBox() {
    // Read once and captured by the callbacks, so the amount taken off is the amount that was
    // checked.
    const int cost = BoxCost();
    if (PlayerData::StarNum() < cost) {
        UIManager::ShowRedPacketMessage("星星数量不足");
        return;
    }
    AudioManager::PlaySound(AudioNames::click);
    if (eng::Button* b = openButton.Get()) {
        // Blocks a second click while the video is pending; the callbacks turn the button back on.
        b->interactable = false;
    }
    const eng::ObjRef<StarsUI> self(this);
    // Shared by the outcomes of the video and the request. It tests the window and then the
    // button, since either may be gone by then.
    auto enable = [self] {
        if (StarsUI* ui = self.Get(); ui != nullptr && ui->openButton) {
            ui->openButton->interactable = true;
        }
    };
    SDKManager::instance().WatchVideo(
        VideoType::StarBox,
        [enable, cost](bool watched) {
            // Comes before the check of watched, so a video that was broken off frees the button
            // too.
            enable();
            if (!watched) {
                return;
            }
            HttpAdapter::instance().AddMoney(
                VideoType::StarBox,
                [cost](const std::string& reply) {
                    // A reply without "_id" is not a grant: it is handed on, and the handler
                    // leaves before any stars are deducted. This handler captures just the cost,
                    // so it does its work even if the window has closed.
                    if (reply.find("_id") == std::string::npos) {
                        RedPackageManager::TakeGrantReply(reply, true);  // Logs it, masked.
                        return;
                    }
                    PlayerData::SetStarNum(PlayerData::StarNum() - cost);
                    const auto& record = PlayerData::serverData();
                    // Has to be copied before TakeGrantReply runs, because the gain is the
                    // difference in balance across that call: 1.5 before and 2.0 after shows a
                    // gain of 0.5.
                    const float before = record ? record->starMoney : 0.0f;
                    if (!RedPackageManager::TakeGrantReply(reply, true)) {
                        return;
                    }
                    const float gain = PlayerData::serverData()->starMoney - before;
                    if (MoneyValue(gain) > 0) {
                        UIManager::ShowGainMoneyUI(gain);
                    } else {
                        UIManager::ShowRedPacketMessage("没有中奖，下次再来");
                    }
                    if (UIManager* ui = UIManager::existing()) {
                        ui->Close(eUIType::LoadingMaskUI);
                    }
                },
                [enable](const std::string& /*message*/) {
                    enable();
                    if (UIManager* ui = UIManager::existing()) {
                        ui->Close(eUIType::LoadingMaskUI);
                    }
                });
        },
        [enable](int, const std::string&) { enable(); }, true, true);
}

// ---- StarBoxHelper ---------------------------------------------------------------------------

void StarBoxHelper::Awake() {
    eng::Transform* root = GetTransform();
    // The progress text is the menu's star pill beside the button, or one of the button's own.
    eng::Transform* text = mFindChildRecursive(root, "starProgess");
    // The wider search covers the siblings as well, and runs just when the button's own children
    // have no such text.
    if (text == nullptr && root->Parent() != nullptr) {
        text = mFindChildRecursive(root->Parent(), "starProgess");
    }
    if (text != nullptr) {
        starProgess = eng::ObjRef<eng::Text>(text->GetGameObject()->GetComponent<eng::Text>());
    }
    if (eng::Transform* t = mFindChildRecursive(root, "notice")) {
        notice = eng::ObjRef<eng::GameObject>(t->GetGameObject());
    }
    if (eng::Transform* t = mFindChildRecursive(root, "starAnim")) {
        starAnim = eng::ObjRef<eng::Animator>(t->GetGameObject()->GetComponent<eng::Animator>());
        // Scale zero hides the star while its object stays active, so the animator is still there
        // for Apply to play.
        t->SetLocalScale(eng::Vec3{0, 0, 0});
    }
}

void StarBoxHelper::OnEnable() {
    Refresh(true);
}

// Keeps a single timer alive: the pending one is stopped before the new one starts, so repeated
// enabling doesn't stack loops. With first set, the star doesn't pop at the moment the button
// appears.
void StarBoxHelper::Refresh(bool first) {
    StopRoutine(tween);
    Apply(first);
    tween = StartRoutine(Later());
}

void StarBoxHelper::Apply(bool first) {
    const int stars = PlayerData::StarNum(), cost = BoxCost();
    SetText(starProgess, fmt::format("{0}/{1}", stars, cost));
    if (eng::GameObject* n = notice.Get()) {
        // The mark uses the same limit as OnOpenBox: at a cost of 5 it is on with 5 stars and off
        // with 4.
        n->SetActive(stars >= cost);
    }
    if (!first) {
        if (eng::Animator* a = starAnim.Get()) {
            a->Play("starPop", 0);
        }
    }
}

eng::Routine StarBoxHelper::Later() {
    for (;;) {
        // Waits first, since Refresh has just applied the state. The delay is drawn anew each
        // round, so the pops don't fall into a fixed beat.
        co_await eng::Wait::RealSeconds(eng::Random::Range(10.0f, 16.0f));
        Apply(false);
    }
}

}  // namespace game
