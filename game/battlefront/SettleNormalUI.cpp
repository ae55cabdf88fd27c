// SettleNormalUI: paying the level's stars and gold, the counters, the share reward, the guides,
// and the two ways on.
#include "game/battlefront/SettleNormalUI.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

// Toy effects of the upgrade toys that the summary pays.
constexpr int kGoldEffectA = 11;
constexpr int kGoldEffectB = 12;
// Toys with any effect other than these three add nothing to the summary.
constexpr int kStarEffect = 13;
// Alpha taken off per frame, not per second, so the length of the fade follows the frame rate.
constexpr float kFadePerFrame = 0.03f;

void SetShown(eng::Transform* t, bool shown) {
    if (t != nullptr) {
        t->GetGameObject()->SetActive(shown);
    }
}

void SetText(const eng::ObjRef<eng::Text>& ref, std::string value) {
    if (eng::Text* t = ref.Get()) {
        t->text = std::move(value);
    }
}

// Passes null through, and SetShown accepts null, so the two can be chained on a part that was not
// found without a check in between.
eng::Transform* ParentOf(const eng::Component* c) {
    return c == nullptr ? nullptr : c->GetTransform()->Parent();
}

// The listener keeps a handle to the window, not a bare pointer: a click that arrives after the
// window is gone finds null and does nothing.
template <typename Fn>
void Bind(const eng::ObjRef<eng::Button>& button, eng::ObjRef<SettleNormalUI> self, Fn fn) {
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self, fn] {
            if (SettleNormalUI* ui = self.Get()) {
                (ui->*fn)();
            }
        });
    }
}

}  // namespace

ToyBonus ReadToyBonus() {
    ToyBonus bonus;
    eng::Result<MiracleLevels> levels = PlayerData::MiracleData();
    if (!levels) {
        return bonus;
    }
    const auto& miracle = Configs::miracle();
    const auto& toies = Configs::toies();
    for (const auto& [type, stored] : *levels) {
        // The effective level, as the toy room shows it: the free first level pays once reached.
        const int level = PlayerData::GetMiracleLevel(type).value_or(stored);
        // Rows are keyed by type and level together: type 3 at level 2 is row 3002.
        const auto row = miracle.find(type * 1000 + level);
        if (row == miracle.end()) {
            continue;  // Level 0: not reached yet.
        }
        const auto toy = toies.find(row->second.toies);
        if (toy == toies.end()) {
            continue;
        }
        const int effect = toy->second.effect;
        if (effect == kGoldEffectA || effect == kGoldEffectB) {
            // Percentages of several toys add up and do not compound: 10 and 15 give 25.
            bonus.goldPercent += row->second.variable;
        } else if (effect == kStarEffect) {
            bonus.stars += row->second.variable;
        }
    }
    return bonus;
}

// Parts are looked up by their names in the layout. Later uses test each reference before touching
// it, so an empty one costs its own display or button and not the rest of the summary.
void SettleNormalUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    starAddText = FindPart<eng::Text>(root, "starAddText");
    goldAddText = FindPart<eng::Text>(root, "goldAddText");
    starProText = FindPart<eng::Text>(root, "starProText");
    shareAddText = FindPart<eng::Text>(root, "shareAddText");
    starProgress = FindPart<eng::Image>(root, "starProgress");
    titleBg = FindPart<eng::Image>(root, "titleBg");
    starEffect = mFindChildRecursive(root, "starEffect");
    // The same child is held twice: as a transform to show or hide it, and as a button to take its
    // clicks.
    shareBtn = mFindChildRecursive(root, "shareBtn");
    shareButton = FindPart<eng::Button>(root, "shareBtn");
    returnBtn = FindPart<eng::Button>(root, "returnBtn");
    continueBtn = FindPart<eng::Button>(root, "continueBtn");
    toyStar = FindPart<eng::Text>(root, "toyStar");
    toyGold = FindPart<eng::Text>(root, "toyGold");
    bg = FindPart<eng::Image>(root, "bg");
    const eng::ObjRef<SettleNormalUI> self(this);
    Bind(returnBtn, self, &SettleNormalUI::OnReturn);
    Bind(continueBtn, self, &SettleNormalUI::OnContinue);
    Bind(shareButton, self, &SettleNormalUI::OnShare);
}

void SettleNormalUI::OnEnable() {
    GlobalData::isPaused = true;
}

// Lifts the pause that OnEnable set and takes the guide down too, as it points at a button of this
// window. Emptying guideui also tells a _ShowGuide still waiting that there is no guide left to
// wire.
void SettleNormalUI::OnDisable() {
    GlobalData::isPaused = false;
    if (UIBase* guide = guideui.Get()) {
        guide->Close();
    }
    guideui.Reset();
}

