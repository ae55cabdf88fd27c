/*
 * Runs an hourly draw around two values in PlayerData: the hour registered for and the prize
 * selected. MiaoShaItem writes both; DetectPasshour later compares the hour with the clock, uses
 * up the selection and sends the request, whose reply picks the success or failure panel. TiXian
 * then withdraws for the prize kept in tixianIndex. The scrolling list is separate: its lines take
 * messages in turn from a shared static pool, which Awake fills when empty and Update replaces
 * when a new hour is noticed. A value of -1 stands for no registration or no selection.
 */
#include "game/cash/ZhengDianKaiQiangUI.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/ConfirmUI.h"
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

// Larger than the eight lines on screen, so messages take a while to repeat.
constexpr int kPoolSize = 50;
constexpr std::string_view kLineTemplate = "ui/MiaoShaMessage";

// Maps prize id 1 to row 6, 2 to row 7 and 3 to row 8; a missing row counts as 0.
float Prize(int id) {
    const auto& table = Configs::redPacketGlobal();
    auto it = table.find(id + 5);  // Rows 6, 7, 8.
    return it == table.end() ? 0.0f : it->second.parm;
}

// False as long as there is no server record, which leaves the button with the video showing.
bool MiaoShaFree() {
    const auto& record = PlayerData::serverData();
    return record && record->miaoShaFree;
}

// The search goes on behind the inserted text. Restarting at the match would never end when the
// replacement contains the word itself, such as "name" replaced by "name1". The searched word must
// not be empty, for the same reason.
void ReplaceAll(std::string& s, std::string_view what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
        s.replace(at, what.size(), with);
    }
}

}  // namespace

int64_t LocalHourStamp(int64_t utcMs, int offsetSec) {
    const int64_t localMs = utcMs + static_cast<int64_t>(offsetSec) * 1000;
    const int64_t hourMs = 3'600'000;
    // Rounds down on both sides of zero, where plain division would round negative times up to 0.
    // For localMs = -1 the sum is -3600000, which gives hour -1; 7199999 gives hour 1.
    return localMs >= 0 ? localMs / hourMs : (localMs - hourMs + 1) / hourMs;
}

// The offset is read on each call, so stamps compare as local hours under the time zone in force
// at that moment.
int64_t CurrentHourStamp() {
    return LocalHourStamp(eng::WallClock::NowUtcMs(), eng::WallClock::UtcOffsetSec());
}

std::string LeftTimeText(int minute, int second) {
    // Counts to the last second of the hour: at 25:30 it gives "34分29秒", at 00:00 "59分59秒" and at
    // 59:59 "00分00秒". Both arguments must lie in 0 to 59 for two clean digits.
    return fmt::format("{:02}分{:02}秒", 59 - minute, 59 - second);
}

// ---- messages --------------------------------------------------------------------------------

MiaoShaData::MiaoShaData(bool me) : isMe(me) {
    message = me ? "        <color='#00FF00'>name</color> 提现 <color='#ff0000'>money</color>"
                 : "name 提现 <color='#ff0000'>money</color>";
    ReplaceAll(message, "name", PlayerData::GetRandomName());
    const std::vector<float>& pool = moneys();
    const float amount =
        pool.empty() ? 0.0f : pool[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(pool.size())))];
    ReplaceAll(message, "money", MoneyText(amount) + "元");
}

const std::vector<float>& MiaoShaData::moneys() {
    static std::vector<float> values;
    if (values.empty()) {
        // The copies act as weights: of 16 entries, 8 make prize 1 come up half the time, 6 give
        // prize 2 37.5% and 2 give prize 3 12.5%. The values are read once, so the configs must be
        // loaded before the first message is built.
        for (auto [id, copies] : {std::pair{1, 8}, std::pair{2, 6}, std::pair{3, 2}}) {
            values.insert(values.end(), static_cast<size_t>(copies), Prize(id));
        }
    }
    return values;
}

