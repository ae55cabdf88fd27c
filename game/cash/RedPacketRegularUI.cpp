/*
 * Runs the withdrawal window and the widgets that lead to it. A tap on an option travels through
 * EventCenter::TiXianItemClicked to the window, which keeps it in curSelected and redraws.
 * RenderContent draws from PlayerData::serverData, so a server reply or a RefreshRegularRedPacket
 * event just has to call it again. Along the way RefreshChuangGuanConditionButtons sets
 * tiXianFullFilled, which OnChuangGuanTiXian later reads, so a redraw must follow each change of
 * selection or record. The hourly grab runs apart from this, on the local clock and the stored
 * time of the last try.
 */
#include "game/cash/RedPacketRegularUI.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKYLH.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/TipsUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/WindowParts.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {

namespace {

using parts::FindIn;
using parts::FindObject;
using parts::SetActive;
using parts::SetText;

// Position in tixians matters: RenderContent leaves entries 0 to 5 to the ladder and gives entries
// 6 to 8 their cash amounts.
constexpr size_t kLadderOptions = 6;

float Balance() {
    const auto& record = PlayerData::serverData();
    return record ? record->redPacketMoney : 0.0f;
}

// The ladder step of that key, or null.
const protocol::redPacketItem* Step(int key) {
    const auto& table = Configs::redPacket();
    auto it = table.find(key);
    // Points into the config table, so it is meant for use at once, not for keeping.
    return it == table.end() ? nullptr : &it->second;
}

float CashOption(int id) {
    const auto& table = Configs::redPacketGlobal();
    auto it = table.find(id);
    return it == table.end() ? 0.0f : it->second.parm;
}

int RegularLevel() {
    const auto& record = PlayerData::serverData();
    return record ? record->regularLevel : 0;
}

}  // namespace

// ---- TiXianItem ------------------------------------------------------------------------------

eng::Result<void> TiXianItem::Load(const nlohmann::json& fields) {
    // Unknown keys and values of the wrong type are skipped and leave the member as it was;
    // loading still succeeds. A "kind" of 1 makes a cash option, any other integer a ladder
    // option.
    for (const auto& [key, value] : fields.items()) {
        if (key == "kind" && value.is_number_integer()) {
            type = value.get<int>() == 1 ? eTiXianType::XianJin : eTiXianType::ChuangGuan;
        } else if (key == "index" && value.is_number_integer()) {
            index = value.get<int>();
        }
    }
    return {};
}

void TiXianItem::Awake() {
    eng::Transform* root = GetTransform();
    money = FindIn<eng::Text>(root, "money");
    selected = FindObject(root, "selected");
    unselected = FindObject(root, "unselected");
    button = eng::ObjRef<eng::Button>(GetGameObject()->GetComponent<eng::Button>());
    const eng::ObjRef<TiXianItem> self(this);
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self] {
            if (TiXianItem* item = self.Get()) {
                item->OnButtonClicked();
            }
        });
    }
    Refresh();
}

void TiXianItem::OnButtonClicked() {
    EventCenter::TiXianItemClicked.Invoke(this);
}

void TiXianItem::SetSelected(bool on) {
    SetActive(selected, on);
    SetActive(unselected, !on);
}

// Redraws the row and resets its selection mark, so RenderContent has to apply the real selection
// afterwards. A cash option prints the cashMoney it was given; a ladder option looks up its own.
void TiXianItem::Refresh() {
    if (type == eTiXianType::XianJin) {
        SetText(money, fmt::format("{}Y", cashMoney));
        SetSelected(false);
        return;
    }
    // A step past the top of the ladder (or a ladder not yet started) has no row: no option.
    const protocol::redPacketItem* step = Step(RegularLevel() + index);
    // With regularLevel 3 and index 2 the row stands for key 5. It hides when the table has no
    // such key and returns once a later level finds one.
    GetGameObject()->SetActive(step != nullptr);
    if (step == nullptr) {
        return;
    }
    SetSelected(isFirst());
    SetText(money, fmt::format("{}Y", step->money));
    // Kept so the window's balance checks use the same amount as the label.
    cashMoney = step->money;
}

