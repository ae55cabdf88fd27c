/*
 * Shows the daily rewards with their progress, lets the player withdraw a reached one or watch
 * videos for more progress, and pages through a list of winners. The shared state is the server
 * record in PlayerData: a server reply replaces it, and the window then draws itself again from
 * it. A row does not know its window; after a withdrawal it fires RefreshDailyRewards, which the
 * window listens to from Awake to OnDestroy. The winners window reads its list once, in Awake, so
 * the list has to be prepared before that window opens.
 */
#include "game/cash/DailyRewardUI.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "engine/app/Clock.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/server/LoadImageManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/TipsUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/WindowParts.h"

namespace game {

namespace {

using parts::FindIn;
using parts::FindObject;
using parts::SetActive;
using parts::SetText;

constexpr std::string_view kRowTemplate = "ui/DailyRewardItem";
// Measured on the row that was tapped, so each row has its own guard.
constexpr float kTapGuardSec = 2;
constexpr float kFillSec = 0.5f;
constexpr float kRowGap = 112;  // Rows stand one under the other from the list's top.

// A plain text search, not a parse: a reply without this key is taken as a refusal and never
// reaches SetServerData.
bool HasId(const std::string& reply) {
    return reply.find("_id") != std::string::npos;
}

}  // namespace

// Each level costs more than the one before: 15000 for the first, then 16000, then 19000. An exp
// of 35000 pays the first two, which leaves 4000 at level 2 and a fill of 4000 / 19000, about
// 0.21.
DailyLevel DailyLevelOf(float dailyExp) {
    double e = dailyExp;
    int level = 0;
    auto step = [](int l) { return 1000.0 * l * l + 15000.0; };
    // An exact hit moves up: 15000 is level 1 with an empty bar. Zero stays at level 0.
    while (e > 0 && e >= step(level)) {
        e -= step(level);
        ++level;
    }
    return {level, static_cast<float>(e / step(level))};
}

// Two decimals and no cap: 0.5 gives 50.00% and 1.5 gives 150.00%.
std::string PercentText(float fill) {
    return fmt::format("{:.2f}%", static_cast<double>(fill) * 100.0);
}

// ---- a reward row ----------------------------------------------------------------------------

void DailyRewardItem::Awake() {
    eng::Transform* root = GetTransform();
    money = FindIn<eng::Text>(root, "money");
    money2 = FindIn<eng::Text>(root, "money2");
    ProText = FindIn<eng::Text>(root, "ProText");
    ProImage = FindIn<eng::Image>(root, "ProImage");
    WeiDaBiao = FindIn<eng::Button>(root, "WeiDaBiao");
    DaBiao = FindIn<eng::Button>(root, "DaBiao");
    if (eng::Button* b = WeiDaBiao.Get()) {
        b->onClick.AddListener([] { UIManager::ShowMessage("未达标"); });
    }
    const eng::ObjRef<DailyRewardItem> self(this);
    if (eng::Button* b = DaBiao.Get()) {
        b->onClick.AddListener([self] {
            if (DailyRewardItem* item = self.Get()) {
                item->OnDaBiao();
            }
        });
    }
}

// Can be called again on the same row: the entry is replaced, the bar moves on from where it
// stands, and the buttons are chosen anew.
void DailyRewardItem::Render(const protocol::DailyRewardData& entry) {
    data = entry;
    const auto& table = Configs::dailyReward();
    auto it = table.find(entry.id);
    // An id without a config row gets zeros, which show as an amount of 0 and a reward that is not
    // reached.
    config = it == table.end() ? ConfigRecords::dailyRewardItem{entry.id, 0, 0, 0} : it->second;
    SetText(money, fmt::format("{}Y", config.amount));
    SetText(money2, fmt::format("{}Y", config.amount));
    // The test for a zero requirement avoids a division by zero. The ratio may pass 1: 300 exp of
    // a needed 200 gives 1.5.
    const float r = config.exp > 0 ? entry.exp / static_cast<float>(config.exp) : 0.0f;
    // The old animation has to stop first, or two routines would write to the same bar in turn.
    StopRoutine(fill_);
    const float from = ProImage ? ProImage->fillAmount : 0.0f;
    fill_ = StartRoutine(Fill(from, r));
    // The two conditions are opposites, so one button shows at a time; a ratio of exactly 1 counts
    // as reached.
    SetActive(WeiDaBiao, r < 1);
    SetActive(DaBiao, r >= 1);
}

// Moves the bar and its text together in a straight line. From 0.2 to 0.8, a quarter of a second
// in, both stand at 0.5.
eng::Routine DailyRewardItem::Fill(float from, float to) {
    for (float t = 0;; t += eng::Time::DeltaTime()) {
        // The cap makes the last step end on the target even when a long frame overshoots the half
        // second.
        const float k = std::min(t / kFillSec, 1.0f);
        const float value = from + (to - from) * k;
        if (eng::Image* image = ProImage.Get()) {
            image->fillAmount = value;
        }
        SetText(ProText, PercentText(value));
        if (k >= 1) {
            co_return;
        }
        co_await eng::Wait::NextFrame();
    }
}

// Guards against quick taps, then withdraws either directly or after a video.
void DailyRewardItem::OnDaBiao() {
    const double now = eng::Time::Elapsed();
    // A refused tap leaves lastTime alone, so the wait runs from the last accepted one: after a
    // tap at 10.0, one at 11.5 is refused and one at 12.0 goes through.
    if (now - lastTime < kTapGuardSec) {
        UIManager::ShowMessage("点击频繁");
        return;
    }
    lastTime = now;
    // Copied out so that the callbacks below need nothing from the row, which may be gone when the
    // video or the server answers.
    const int id = data.id;
    auto withdraw = [id] {
        HttpAdapter::instance().DailyTiXian(
            VideoType::DailyTiXian, id,
            [](const std::string& reply) {
                // The order matters: SetServerData is tried only on a reply that has an id, and
                // the success window opens only once the new record is stored.
                if (!HasId(reply) || !PlayerData::SetServerData(reply, true)) {
                    return;
                }
                UIManager::instance()->Show(eUIType::TiXianSuccessUI);
                // Fired after the record is replaced, so the listening window draws the new
                // numbers.
                EventCenter::RefreshDailyRewards.Invoke();
            },
            {});
    };
    // An exact comparison: an amount of 0.30001 would go through the video.
    if (config.amount == 0.3f) {  // The 0.3 yuan reward needs no video.
        withdraw();
        return;
    }
    SDKManager::instance().WatchVideo(
        VideoType::DailyTiXian,
        [withdraw](bool watched) {
            // A video that was broken off withdraws nothing, but the tap guard has already
            // started.
            if (watched) {
                withdraw();
            }
        },
        {}, true, true);
}

// ---- the window ------------------------------------------------------------------------------

void DailyRewardUI::Awake() {
    PopUIBase::Awake();
    eng::Transform* root = GetTransform();
    closeButton = FindPart<eng::Button>(root, "closeButton");
    tipsButton = FindPart<eng::Button>(root, "tipsButton");
    rewardRank = FindPart<eng::Button>(root, "rewardRank");
    FetchBigReward = FindPart<eng::Button>(root, "FetchBigReward");
    AdsButton = FindPart<eng::Button>(root, "AdsButton");
    AdsTimes = FindPart<eng::Text>(root, "AdsTimes");
    level = FindPart<eng::Text>(root, "level");
    levelProText = FindPart<eng::Text>(root, "levelProText");
    todayMoney = FindPart<eng::Text>(root, "todayMoney");
    levelPro = FindPart<eng::Image>(root, "levelPro");
    if (eng::Transform* t = mFindChildRecursive(root, "content")) {
        content = eng::ObjRef<eng::Transform>(t);
    }
    const eng::ObjRef<DailyRewardUI> self(this);
    // Each action is a plain function that is handed the live window, so the check that the window
    // still exists is written once, here.
    auto wire = [self](const eng::ObjRef<eng::Button>& b, void (*action)(DailyRewardUI&)) {
        if (eng::Button* button = b.Get()) {
            button->onClick.AddListener([self, action] {
                if (DailyRewardUI* ui = self.Get()) {
                    action(*ui);
                }
            });
        }
    };
    wire(closeButton, [](DailyRewardUI& ui) {
        AudioManager::PlaySound(AudioNames::click);
        ui.Close();
    });
    wire(rewardRank, [](DailyRewardUI&) { UIManager::instance()->Show(eUIType::DailyRewardRankUI); });
    wire(FetchBigReward, [](DailyRewardUI&) { UIManager::ShowMessage("尚未获得领取资格"); });
    wire(AdsButton, [](DailyRewardUI& ui) { ui.OnAds(); });
    wire(tipsButton, [](DailyRewardUI&) {
        if (auto* tips = UIManager::instance()->Show<TipsUI>(eUIType::TipsUI)) {
            tips->SetData(eTipsType::DailyReward);
        }
    });
    // The event outlives the window, so the listener's id is kept for OnDestroy to remove it.
    refresh_ = EventCenter::RefreshDailyRewards.AddListener([self] {
        if (DailyRewardUI* ui = self.Get()) {
            ui->Render();
        }
    });
    // The rows are made from their own template on the first render; whatever the layout put
    // under the list goes.
    if (eng::Transform* list = content.Get()) {
        for (int i = 0; i < list->ChildCount(); ++i) {
            eng::Object::Destroy(list->GetChild(i)->GetGameObject());
        }
    }
}

void DailyRewardUI::OnDestroy() {
    EventCenter::RefreshDailyRewards.RemoveListener(refresh_);
    PopUIBase::OnDestroy();
}

void DailyRewardUI::Show() {
    PopUIBase::Show();
    // Done before the player can open the winners window from here. A failure is only logged, and
    // the rewards are still drawn.
    if (auto made = PlayerData::TryGenRandomDailyRanks(); !made) {
        ENG_LOG_WARN("game", "DailyRewardUI: the winners list: {}", made.error().message);
    }
    Render();
    AudioManager::PlaySound(AudioNames::dailyreward);
}

// Draws everything from the current record, and runs on show, on the refresh event and after a
// counted video. Without a record the headline shows zeros and the rows are left as they are.
void DailyRewardUI::Render() {
    const auto& record = PlayerData::serverData();
    SetText(AdsTimes, std::to_string(record ? record->dailyTiXianAds : 0));
    SetText(todayMoney, fmt::format("{}Y", PlayerData::DailyRewardFakeMoney()));
    const DailyLevel lv = DailyLevelOf(record ? record->dailyExp : 0.0f);
    SetText(level, fmt::format("LV.{}", lv.level));
    SetText(levelProText, PercentText(lv.fill));
    if (eng::Image* image = levelPro.Get()) {
        image->fillAmount = lv.fill;
    }
    if (!record) {
        return;
    }
    eng::Transform* list = content.Get();
    if (list == nullptr) {
        return;
    }
    // Rows are made once, one for each entry the record holds at that moment; later renders only
    // fill them again.
    if (dailyRewardItems.empty()) {
        auto tmpl = eng::LoadTemplate(kRowTemplate);
        if (!tmpl) {
            ENG_LOG_WARN("game", "DailyRewardUI: the row: {}", tmpl.error().message);
            return;
        }
        for (size_t i = 0; i < record->dailyRewardDatas.size(); ++i) {
            auto made = eng::Instantiate(**tmpl, list);
            if (!made) {
                ENG_LOG_WARN("game", "DailyRewardUI: the row: {}", made.error().message);
                return;
            }
            if (auto* rect = (*made)->GetComponent<eng::RectTransform>()) {
                // The offset is negative because rows go downwards: the third row, with i = 2,
                // stands at -224.
                rect->anchoredPosition = {0, -kRowGap * static_cast<float>(i)};
            }
            auto* row = (*made)->GetComponent<DailyRewardItem>();
            // The template may come without the row component; then it is added here.
            if (row == nullptr) {
                row = (*made)->AddComponent<DailyRewardItem>();
            }
            dailyRewardItems.emplace_back(row);
        }
    }
    size_t i = 0;
    // Entries and rows are matched by position, in the order the record yields them. Entries
    // beyond the rows already made are left out.
    for (const auto& [id, entry] : record->dailyRewardDatas) {
        if (i >= dailyRewardItems.size()) {
            break;
        }
        if (DailyRewardItem* row = dailyRewardItems[i++].Get()) {
            row->Render(entry);
        }
    }
}

// Asks for the video only while the record has some left. The count is not lowered here: the reply
// brings a new record, and the number shown comes from that.
void DailyRewardUI::OnAds() {
    const auto& record = PlayerData::serverData();
    if (!record || record->dailyTiXianAds <= 0) {
        UIManager::ShowRedPacketMessage("广告次数已用完，明日再来！");
        return;
    }
    const eng::ObjRef<DailyRewardUI> self(this);
    SDKManager::instance().WatchVideo(
        VideoType::DailyTiXian,
        [self](bool watched) {
            if (!watched) {
                return;
            }
            HttpAdapter::instance().DailyRewardAds(
                [self](const std::string& reply) {
                    if (!HasId(reply) || !PlayerData::SetServerData(reply, true)) {
                        return;
                    }
                    // If the window has closed meanwhile, the new record is still stored and only
                    // the drawing is skipped.
                    if (DailyRewardUI* ui = self.Get()) {
                        ui->Render();
                    }
                },
                {});
        },
        {}, true, true);
}

// ---- the winners -----------------------------------------------------------------------------

void DailyRankItem::Awake() {
    eng::Transform* root = GetTransform();
    bg = FindObject(root, "bg");
    icon = FindIn<eng::Image>(root, "icon");
    rankNo = FindIn<eng::Text>(root, "rankNo");
    userName = FindIn<eng::Text>(root, "userName");
    timeDay = FindIn<eng::Text>(root, "timeDay");
    timeMin = FindIn<eng::Text>(root, "timeMin");
}

// Rows are reused from page to page, so each call has to undo what the previous winner left
// behind.
void DailyRankItem::Render(const DailyRankData& entry) {
    data = entry;
    // The background shows on even ranks only, which stripes the list.
    SetActive(bg, entry.RankNo % 2 == 0);
    SetText(rankNo, std::to_string(entry.RankNo));
    SetText(userName, entry.UserName);
    const eng::LocalDateTime t = eng::WallClock::ToLocal(entry.time, eng::WallClock::UtcOffsetSec());
    SetText(timeDay, fmt::format("{}年{}月{}日", t.year, t.month, t.day));
    SetText(timeMin, fmt::format("{}时{}分{}秒", t.hour, t.minute, t.second));
    if (eng::Image* image = icon.Get()) {
        // Hidden until the new picture arrives, so the previous winner's face does not stand
        // beside this name.
        image->GetGameObject()->SetActive(false);
    }
    // Drops the wait for the previous winner's picture before a new load begins.
    StopRoutine(load_);
    const eng::ObjRef<DailyRankItem> self(this);
    // Kept by value as the mark of this request; the callback compares it with the rank the row
    // shows by then.
    const int rank = entry.RankNo;
    load_ = StartRoutine(
        LoadImageManager::instance().LoadImage(entry.icon, [self, rank](LoadImageManager::Image pic) {
            DailyRankItem* row = self.Get();
            // The row may show another winner by now (the page was turned): then the picture is not its.
            if (row == nullptr || !pic || row->data.RankNo != rank || row->icon.Get() == nullptr) {
                return;
            }
            row->icon->sprite = std::move(pic);
            row->icon->GetGameObject()->SetActive(true);
        }));
}

void DailyRewardRankUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    CloseButton = FindPart<eng::Button>(root, "CloseButton");
    prePage = FindPart<eng::Button>(root, "prePage");
    nextPage = FindPart<eng::Button>(root, "nextPage");
    pageText = FindPart<eng::Text>(root, "pageText");
    totalCount = FindPart<eng::Text>(root, "totalCount");
    if (eng::Transform* t = mFindChildRecursive(root, "content")) {
        content = eng::ObjRef<eng::Transform>(t);
    }
    const eng::ObjRef<DailyRewardRankUI> self(this);
    // The number picks the action: 0 closes, and anything else is the count of pages to move by.
    auto wire = [self](const eng::ObjRef<eng::Button>& b, int by) {
        if (eng::Button* button = b.Get()) {
            button->onClick.AddListener([self, by] {
                if (DailyRewardRankUI* ui = self.Get()) {
                    if (by == 0) {
                        ui->Close();
                    } else {
                        ui->Turn(by);
                    }
                }
            });
        }
    };
    wire(CloseButton, 0);
    wire(prePage, -1);
    wire(nextPage, 1);
    // Read once for the life of the window. On failure the list stays empty, and Render then hides
    // all rows.
    if (auto stored = PlayerData::dailyRewardDatas()) {
        rankDatas = std::move(*stored);
    } else {
        ENG_LOG_WARN("game", "DailyRewardRankUI: the winners list: {}", stored.error().message);
    }
}