// Static, so the messages outlive the window and a reopened one carries on with them.
std::vector<MiaoShaData>& MiaoShaData::pool() {
    static std::vector<MiaoShaData> messages;
    return messages;
}

// Rotates the pool: [A, B, C] returns C and leaves [C, A, B], so a message added at the back is
// the next one shown. An empty pool yields a new message that isn't stored.
MiaoShaData MiaoShaData::Next() {
    std::vector<MiaoShaData>& p = pool();
    if (p.empty()) {
        return MiaoShaData(false);
    }
    MiaoShaData last = std::move(p.back());
    p.pop_back();
    p.insert(p.begin(), last);
    return last;
}

void MiaoShaData::Refill(int count) {
    std::vector<MiaoShaData>& p = pool();
    // Drops the player's own entries along with the rest.
    p.clear();
    for (int i = 0; i < count; ++i) {
        p.emplace_back(false);
    }
}

// ---- MiaoShaItem -----------------------------------------------------------------------------

eng::Result<void> MiaoShaItem::Load(const nlohmann::json& fields) {
    // An id that is missing or not an integer leaves the default of 1 and is not an error. Awake
    // derives the video type and the amount from id, so it has to be loaded by then.
    if (auto it = fields.find("id"); it != fields.end() && it->is_number_integer()) {
        id = it->get<int>();
    }
    return {};
}

int MiaoShaItem::RequiredDays() const {
    return id == 1 ? 1 : id == 2 ? 3 : id == 3 ? 7 : 999;
}

void MiaoShaItem::Awake() {
    // These are the types for registering; the window's TiXian picks from a separate set for
    // withdrawing. Ids other than 2 and 3 use the type of prize 1.
    vType = id == 3 ? VideoType::MiaoSha3Reg : id == 2 ? VideoType::MiaoSha2Reg : VideoType::MiaoSha1Reg;
    eng::Transform* root = GetTransform();
    money = FindIn<eng::Text>(root, "money");
    baoming = FindObject(root, "baoming");
    clickbaoming = FindObject(root, "clickbaoming");
    selected = FindObject(root, "selected");
    locked = FindObject(root, "locked");
    button = eng::ObjRef<eng::Button>(GetGameObject()->GetComponent<eng::Button>());
    const eng::ObjRef<MiaoShaItem> self(this);
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self] {
            if (MiaoShaItem* item = self.Get()) {
                item->OnClicked();
            }
        });
    }
    SetText(money, fmt::format("{}元", Prize(id)));
}

// Brings the marks in line with the sign-in days and the stored selection. With 3 days, prizes 1
// and 2 are open and 3 is locked; without a record they are locked too. OnClicked relies on the
// open flag set here.
void MiaoShaItem::Refresh() {
    const auto& record = PlayerData::serverData();
    open = record && record->lxSignInDays >= RequiredDays();
    const int s = PlayerData::MiaoShaSelected();
    SetActive(baoming, s == id);
    SetActive(selected, s == id);
    SetActive(locked, !open);
    // The invitation to register shows while no prize is selected, so it disappears from the other
    // prizes as well once one is taken.
    SetActive(clickbaoming, s == -1);
}

void MiaoShaItem::OnClicked() {
    AudioManager::PlaySound(AudioNames::click);
    if (!open) {
        UIManager::ShowRedPacketMessage("连续签到天数不够");
        return;
    }
    const int64_t hour = CurrentHourStamp();
    // One registration per clock hour, whichever of the prizes it was for, since the stored hour
    // is shared between them.
    if (PlayerData::MiaoShaHour() == hour) {
        UIManager::ShowRedPacketMessage("已报名，请等待开奖结果");
        return;
    }
    // Stored before the video: a refused video uses the hour up as well.
    PlayerData::SetMiaoShaHour(static_cast<int>(hour));
    const int prize = id;
    RedPackageManager::Instance()->AddMoneyByAds(
        vType,
        [hour, prize] {
            // Uses the hour of the click, so a video that runs past the full hour still counts for
            // the hour it began in. Only values are captured, so the registration is stored even
            // if the window has closed meanwhile; the event below redraws one that is open.
            PlayerData::SetMiaoShaHour(static_cast<int>(hour));
            PlayerData::SetMiaoShaSelected(prize);
            UIManager::ShowRedPacketMessage("整点秒杀报名成功!");
            EventCenter::RefreshZhengDianMiaoSha.Invoke();
        },
        {}, true, true);
}