// ---- the grab --------------------------------------------------------------------------------

QiangTiVerdict canQiangTi(int h, int m, int H, int M) {
    // Both ends are inclusive: minutes 5 and 55 are refused, 4 and 56 pass. Below this point m is
    // therefore 0 to 4 or 56 to 59.
    if (m >= 5 && m <= 55) {
        return {false, "活动整点开启，请耐心等待"};
    }
    // h and m are the time of the tap, H and M that of the last try. A last try at 13:02 does not
    // block 14:01.
    if (h != H) {
        return {true, {}};
    }
    // One clock hour holds two openings, its first minutes and its last, and a try uses up just
    // the one it fell in. After a try at 14:02, 14:04 is refused but 14:57 is open; after one at
    // 14:57, 14:59 is refused.
    const bool open = M <= 4 ? m > 4 : !(M >= 56 && m >= 56);
    return open ? QiangTiVerdict{true, {}} : QiangTiVerdict{false, "已参加本次抢提，请等待下个整点活动"};
}

// ---- condition rows --------------------------------------------------------------------------

void ConditionButton::Bind(eng::Transform* root, std::string_view name) {
    // A missing child leaves the references empty, and active() then reports false.
    eng::Transform* t = mFindChildRecursive(root, name);
    if (t == nullptr) {
        return;
    }
    button = eng::ObjRef<eng::Button>(t->GetGameObject()->GetComponent<eng::Button>());
    // Searched under this row and not under the window, because the condition rows share these
    // part names.
    cond = FindIn<eng::Text>(t, "cond");
    proText = FindIn<eng::Text>(t, "ProText");
    fill = FindIn<eng::Image>(t, "fill");
    gotoMark = FindObject(t, "goto");
    doneMark = FindObject(t, "done");
}

void ConditionButton::SetActive(bool on) const {
    // The qualifier is needed: inside the class the bare name would find this member function and
    // not the helper.
    game::SetActive(button, on);
}

bool ConditionButton::active() const {
    const eng::Button* b = button.Get();
    return b != nullptr && b->GetGameObject()->ActiveSelf();
}

void ConditionButton::Show(const std::string& caption, float done, float target, bool reached) const {
    SetActive(true);
    // An empty caption keeps the text already on the label.
    if (!caption.empty()) {
        SetText(cond, caption);
    }
    if (eng::Image* f = fill.Get()) {
        // Guards the division: a target of 0 gives an empty bar, while 3 of 4 gives 0.75.
        f->fillAmount = target > 0 ? done / target : 0.0f;
    }
    SetText(proText, fmt::format("{0}/{1}", done, target));
    game::SetActive(gotoMark, !reached);
    game::SetActive(doneMark, reached);
}

// ---- the window ------------------------------------------------------------------------------