// The order carries the result: the toy bonuses go into the battle's earnings first, and only then
// are StarNum and Gold read for the payment and the texts. Moving the bonus block further down
// would pay and show the amounts without it.
void SettleNormalUI::Start() {
    SDKManager::instance().StopRecord(true);
    // A shared copy, so the battle stays alive through this method whatever happens to the global
    // pointer.
    const std::shared_ptr<BattleBase> battle = GlobalData::battleInfo;
    if (!battle) {
        // Only a broken flow opens the summary without a battle: nothing to pay, but the way on
        // (the buttons) still works.
        eng::Log::Warning("SettleNormalUI: no battle to settle");
        return;
    }

    const ToyBonus bonus = ReadToyBonus();
    if (bonus.goldPercent != 0 || bonus.stars != 0) {
        const int gold = battle->Gold();  // Before the bonus is added: the percentage is of the level's gold.
        battle->earned.extrComposeCount += bonus.stars;
        // Whole-number arithmetic that drops the fraction: 250 gold at 15 percent is 3750 / 100,
        // so 37 extra.
        battle->earned.extrGold += gold * bonus.goldPercent / 100;
        SetText(toyGold, fmt::format("+{0}%", bonus.goldPercent));
        SetText(toyStar, fmt::format("+{0}", bonus.stars));
    } else {
        SetShown(ParentOf(toyGold.Get()), false);
    }

    // Read before the payment, while dstStar is read after it; Update counts across the
    // difference. With 120 stars before and 15 earned, the bar runs from 120 to 135 in 1.5
    // seconds.
    nowStar = static_cast<float>(PlayerData::StarNum());
    PlayerData::SetStarNum(PlayerData::StarNum() + battle->StarNum());
    dstStar = PlayerData::StarNum();

    PlayerData::AddCoin(battle->Gold());

    SetText(starAddText, fmt::format("+{0}", battle->StarNum()));
    SetText(goldAddText, fmt::format("+{0}", battle->Gold()));
    // The display starts at the full level pay, which is already in the player's coins. Only a
    // share makes it count further.
    nowgold = battle->Gold();
    if (eng::Image* bar = starProgress.Get()) {
        // Only the bar is capped. With 350 stars it stands full while the text reads 350/300.
        bar->fillAmount = std::min(1.0f, nowStar / maxStar);
    }
    SetText(starProText, fmt::format("{0}/{1}", static_cast<int>(nowStar), maxStar));
    SetShown(ParentOf(starEffect.Get()), false);
    // The stage's gold with a floor: a stage of 600 offers 1000, a stage of 2500 offers 2500.
    // Until this line runs shareGold is 0, so a summary without a battle pays nothing for a share.
    shareGold = std::max(kMinShareGold, battle->stageCfg.gold);
    SetText(shareAddText, fmt::format("+{0}", shareGold));

    const int level = PlayerData::Stage();
    // At the x10 scale the recording prompt comes at level 6, skips 7 and comes again from 8 on.
    if (PlayerData::goldScale == GoldScale::x10 && level >= 6 && level != 7) {
        UIManager::ShowShareRecordUI();
    }
    const bool share = SDKManager::instance().SupportShare();
    SetShown(shareBtn.Get(), share);
    if (!share) {
        // Without its neighbour the return button takes the middle of the row.
        if (eng::Button* b = returnBtn.Get()) {
            if (auto* rect = b->GetGameObject()->GetComponent<eng::RectTransform>()) {
                rect->anchoredPosition.x = 0;
            }
        }
    }

    if (level == 2 || level == 10 || level == GlobalData::openEndlessStage) {
        StartRoutine(_ShowGuide(level));
    }
}

// Runs either the fade or the counters, never both in one frame: once Continue is pressed the
// numbers stay where they are.
void SettleNormalUI::Update() {
    if (fading_) {
        StepFade();
        return;
    }
    if (nowStar < static_cast<float>(dstStar)) {
        // The cap lands nowStar exactly on dstStar, which ends the counting on the next frame.
        nowStar = std::min(static_cast<float>(dstStar), nowStar + kStarsPerSec * eng::Time::DeltaTime());
        SetText(starProText, fmt::format("{0}/{1}", static_cast<int>(nowStar), maxStar));
        if (eng::Image* bar = starProgress.Get()) {
            bar->fillAmount = std::min(1.0f, nowStar / maxStar);
        }
    }
    // Stands outside the counting branch so that a player who arrives with a full bar gets the
    // effect too. The ActiveSelf test switches it on once instead of every frame.
    if (nowStar >= maxStar) {
        eng::Transform* effect = ParentOf(starEffect.Get());
        if (effect != nullptr && !effect->GetGameObject()->ActiveSelf()) {
            effect->GetGameObject()->SetActive(true);
        }
    }
    if (addgold > 0) {
        // The last step takes what is left: 50 counts in as 20, 20 and 10. This moves the display
        // only; OnShare has already paid the coins.
        const int step = std::min(kGoldPerFrame, addgold);
        addgold -= step;
        nowgold += step;
        SetText(goldAddText, fmt::format("+{0}", nowgold));
    }
}