// ---- the list --------------------------------------------------------------------------------

void MiaoShaMessage::Awake() {
    self = FindObject(GetTransform(), "self");
    text = FindIn<eng::Text>(GetTransform(), "text");
}

eng::RectTransform* MiaoShaMessage::rect() const {
    return GetGameObject()->GetComponent<eng::RectTransform>();
}

// Makes a line ready for reuse: new message, new place, new callback. PlaceAtEnd calls it both for
// new lines and for those that have left the top.
void MiaoShaMessage::Refresh(const MiaoShaData& data, float x, float y,
                             std::function<void(MiaoShaMessage*)> callback) {
    SetActive(self, data.isMe);
    SetText(text, data.message);
    liveLong = 0;
    if (eng::RectTransform* r = rect()) {
        r->anchoredPosition = {x, y};
    }
    cb = std::move(callback);
}

void MiaoShaMessage::Step(float dt) {
    liveLong += dt;
    eng::RectTransform* r = rect();
    if (r == nullptr) {
        return;
    }
    // At the default speed of 20 units a second, a line covers the gap of 71 in about 3.5 seconds.
    r->anchoredPosition.y += speed * dt;
    if (r->anchoredPosition.y > MiaoShaSlideContent::kTop && cb) {
        // Copied because the callback leads to PlaceAtEnd and Refresh, which assign cb. Called
        // directly, the function would be destroyed while it is still running.
        auto callback = cb;
        callback(this);
    }
}

void MiaoShaSlideContent::Awake() {
    auto tmpl = eng::LoadTemplate(kLineTemplate);
    if (!tmpl) {
        ENG_LOG_WARN("game", "MiaoShaSlideContent: the line: {}", tmpl.error().message);
        return;
    }
    // On a failure the loop ends with a warning and the lines made so far keep working, since
    // Update walks whatever is in miaoShaItems.
    for (int i = 0; i < 8; ++i) {
        auto made = eng::Instantiate(**tmpl, GetTransform());
        if (!made) {
            ENG_LOG_WARN("game", "MiaoShaSlideContent: the line: {}", made.error().message);
            return;
        }
        MiaoShaMessage* line = (*made)->GetComponent<MiaoShaMessage>();
        if (line == nullptr) {
            line = (*made)->AddComponent<MiaoShaMessage>();
        }
        PlaceAtEnd(line);
        miaoShaItems.emplace_back(line);
    }
}

// Puts a line one gap below the lowest one. Starting from 270, the first goes to 199, the second
// to 128 and the eighth to -298. Sibling order doubles as the order from top to bottom, which lets
// the scan from the back find the lowest line.
void MiaoShaSlideContent::PlaceAtEnd(MiaoShaMessage* line) {
    eng::Transform* root = GetTransform();
    eng::Vec2 start{0, kTop};
    // The current last line (before this one moves there) sets where the new last one goes.
    for (int i = root->ChildCount() - 1; i >= 0; --i) {
        eng::Transform* child = root->GetChild(i);
        auto* other = child->GetGameObject()->GetComponent<MiaoShaMessage>();
        // The line being placed may itself be the last child, as when it has just been created;
        // measuring from its own position would be wrong.
        if (other == nullptr || other == line) {
            continue;
        }
        if (other->rect() != nullptr) {
            start = other->rect()->anchoredPosition;
        }
        break;
    }
    // Must follow the scan above, and keeps the sibling order true for the next call.
    line->GetTransform()->SetAsLastSibling();
    const eng::ObjRef<MiaoShaSlideContent> self(this);
    line->Refresh(MiaoShaData::Next(), start.x, start.y - kGap, [self](MiaoShaMessage* l) {
        if (MiaoShaSlideContent* content = self.Get()) {
            content->PlaceAtEnd(l);
        }
    });
}