void RedPacketRegularUI::Awake() {
    PopUIBase::Awake();
    // Opening the window during a battle pauses it; Close lifts the pause under the same test.
    if (GlobalData::InBattle) {
        GlobalData::isPaused = true;
    }
    eng::Transform* root = GetTransform();
    ChuangGuanTXButton = FindPart<eng::Button>(root, "ChuangGuanTXButton");
    QiangTiButton = FindPart<eng::Button>(root, "QiangTiButton");
    QQGroup = FindPart<eng::Button>(root, "QQGroup");
    TipsButton = FindPart<eng::Button>(root, "TipsButton");
    CloseButton = FindPart<eng::Button>(root, "CloseButton");
    fullfillButton = FindPart<eng::Button>(root, "fullfillButton");
    // A different child from "QiangTiButton" above: the names differ in the case of the first
    // letter alone, and both start the grab.
    qiangTiButton.Bind(root, "qiangTiButton");
    qiangTiButtonNo.Bind(root, "qiangTiButtonNo");
    TiEButton.Bind(root, "TiEButton");
    stageButton.Bind(root, "stageButton");
    adsTodayButton.Bind(root, "adsTodayButton");
    adsTotalButton.Bind(root, "adsTotalButton");
    signInButton.Bind(root, "signInButton");
    totalMoney = FindPart<eng::Text>(root, "totalMoney");
    part3 = FindObject(root, "part3");
    part4 = FindObject(root, "part4");
    if (eng::Transform* list = mFindChildRecursive(root, "tixians")) {
        // The order of the children decides each option's role, since Show picks the first and
        // RenderContent assigns amounts by position. Children without a TiXianItem are left out
        // and take no position.
        for (int i = 0; i < list->ChildCount(); ++i) {
            if (auto* item = list->GetChild(i)->GetGameObject()->GetComponent<TiXianItem>()) {
                tixians.emplace_back(item);
            }
        }
    }
    SetActive(fullfillButton, false);

    // Listeners hold this reference and not a raw pointer, so a tap or reply that arrives after
    // the window is destroyed finds null and does nothing.
    const eng::ObjRef<RedPacketRegularUI> self(this);
    // action is a plain function pointer, so the lambdas handed to wire cannot capture; they
    // receive the window as an argument.
    auto wire = [self](eng::Button* b, void (*action)(RedPacketRegularUI&)) {
        if (b == nullptr) {
            return;
        }
        b->onClick.AddListener([self, action] {
            if (RedPacketRegularUI* ui = self.Get()) {
                action(*ui);
            }
        });
    };
    wire(ChuangGuanTXButton.Get(), [](RedPacketRegularUI& ui) { ui.OnChuangGuanTiXian(); });
    wire(QiangTiButton.Get(), [](RedPacketRegularUI& ui) { ui.OnQiangTi(); });
    wire(qiangTiButton.button.Get(), [](RedPacketRegularUI& ui) { ui.OnQiangTi(); });
    wire(CloseButton.Get(), [](RedPacketRegularUI& ui) { ui.Close(); });
    wire(TipsButton.Get(), [](RedPacketRegularUI&) {
        if (auto* tips = UIManager::instance()->Show<TipsUI>(eUIType::TipsUI)) {
            tips->SetData(eTipsType::ChangGui);
        }
    });
    wire(QQGroup.Get(), [](RedPacketRegularUI&) { SDKYLH::AddQQGroup(); });
    wire(stageButton.button.Get(), [](RedPacketRegularUI& ui) {
        AudioManager::PlaySound(AudioNames::click);
        ui.Close();
        // During a battle, closing the window is enough to go on playing. Elsewhere the battle
        // type is set before the scene loads, so that the scene starts with it.
        if (!GlobalData::InBattle) {
            PlayerData::battleType = BattleType::normal;
            SceneManager::LoadScene(std::string(SceneNames::battle));
        }
    });
    wire(signInButton.button.Get(), [](RedPacketRegularUI&) {
        AudioManager::PlaySound(AudioNames::click);
        UIManager::instance()->Show(eUIType::SingInUI);
    });
    // Each top-up watches one video and sends one grant; the record it brings re-renders.
    struct TopUp {
        eng::Button* button;
        VideoType type;
    };
    for (const TopUp& t : {TopUp{TiEButton.button.Get(), VideoType::ChuangGuanTiE},
                           TopUp{qiangTiButtonNo.button.Get(), VideoType::QiangTiTiE},
                           TopUp{adsTodayButton.button.Get(), VideoType::AdsToday},
                           TopUp{adsTotalButton.button.Get(), VideoType::AdsTotal}}) {
        if (t.button == nullptr) {
            continue;
        }
        // Copied out of the loop because t refers to a temporary list that is gone by the time the
        // button is tapped.
        const VideoType type = t.type;
        t.button->onClick.AddListener([self, type] {
            AudioManager::PlaySound(AudioNames::click);
            // The failure callback is empty: the button was not disabled for the request, so there
            // is nothing to restore.
            RedPackageManager::Instance()->AddMoneyByAds(
                type,
                [self] {
                    if (RedPacketRegularUI* ui = self.Get()) {
                        ui->RenderContent();
                    }
                },
                {}, true, true);
        });
    }
    const auto& record = PlayerData::serverData();
    // Decided once as the window is built; RenderContent does not touch this button.
    SetActive(QQGroup, !(record && record->isIn1Xian));

    clicked_ = EventCenter::TiXianItemClicked.AddListener([self](TiXianItem* item) {
        if (RedPacketRegularUI* ui = self.Get()) {
            ui->TiXianItemClicked(item);
        }
    });
    refresh_ = EventCenter::RefreshRegularRedPacket.AddListener([self] {
        if (RedPacketRegularUI* ui = self.Get()) {
            ui->RenderContent();
        }
    });
}

