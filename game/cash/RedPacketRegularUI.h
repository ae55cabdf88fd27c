// RedPacketRegularUI: the withdrawal window. Six options of the withdrawal ladder (from the
// player's current step regularLevel, kept by the server; only the current one can be withdrawn,
// when its four conditions hold and the balance reaches it) and three cash options that are only
// "grabbed" in the first and last minutes of each hour, without any request. Balance, ladder and
// counters all come from the server's record; every record taken in renders the window again.
// Laid out on "ui/RedPacketRegularUI". Game thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animator.h"
#include "game/shell/PopUIBase.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace game {

enum class eTiXianType { ChuangGuan = 0, XianJin = 1 };

// One option of the window; `type` and `index` come from the template.
class TiXianItem final : public eng::Component {
public:
    eng::ObjRef<eng::Text> money;                       // Child "money".
    eng::ObjRef<eng::GameObject> selected, unselected;  // Children of those names; one shows.
    eng::ObjRef<eng::Button> button;                    // On the option itself.
    eTiXianType type = eTiXianType::ChuangGuan;         // Template field "kind" (0 or 1).
    int index = 0;                                      // Place on the ladder counted from the current step.
    float cashMoney = 0;

    bool isFirst() const { return index == 0; }
    // A ladder option shows the step regularLevel + index ("{0}Y"), or hides when the table has
    // no such step; a cash option shows cashMoney.
    void Refresh();
    void SetSelected(bool on);
    void OnButtonClicked();

    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
};

// Whether a grab may run at local hour:minute h:m after one at H:M, and the message when not
// (empty when open). Each hour has two grab windows, minutes 0-4 and 56-59, one grab in each.
struct QiangTiVerdict {
    bool open = false;
    std::string message;
};
QiangTiVerdict canQiangTi(int h, int m, int H, int M);

// A condition row: its "cond", "fill", "ProText", "goto" and "done" parts.
struct ConditionButton {
    eng::ObjRef<eng::Button> button;
    eng::ObjRef<eng::Text> cond, proText;
    eng::ObjRef<eng::Image> fill;
    eng::ObjRef<eng::GameObject> gotoMark, doneMark;

    void Bind(eng::Transform* root, std::string_view name);
    void SetActive(bool on) const;
    bool active() const;
    // Progress done/target ("{0}/{1}") and, when given, the reached marks.
    void Show(const std::string& caption, float done, float target, bool reached) const;
};

class RedPacketRegularUI final : public PopUIBase {
public:
    eng::ObjRef<eng::Button> ChuangGuanTXButton, QiangTiButton, QQGroup, TipsButton, CloseButton,
        fullfillButton;
    ConditionButton qiangTiButton, qiangTiButtonNo, TiEButton, stageButton, adsTodayButton, adsTotalButton,
        signInButton;
    eng::ObjRef<eng::Text> totalMoney;
    eng::ObjRef<eng::GameObject> part3, part4;
    std::vector<eng::ObjRef<TiXianItem>> tixians;  // Six ladder options, then three cash options.
    eng::ObjRef<TiXianItem> curSelected;
    bool tiXianFullFilled = false;

    void Show() override;
    void Close() override;
    void TiXianItemClicked(TiXianItem* item);
    void RenderContent();
    void RefreshChuangGuanConditionButtons();
    void OnChuangGuanTiXian();
    void OnQiangTi();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    eng::Routine QiangTiLater(int hour, int minute, double delaySec);
    uint64_t clicked_ = 0, refresh_ = 0;
};

// The QQ-group invitation, shown once before the first ladder withdrawal: OK opens the group and
// leaves the window open; Cancel closes it.
class AddQQUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> OK, Cancel;

protected:
    void Awake() override;
};

}  // namespace game

namespace game {

// The balance widget of the main menu and the battle screen: the balance, what is missing before
// the next withdrawal, a hint that pops up now and then; a tap opens the withdrawal window.
// Hidden unless the record turns cash on. `inBattle` comes from the template.
class RegularRedPacket final : public eng::Component {
public:
    eng::ObjRef<eng::Button> OpenButton;
    eng::ObjRef<eng::Text> currency, nLevel;
    eng::ObjRef<eng::Animator> ani;
    eng::ObjRef<eng::Transform> from;  // Where a flying packet starts.
    bool inBattle = false;

    void Refresh();
    // "还差{0}元可提现" while the balance is short of the current step, "第{0}关可提现" while the
    // step's stage is not passed, else (and with no step at all) "点击提现".
    static std::string LevelText(float balance, float targetMoney, int targetStage, int stage);

    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    eng::Routine HintLoop();
    uint64_t refresh_ = 0, fly_ = 0;
};

// A notice about the grab whose only action is to close; no screen of the game opens it.
class RedPacketQiangTiUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> CloseButton;

protected:
    void Awake() override;
};

// The grab button's hint: restarts its animator's current state every 6 to 12 real seconds.
class QiangHelper final : public eng::Component {
public:
    eng::ObjRef<eng::Animator> Anim;

protected:
    void Start() override;

private:
    eng::Routine Loop();
};

// The cash buttons of the main menu: lucky wheel, sign-in (with its pointing hint), on-the-hour
// draw and daily reward. Hidden unless the record turns cash on.
class RedPackageSuit final : public eng::Component {
public:
    eng::ObjRef<eng::Button> LuckyWheelButton, SignInButton, ZhengDianButton, DailyRewardButton;

    // The sign-in hint: hidden once signed in today, else shown while no battle screen is open.
    void GuideWeekShow();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    uint64_t refresh_ = 0;
};

}  // namespace game