void MiaoShaSlideContent::Update() {
    const float dt = eng::Time::DeltaTime();
    // A step may move a line to the end, but that changes the order of the children and not this
    // vector, so the loop stays valid.
    for (const auto& ref : miaoShaItems) {
        if (MiaoShaMessage* line = ref.Get()) {
            line->Step(dt);
        }
    }
}

// ---- the window ------------------------------------------------------------------------------

void ZhengDianKaiQiangUI::Awake() {
    PopUIBase::Awake();
    eng::Transform* root = GetTransform();
    CloseButton = FindPart<eng::Button>(root, "CloseButton");
    TipsButton = FindPart<eng::Button>(root, "TipsButton");
    TiXianButton = FindPart<eng::Button>(root, "TiXianButton");
    TiXianButtonFree = FindPart<eng::Button>(root, "TiXianButtonFree");
    CloseSuccessButton = FindPart<eng::Button>(root, "CloseSuccessButton");
    CloseFailButton = FindPart<eng::Button>(root, "CloseFailButton");
    statusOK = FindObject(root, "statusOK");
    statusNo = FindObject(root, "statusNo");
    miaoShaSuccess = FindObject(root, "miaoShaSuccess");
    miaoShaFail = FindObject(root, "miaoShaFail");
    leftTime = FindPart<eng::Text>(root, "leftTime");
    miaoShaMoney = FindPart<eng::Text>(root, "miaoShaMoney");
    red1Comp = FindPart<MiaoShaItem>(root, "red1Comp");
    red2Comp = FindPart<MiaoShaItem>(root, "red2Comp");
    red3Comp = FindPart<MiaoShaItem>(root, "red3Comp");

    const eng::ObjRef<ZhengDianKaiQiangUI> self(this);
    // Takes plain function pointers, so an action can't capture the window; it receives the live
    // one as its argument after the ObjRef check. Buttons that weren't found are skipped.
    auto wire = [self](const eng::ObjRef<eng::Button>& b, void (*action)(ZhengDianKaiQiangUI&)) {
        if (eng::Button* button = b.Get()) {
            button->onClick.AddListener([self, action] {
                if (ZhengDianKaiQiangUI* ui = self.Get()) {
                    action(*ui);
                }
            });
        }
    };
    wire(CloseButton, [](ZhengDianKaiQiangUI& ui) { ui.Close(); });
    wire(TipsButton, [](ZhengDianKaiQiangUI&) {
        if (auto* tips = UIManager::instance()->Show<TipsUI>(eUIType::TipsUI)) {
            tips->SetData(eTipsType::MiaoSha);
        }
    });
    wire(TiXianButton, [](ZhengDianKaiQiangUI& ui) {
        AudioManager::PlaySound(AudioNames::click);
        ui.TiXian(true);
    });
    wire(TiXianButtonFree, [](ZhengDianKaiQiangUI& ui) {
        AudioManager::PlaySound(AudioNames::click);
        ui.TiXian(false);
    });
    wire(CloseSuccessButton, [](ZhengDianKaiQiangUI& ui) { ui.OnCloseSuccess(); });
    wire(CloseFailButton, [](ZhengDianKaiQiangUI& ui) { SetActive(ui.miaoShaFail, false); });
    refresh_ = EventCenter::RefreshZhengDianMiaoSha.AddListener([self] {
        if (ZhengDianKaiQiangUI* ui = self.Get()) {
            ui->Render();
        }
    });
    if (GlobalData::InBattle) {
        GlobalData::isPaused = true;
    }
    SetActive(TiXianButtonFree, MiaoShaFree());
    SetActive(TiXianButton, !MiaoShaFree());
    SetActive(miaoShaSuccess, false);
    SetActive(miaoShaFail, false);
    // Filled just when empty, so opening the window again keeps the messages already there, the
    // player's own included.
    if (MiaoShaData::pool().empty()) {
        MiaoShaData::Refill(kPoolSize);
    }
}