void RedPacketRegularUI::OnDestroy() {
    // The events outlive the window, so without removal each opening would leave two dead
    // listeners behind.
    EventCenter::TiXianItemClicked.RemoveListener(clicked_);
    EventCenter::RefreshRegularRedPacket.RemoveListener(refresh_);
    PopUIBase::OnDestroy();
}

void RedPacketRegularUI::Show() {
    PopUIBase::Show();
    AudioManager::PlaySound(AudioNames::tixian);
    if (!tixians.empty()) {
        // Takes the same path as a tap, so the first option's parts and conditions are drawn at
        // once. It relies on Awake having filled tixians.
        TiXianItemClicked(tixians.front().Get());
    }
}

void RedPacketRegularUI::Close() {
    AudioManager::PlaySound(AudioNames::click);
    PopUIBase::Close();
    if (GlobalData::InBattle) {
        GlobalData::isPaused = false;
    }
}

void RedPacketRegularUI::TiXianItemClicked(TiXianItem* item) {
    if (item == nullptr) {
        return;
    }
    curSelected = eng::ObjRef<TiXianItem>(item);
    SetActive(part3, item->isFirst());
    // part4 belongs to the ladder options after the first; a cash option keeps it hidden.
    SetActive(part4, item->type == eTiXianType::ChuangGuan && !item->isFirst());
    RenderContent();
}

void RedPacketRegularUI::RenderContent() {
    // Entries 6, 7 and 8 take config ids 1, 2 and 3. This must come before the Refresh loop, which
    // prints the amounts; the second bound stops at three even if the list is longer.
    for (size_t i = kLadderOptions; i < tixians.size() && i < kLadderOptions + 3; ++i) {
        if (TiXianItem* item = tixians[i].Get()) {
            item->cashMoney = CashOption(static_cast<int>(i - kLadderOptions) + 1);
        }
    }
    TiXianItem* cur = curSelected.Get();
    for (const auto& ref : tixians) {
        if (TiXianItem* item = ref.Get()) {
            item->Refresh();
            // Has to follow Refresh, which sets the mark by its own default.
            item->SetSelected(item == cur);
        }
    }
    // Everything that depends on the selection is hidden first, and the branch for the selected
    // type then turns on its own parts. Without this, rows from the previous selection would stay
    // visible.
    SetActive(ChuangGuanTXButton, false);
    SetActive(QiangTiButton, false);
    for (const ConditionButton* c : {&qiangTiButton, &qiangTiButtonNo, &TiEButton, &stageButton,
                                     &adsTodayButton, &adsTotalButton, &signInButton}) {
        c->SetActive(false);
    }
    const float balance = Balance();
    SetText(totalMoney, fmt::format("{}Y", balance));
    // Without a selection the options and the balance are still drawn, but no conditions.
    if (cur == nullptr) {
        return;
    }
    if (cur->type == eTiXianType::ChuangGuan) {
        // Later ladder options show their conditions without a withdrawal button.
        SetActive(ChuangGuanTXButton, cur->isFirst());
        RefreshChuangGuanConditionButtons();
        return;
    }
    // Chooses between two rows. With a balance of 2 and an option of 5, qiangTiButtonNo appears
    // with its bar at 0.4, and a tap on it plays a video for a top-up. From 5 upward qiangTiButton
    // appears, and a tap on it starts the grab.
    const bool enough = balance >= cur->cashMoney;
    SetActive(QiangTiButton, enough);
    ConditionButton& shown = enough ? qiangTiButton : qiangTiButtonNo;
    // Filled in by hand because ConditionButton::Show would also switch the goto and done marks.
    shown.SetActive(true);
    if (eng::Image* f = shown.fill.Get()) {
        f->fillAmount = cur->cashMoney > 0 ? balance / cur->cashMoney : 0.0f;
    }
    SetText(shown.proText, fmt::format("{0}/{1}", balance, cur->cashMoney));
}