void DailyRewardRankUI::Show() {
    UIBase::Show();
    Render();
}

void DailyRewardRankUI::Turn(int by) {
    // Held within the pages: going back from the first gives 0 again, and Render then sees no
    // change and returns.
    pageIndex = std::clamp(pageIndex + by, 0, kPages - 1);
    Render();
}

// Draws only when the page differs from the last one drawn. The first call therefore relies on
// preIndex starting at a value that is no valid page.
void DailyRewardRankUI::Render() {
    if (pageIndex == preIndex) {
        return;
    }
    preIndex = pageIndex;
    SetText(totalCount, fmt::format("{}人", PlayerData::dailyPlayerCount()));
    SetText(pageText, fmt::format("{}/{}", pageIndex + 1, kPages));
    eng::Transform* list = content.Get();
    if (list == nullptr) {
        return;
    }
    // Uses the rows the layout already has instead of making any; children beyond kRows are
    // switched off.
    for (int i = 0; i < list->ChildCount(); ++i) {
        eng::GameObject* row = list->GetChild(i)->GetGameObject();
        // The place in the whole list: the second row of the third page is 2 * kRows + 1.
        const size_t at = static_cast<size_t>(kRows * pageIndex + i);
        auto* item = row->GetComponent<DailyRankItem>();
        // Rows past the end of the list are hidden, so a short last page shows no leftovers from
        // the page before.
        const bool has = i < kRows && at < rankDatas.size() && item != nullptr;
        row->SetActive(has);
        if (has) {
            item->Render(rankDatas[at]);
        }
    }
}

}  // namespace game