void ZhengDianKaiQiangUI::OnDestroy() {
    EventCenter::RefreshZhengDianMiaoSha.RemoveListener(refresh_);
    PopUIBase::OnDestroy();
}

void ZhengDianKaiQiangUI::Show() {
    PopUIBase::Show();
    // Goes before Render because it may clear the selection, which the prizes then draw. It also
    // notes the current hour, so the first Update doesn't rebuild the list at once.
    DetectPasshour();
    Render();
    AudioManager::PlaySound(AudioNames::miaosha);
}

void ZhengDianKaiQiangUI::Close() {
    PopUIBase::Close();
    AudioManager::PlaySound(AudioNames::click);
    if (GlobalData::InBattle) {
        GlobalData::isPaused = false;
    }
}

void ZhengDianKaiQiangUI::Render() {
    for (const auto* ref : {&red1Comp, &red2Comp, &red3Comp}) {
        if (MiaoShaItem* item = ref->Get()) {
            item->Refresh();
        }
    }
    const bool registered = PlayerData::MiaoShaHour() == CurrentHourStamp();
    SetActive(statusOK, registered);
    SetActive(statusNo, !registered);
}

// Sends the draw for a registration whose hour has passed. It does nothing when no hour or prize
// is stored, while a request is running, or while the registered hour is still the current one.
void ZhengDianKaiQiangUI::DetectPasshour() {
    const int64_t hour = CurrentHourStamp();
    // Noted before any of the early returns; otherwise Update would come back here on each frame
    // of the hour.
    checkHour = hour;
    if (PlayerData::MiaoShaHour() == -1 || PlayerData::MiaoShaSelected() == -1 || isRequesting) {
        return;
    }
    if (hour == PlayerData::MiaoShaHour()) {
        // The draw comes after this hour. No mark is left behind: Update asks again once the hour
        // has passed, and a window opened later asks at once.
        return;
    }
    isRequesting = true;
    // The prize moves to tixianIndex before the stored selection is cleared, because the result
    // panel and TiXian still need it. Clearing it before the request goes out means one
    // registration is sent for one draw.
    tixianIndex = PlayerData::MiaoShaSelected();
    PlayerData::SetMiaoShaSelected(-1);
    const eng::ObjRef<ZhengDianKaiQiangUI> self(this);
    HttpAdapter::instance().MiaoSha(
        tixianIndex,
        [self](const std::string& reply) {
            ZhengDianKaiQiangUI* ui = self.Get();
            if (ui == nullptr) {
                return;
            }
            // Released before the reply is examined, so an unreadable reply doesn't block later
            // draws.
            ui->isRequesting = false;
            // With exceptions turned off, bad JSON comes back as a discarded value. The checks
            // below go from the whole to the part: indexing with ["success"] would insert a null
            // if the key weren't known to exist.
            nlohmann::json temp = nlohmann::json::parse(reply, nullptr, false);
            if (temp.is_discarded() || !temp.is_object() || !temp.contains("success") ||
                !temp["success"].is_boolean()) {
                eng::Log::Write(eng::LogLevel::Error, "game", "【ERROR】数据解析错误!");
                return;
            }
            ui->ShowMiaoShaSuccess(temp["success"].get<bool>());
        },
        [self](const std::string& /*message*/) {
            if (ZhengDianKaiQiangUI* ui = self.Get()) {
                ui->isRequesting = false;
            }
        });
}

void ZhengDianKaiQiangUI::ShowMiaoShaSuccess(bool success) {
    SetActive(miaoShaSuccess, success);
    SetActive(miaoShaFail, !success);
    // The free withdrawal applies to prize 1 alone, and needs the flag in the record as well;
    // other prizes get the button with the video.
    const bool free = MiaoShaFree() && tixianIndex == 1;
    SetActive(TiXianButtonFree, free);
    SetActive(TiXianButton, !free);
}