void RedPacketRegularUI::RefreshChuangGuanConditionButtons() {
    // Cleared before the early return below, so a missing step or record cannot leave an earlier
    // true in place for OnChuangGuanTiXian.
    tiXianFullFilled = false;
    // TiEButton is not in this list; RenderContent has already hidden it before calling here.
    for (const ConditionButton* c : {&stageButton, &adsTodayButton, &adsTotalButton, &signInButton}) {
        c->SetActive(false);
    }
    TiXianItem* cur = curSelected.Get();
    const auto& record = PlayerData::serverData();
    const protocol::redPacketItem* step = cur == nullptr ? nullptr : Step(RegularLevel() + cur->index);
    if (step == nullptr || !record) {
        return;
    }
    const auto& d = *record;
    // d.stage is one past the last cleared stage, hence the strict comparison and the minus one
    // below. For a step at stage 10, a player at 10 sees 9/10 and has not reached it; at 11 the
    // row shows 10/10 and is done.
    const bool stageReached = step->stage < d.stage;
    stageButton.Show(fmt::format("闯过<color='#FF0000'>{0}</color>关", step->stage),
                     static_cast<float>(d.stage - 1), static_cast<float>(step->stage), stageReached);
    // The two video goals are shown in turn. While today's count is short, its row is shown and
    // this stays false, even if the total is already met; once today's goal is met, the total
    // takes its place and decides.
    bool videosReached = false;
    if (d.adTimesToday < d.adTimesTodayTask) {
        adsTodayButton.Show("今日观看广告", static_cast<float>(d.adTimesToday),
                            static_cast<float>(d.adTimesTodayTask), false);
    } else {
        videosReached = d.adTimesTotal >= d.adTimesTotalTask;
        adsTotalButton.Show("累计广告次数", static_cast<float>(d.adTimesTotal),
                            static_cast<float>(d.adTimesTotalTask), videosReached);
    }
    const bool signInReached = d.signInDays >= step->signInDays;
    signInButton.Show(fmt::format("累计签到<color='#FF0000'>{0}</color>天", step->signInDays),
                      static_cast<float>(d.signInDays), static_cast<float>(step->signInDays), signInReached);
    tiXianFullFilled = stageReached && videosReached && signInReached;
    const float balance = Balance();
    // With all conditions met but too little money, the condition rows give way to one top-up row.
    // A balance of 0.25 against 0.5 gives a half-full bar. tiXianFullFilled stays true here, which
    // is why OnChuangGuanTiXian tests the balance as well.
    if (tiXianFullFilled && balance < cur->cashMoney) {
        for (const ConditionButton* c : {&stageButton, &adsTodayButton, &adsTotalButton, &signInButton}) {
            c->SetActive(false);
        }
        TiEButton.SetActive(true);
        if (eng::Image* f = TiEButton.fill.Get()) {
            f->fillAmount = cur->cashMoney > 0 ? balance / cur->cashMoney : 0.0f;
        }
        SetText(TiEButton.proText, fmt::format("{0}/{1}", balance, cur->cashMoney));
    }
}

void RedPacketRegularUI::OnChuangGuanTiXian() {
    AudioManager::PlaySound(AudioNames::click);
    // Relies on the flag from the last redraw and does not work the conditions out again.
    if (!tiXianFullFilled) {
        UIManager::ShowRedPacketMessage("条件不满足");
        return;
    }
    TiXianItem* cur = curSelected.Get();
    if (cur == nullptr || Balance() < cur->cashMoney) {
        UIManager::ShowRedPacketMessage("提现金额不足");
        return;
    }
    // The flag is cleared as the prompt opens, so the next withdrawal does not bring it up again.
    // The withdrawal below goes ahead without waiting for an answer.
    if (PlayerData::ShowQQ()) {
        PlayerData::SetShowQQ(false);
        UIManager::instance()->Show(eUIType::AddQQUI);
    }
    const eng::ObjRef<RedPacketRegularUI> self(this);
    // Success redraws the window, because the new record may change the balance and the ladder
    // step. A failure shows a message and leaves the window as it is.
    RedPackageManager::Instance()->TiXianMoney(
        VideoType::ChuangGuanTiXian,
        [self] {
            if (RedPacketRegularUI* ui = self.Get()) {
                ui->RenderContent();
            }
        },
        [] { UIManager::ShowMessage("校验不通过"); });
}