// Works across two waits: the guide opens a frame after Start began this routine, and its tap
// action is attached half a second later.
eng::Routine SettleNormalUI::_ShowGuide(int level) {
    co_await eng::Wait::NextFrame();
    eng::Button* target = returnBtn.Get();
    GuideUI* guide = UIManager::instance()->Show<GuideUI>(eUIType::GuideUI);
    if (target == nullptr || guide == nullptr) {
        co_return;
    }
    // Levels 2 and 10 point at the menu's sign-in and toy room without darkening the summary;
    // level 15 (endless mode opens) keeps the mask and its explanation.
    const bool endless = level == GlobalData::openEndlessStage;
    const GuideType type =
        level == 2 ? GuideType::qiandao : (level == 10 ? GuideType::toy : GuideType::endless);
    guide->SetData(target->GetTransform(), !endless, endless ? eng::Vec2{100, 100} : eng::Vec2{200, 100},
                   false, type);
    guide->GetTransform()->SetAsLastSibling();
    guideui = guide;
    // Until this wait is over the guide has no clickAction from here, so an early tap does not
    // leave the summary by accident.
    co_await eng::Wait::Seconds(0.5);
    // Looked up again through the handle, because the guide may have closed or the window been
    // disabled during the wait.
    if (GuideUI* open = guideui.Get()) {
        const eng::ObjRef<SettleNormalUI> self(this);
        open->clickAction = [self] {
            if (SettleNormalUI* ui = self.Get()) {
                ui->OnReturn();
            }
        };
    }
}

// Shares leaving_ with OnContinue, so the first way out wins. A tap on the guide followed by one
// on the button loads the scene once, and Return does nothing after Continue.
void SettleNormalUI::OnReturn() {
    if (leaving_) {
        return;
    }
    leaving_ = true;
    SceneManager::LoadScene(std::string(SceneNames::main));
}

// Only sets the state; Update then drives StepFade frame by frame, and the next level starts from
// there.
void SettleNormalUI::OnContinue() {
    if (leaving_) {
        return;
    }
    leaving_ = true;
    fading_ = true;
    // Without a backdrop this is 0, and StepFade goes straight to its last part.
    fadeFrom_ = bg ? bg->color.a : 0.0f;
    // Nothing else may be pressed while the window fades.
    mGetComponentOrAdd<eng::CanvasGroup>(GetGameObject())->interactable = false;
}

void SettleNormalUI::StepFade() {
    eng::Image* image = bg.Get();
    if (image != nullptr && image->color.a > 0) {
        // From full alpha this takes 34 frames, the last one cut off at 0. The frame after that
        // finds alpha 0 and falls through to the ending below.
        image->color.a = std::max(0.0f, image->color.a - kFadePerFrame);
        // The panel goes with the backdrop, so the next level shows through evenly.
        if (auto* group = GetGameObject()->GetComponent<eng::CanvasGroup>()) {
            // The panel's alpha is the share of the backdrop's starting alpha that remains: a
            // backdrop that began at 0.6 and stands at 0.3 gives 0.5.
            group->alpha = fadeFrom_ > 0 ? image->color.a / fadeFrom_ : 0.0f;
        }
        return;
    }
    // From DestroySelf on no member of the window is touched, only globals. The finished battle is
    // let go before Restart, so the restart does not find it in battleInfo.
    fading_ = false;
    DestroySelf();
    GlobalData::battleInfo.reset();
    BattleHelper::Restart();
}

// Nothing is paid on the press itself. The payment sits in the callback, which may run when the
// window is already gone and then does nothing.
void SettleNormalUI::OnShare() {
    const eng::ObjRef<SettleNormalUI> self(this);
    Utils::RecordShared([self] {
        SettleNormalUI* ui = self.Get();
        if (ui == nullptr || ui->shareGold <= 0) {
            return;  // Paid already: a second share pays nothing.
        }
        // Zeroed before the coins are added, so another callback stops at the check above.
        const int pay = std::exchange(ui->shareGold, 0);
        PlayerData::AddCoin(pay);
        // Feeds only the counter in Update. Adding to it, not setting it, keeps any amount still
        // being counted.
        ui->addgold += pay;
        SetText(ui->shareAddText, "+0");
    });
}

}  // namespace game