void ZhengDianKaiQiangUI::TiXian(bool withVideo) {
    // Remembered so that the confirm dialog in OnCloseSuccess can repeat the withdrawal in the
    // same mode.
    hasVideo = withVideo;
    const VideoType type = tixianIndex == 3   ? VideoType::MiaoSha3
                           : tixianIndex == 2 ? VideoType::MiaoSha2
                                              : VideoType::MiaoSha1;
    const eng::ObjRef<ZhengDianKaiQiangUI> self(this);
    RedPackageManager::Instance()->ZhengDianTiXianMoney(
        type, tixianIndex, withVideo, [self](const std::string& reply) {
            ZhengDianKaiQiangUI* ui = self.Get();
            if (ui == nullptr) {
                return;
            }
            // Set on any reply, a refusal included: from then on OnCloseSuccess hides the panel
            // without asking.
            ui->hasFetched = true;
            nlohmann::json tx = nlohmann::json::parse(reply, nullptr, false);
            // The order matters: value() throws on anything that isn't an object, so is_object has
            // to be tested first, and money is read as a number after its type is known.
            const bool won = reply.find("success") != std::string::npos && !tx.is_discarded() &&
                             tx.is_object() && tx.value("success", false) && tx.contains("money") &&
                             tx["money"].is_number();
            if (!won) {
                ui->ShowMiaoShaSuccess(false);
                return;
            }
            const float money = tx["money"].get<float>();
            SetActive(ui->miaoShaSuccess, false);
            SetText(ui->miaoShaMoney, MoneyText(money) + "元");
            UIManager::ShowRedPacketMessage(fmt::format("成功提现 {}元", money));
            UIManager::instance()->Show(eUIType::TiXianSuccessUI);
            // Goes to the back of the pool, where Next takes from, so the next line to be placed
            // shows the player's own message.
            MiaoShaData::pool().emplace_back(true);
            EventCenter::LampMessage.Invoke(PlayerData::Name(), money);
            eng::Log::Info("成功");
        });
}

// Closing the panel before a withdrawal has been answered asks for confirmation first. If the
// dialog can't be shown, the panel is hidden all the same, so the player isn't stuck behind it.
void ZhengDianKaiQiangUI::OnCloseSuccess() {
    AudioManager::PlaySound(AudioNames::click);
    if (hasFetched) {
        SetActive(miaoShaSuccess, false);
        return;
    }
    auto* confirm = UIManager::instance()->Show<ConfirmUI>(eUIType::ConfirmUI);
    if (confirm == nullptr) {
        SetActive(miaoShaSuccess, false);
        return;
    }
    SetText(confirm->content, "只需要再看一次视频即可直接微信到账");
    SetText(confirm->confirmText, "观看视频");
    SetText(confirm->cancelText, "关闭");
    const eng::ObjRef<ZhengDianKaiQiangUI> self(this);
    confirm->SetAction(
        [self] {
            if (ZhengDianKaiQiangUI* ui = self.Get()) {
                ui->TiXian(ui->hasVideo);
            }
        },
        [self] {
            if (ZhengDianKaiQiangUI* ui = self.Get()) {
                SetActive(ui->miaoShaSuccess, false);
            }
        });
}

void ZhengDianKaiQiangUI::Update() {
    const int64_t hour = CurrentHourStamp();
    // Fires on the first frame of a new hour. Registered at hour 10 with checkHour 10, it passes
    // when the clock reaches 11; DetectPasshour then sets checkHour to 11 and the next frame fails
    // the test.
    if (hour != PlayerData::MiaoShaHour() && hour != checkHour) {
        DetectPasshour();  // Notes the hour in checkHour, whatever it finds.
        Render();
        // Lines already on screen keep their text; they take messages from the new pool as they
        // are moved to the end.
        MiaoShaData::Refill(kPoolSize);
        ++rebuilds_;
    }
    const eng::LocalDateTime now = eng::WallClock::NowLocal();
    SetText(leftTime, LeftTimeText(now.minute, now.second));
}

}  // namespace game