void RedPacketRegularUI::OnQiangTi() {
    AudioManager::PlaySound(AudioNames::click);
    // One clock reading serves both the check and the stored try, so the wait in QiangTiLater
    // cannot shift the try into another minute or hour.
    const eng::LocalDateTime now = eng::WallClock::NowLocal();
    const QiangTiVerdict verdict =
        canQiangTi(now.hour, now.minute, PlayerData::QiangTiHour(), PlayerData::QiangTiMinute());
    if (!verdict.open) {
        UIManager::ShowRedPacketMessage(verdict.message);
        return;
    }
    UIManager::instance()->Show(eUIType::LoadingMaskUI);
    UIManager::ShowRedPacketMessage("疯狂抢提中");
    // The mask opened above stays up until this routine closes it, after one second plus a random
    // part.
    StartRoutine(QiangTiLater(now.hour, now.minute, 1.0 + eng::Random::Value()));
}

eng::Routine RedPacketRegularUI::QiangTiLater(int hour, int minute, double delaySec) {
    // Real time: the grab ends even while a paused battle holds the scaled clock.
    co_await eng::Wait::RealSeconds(delaySec);
    if (UIManager* ui = UIManager::existing()) {
        ui->Close(eUIType::LoadingMaskUI);
    }
    // These become H and M in the next canQiangTi call. They hold the time of the tap, not the
    // time after the wait.
    PlayerData::SetQiangTiHour(hour);
    PlayerData::SetQiangTiMinute(minute);
    // The message follows from the minute alone, and no request is sent. Minutes 0 to 4 give the
    // first text and 56 to 59 the second; canQiangTi lets no other minute through.
    if (minute <= 4) {
        UIManager::ShowRedPacketMessage("运气不好没有抢到，请下个整点再来试试");
    } else if (minute > 55) {
        UIManager::ShowRedPacketMessage("本小时额度已被抢光，请下个整点再来试试");
    }
}

// ---- AddQQUI ---------------------------------------------------------------------------------

void AddQQUI::Awake() {
    UIBase::Awake();
    OK = FindPart<eng::Button>(GetTransform(), "OK");
    Cancel = FindPart<eng::Button>(GetTransform(), "Cancel");
    if (eng::Button* b = OK.Get()) {
        // OK leaves this window open; closing is wired to Cancel.
        b->onClick.AddListener([] { SDKYLH::AddQQGroup(); });
    }
    const eng::ObjRef<AddQQUI> self(this);
    if (eng::Button* b = Cancel.Get()) {
        b->onClick.AddListener([self] {
            if (AddQQUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
}

// ---- RegularRedPacket ------------------------------------------------------------------------

eng::Result<void> RegularRedPacket::Load(const nlohmann::json& fields) {
    // A missing or non-boolean value keeps the member as it was, and loading still succeeds.
    if (auto it = fields.find("inBattle"); it != fields.end() && it->is_boolean()) {
        inBattle = it->get<bool>();
    }
    return {};
}

std::string RegularRedPacket::LevelText(float balance, float targetMoney, int targetStage, int stage) {
    if (targetMoney <= 0 && targetStage <= 0) {
        return "点击提现";  // No step: nothing to aim for.
    }
    // Money is tested before the stage, so the stage hint waits until the balance is enough. With
    // 1.2 of 1.5 the text asks for 0.3, MoneyValue having removed the float noise.
    if (balance < targetMoney) {
        return fmt::format("还差{}元可提现", MoneyValue(targetMoney - balance));
    }
    // For a target stage of 10, a player at 10 is still told to clear it, and from 11 on the text
    // invites a tap. This is the same boundary as stageReached in the window.
    if (targetStage >= stage) {
        return fmt::format("第{}关可提现", targetStage);
    }
    return "点击提现";
}

void RegularRedPacket::Awake() {
    eng::Transform* root = GetTransform();
    OpenButton = eng::ObjRef<eng::Button>(GetGameObject()->GetComponent<eng::Button>());
    // A button on the object itself takes precedence; the child is a fallback.
    if (!OpenButton) {
        OpenButton = FindIn<eng::Button>(root, "OpenButton");
    }
    currency = FindIn<eng::Text>(root, "currency");
    nLevel = FindIn<eng::Text>(root, "nLevel");
    ani = FindIn<eng::Animator>(root, "hint");
    if (eng::Transform* t = mFindChildRecursive(root, "from")) {
        from = eng::ObjRef<eng::Transform>(t);
    }
    if (eng::Button* b = OpenButton.Get()) {
        b->onClick.AddListener([] { UIManager::instance()->Show(eUIType::RedPacketRegularUI); });
    }
    const eng::ObjRef<RegularRedPacket> self(this);
    refresh_ = EventCenter::RefreshRegularRedPacket.AddListener([self] {
        if (RegularRedPacket* w = self.Get()) {
            w->Refresh();
        }
    });
    fly_ = EventCenter::FlyRedPacket.AddListener([self] {
        RegularRedPacket* w = self.Get();
        const auto& record = PlayerData::serverData();
        // Nothing flies without a record or while redOpen is off.
        if (w == nullptr || !record || !record->redOpen) {
            return;
        }
        auto* to = w->GetGameObject()->GetComponent<eng::RectTransform>();
        eng::RectTransform* start =
            w->from ? w->from->GetGameObject()->GetComponent<eng::RectTransform>() : nullptr;
        if (to != nullptr) {
            // The flight ends at this widget. Without a usable "from" child it starts there too.
            Utils::FlyRedPacket(start != nullptr ? start->ScreenCenter() : to->ScreenCenter(),
                                to->ScreenCenter());
        }
    });
    Refresh();
    const auto& record = PlayerData::serverData();
    GetGameObject()->SetActive(record && record->redOpen);
    StartRoutine(HintLoop());
}

void RegularRedPacket::OnDestroy() {
    EventCenter::RefreshRegularRedPacket.RemoveListener(refresh_);
    EventCenter::FlyRedPacket.RemoveListener(fly_);
}

void RegularRedPacket::Refresh() {
    const float balance = Balance();
    // The setting changes the unit alone: a balance of 0.3 reads "0.3Y" with inBattle and "0.3元"
    // without.
    SetText(currency, inBattle ? fmt::format("{}Y", balance) : fmt::format("{}元", balance));
    if (eng::Text* t = nLevel.Get()) {
        t->GetGameObject()->SetActive(true);
    }
    const auto& record = PlayerData::serverData();
    const RedPackageManager* m = RedPackageManager::Instance();
    // Without a record the step is missing as well, so all the targets are 0 and LevelText gives
    // its plain invitation.
    SetText(nLevel, LevelText(balance, m->TargertMoney(), m->TargetStage(), record ? record->stage : 0));
}

// Repeats for the widget's whole life: the hint plays for 3 seconds, then stays hidden for a
// random 10 to 16.
eng::Routine RegularRedPacket::HintLoop() {
    for (;;) {
        if (eng::Animator* a = ani.Get()) {
            a->SetEnabled(true);
            a->Play("nLevel", 0);
        }
        co_await eng::Wait::Seconds(3);
        // Fetched again after the wait, during which the animator may have been destroyed.
        if (eng::Animator* a = ani.Get()) {
            // Switched off before the scale is set to zero, since a running animation could write
            // the scale back and show the hint again.
            a->SetEnabled(false);
            a->GetTransform()->SetLocalScale(eng::Vec3{0, 0, 0});
        }
        co_await eng::Wait::Seconds(eng::Random::Range(10.0f, 16.0f));
    }
}

// ---- RedPacketQiangTiUI, QiangHelper ----------------------------------------------------------

void RedPacketQiangTiUI::Awake() {
    UIBase::Awake();
    CloseButton = FindPart<eng::Button>(GetTransform(), "CloseButton");
    const eng::ObjRef<RedPacketQiangTiUI> self(this);
    if (eng::Button* b = CloseButton.Get()) {
        b->onClick.AddListener([self] {
            if (RedPacketQiangTiUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
}

void QiangHelper::Start() {
    // An animator assigned beforehand is kept; otherwise the one on this object is used.
    if (!Anim) {
        Anim = eng::ObjRef<eng::Animator>(GetGameObject()->GetComponent<eng::Animator>());
    }
    StartRoutine(Loop());
}

eng::Routine QiangHelper::Loop() {
    for (;;) {
        // Restarts whatever state the animator is in from its beginning, and skips the round when
        // there is none.
        if (eng::Animator* a = Anim.Get(); a != nullptr && !a->CurrentState().empty()) {
            a->Play(a->CurrentState(), 0);
        }
        // Counts real time, so a paused battle does not hold it up.
        co_await eng::Wait::RealSeconds(eng::Random::Range(6.0f, 12.0f));
    }
}

// ---- RedPackageSuit ----------------------------------------------------------------------------

void RedPackageSuit::Awake() {
    eng::Transform* root = GetTransform();
    LuckyWheelButton = FindIn<eng::Button>(root, "LuckyWheelButton");
    SignInButton = FindIn<eng::Button>(root, "SignInButton");
    ZhengDianButton = FindIn<eng::Button>(root, "ZhengDianButton");
    DailyRewardButton = FindIn<eng::Button>(root, "DailyRewardButton");
    const auto& record = PlayerData::serverData();
    // The whole group stays hidden without a record or while redOpen is off.
    GetGameObject()->SetActive(record && record->redOpen);
}

void RedPackageSuit::Start() {
    auto open = [](const eng::ObjRef<eng::Button>& b, eUIType type) {
        if (eng::Button* button = b.Get()) {
            // type is captured by value because the listener runs long after this helper has
            // returned.
            button->onClick.AddListener([type] { UIManager::instance()->Show(type); });
        }
    };
    open(LuckyWheelButton, eUIType::LuckyWheelUI);
    open(ZhengDianButton, eUIType::ZhengDianKaiQiangUI);
    open(DailyRewardButton, eUIType::DailyRewardUI);
    const eng::ObjRef<RedPackageSuit> self(this);
    // Wired apart from the others because it has a condition: at stage 1 or below a tap shows a
    // message and opens nothing.
    if (eng::Button* b = SignInButton.Get()) {
        b->onClick.AddListener([self] {
            if (PlayerData::Stage() <= 1) {
                UIManager::ShowMessage("第2关开启");
                return;
            }
            if (RedPackageSuit* suit = self.Get()) {
                suit->GuideWeekShow();
            }
            UIManager::instance()->Show(eUIType::SingInUI);
        });
    }
    refresh_ = EventCenter::RefreshRegularRedPacket.AddListener([self] {
        if (RedPackageSuit* suit = self.Get()) {
            suit->GuideWeekShow();
        }
    });
    // Sets the finger's first state; later changes come with the refresh event or a tap on the
    // sign-in button.
    GuideWeekShow();
}

void RedPackageSuit::OnDestroy() {
    EventCenter::RefreshRegularRedPacket.RemoveListener(refresh_);
}

void RedPackageSuit::GuideWeekShow() {
    eng::Button* b = SignInButton.Get();
    eng::Transform* finger = b == nullptr ? nullptr : mFindChildRecursive(b->GetTransform(), "signFinger");
    // A missing button or finger ends the update quietly.
    if (finger == nullptr) {
        return;
    }
    const auto& record = PlayerData::serverData();
    // Without a record the player counts as not signed in, so the finger may still show.
    const bool signedIn = record && record->hasSignInToday;
    // Asks existing() first, as there may be no UIManager yet; in that case no battle screen can
    // be open. The finger stays hidden while BattleUI has an instance.
    const bool inBattleScreen = UIManager::existing() != nullptr &&
                                UIManager::existing()->GetShowInstance(eUIType::BattleUI) != nullptr;
    finger->GetGameObject()->SetActive(!signedIn && !inBattleScreen);
}

}  // namespace game
