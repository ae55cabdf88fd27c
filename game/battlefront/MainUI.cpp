// MainUI: the menu's content, its guides, the ranking reward, the random pop-ups and its buttons.
#include "game/battlefront/MainUI.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/app/Clock.h"
#include "engine/app/Screen.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/EndlessRewardUI.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/PopUIBase.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

// Levels from which the side features open (the player's level is the next one to play).
constexpr int kSignInStage = 2;
constexpr int kShopStage = 3;
constexpr int kTaskStage = 4;
constexpr int kToyRoomStage = 10;
constexpr int kStarBoxRow = 1;  // The global table's row with the stars of a full star box.

// Menu guides: which stored `guide` step each one leaves behind.
constexpr int kToyRoomGuide = 2;
constexpr int kEndlessGuide = 3;

// Ends the menu's guide, if one is on screen.
void CloseGuide() {
    UIBase* guide = UIManager::instance()->GetShowInstance(eUIType::GuideUI);
    if (guide != nullptr && !guide->isClosing()) {
        guide->Close();
    }
}

template <typename Fn>
void Bind(const eng::ObjRef<eng::Button>& button, eng::ObjRef<MainUI> self, Fn fn) {
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self, fn] {
            if (MainUI* ui = self.Get()) {
                // The toy room's guide has no mask, so the tap reaches the button itself rather
                // than the guide: whatever the player presses, the guide has done its work.
                CloseGuide();
                (ui->*fn)();
            }
        });
    }
}

void SetActive(const eng::ObjRef<eng::Button>& button, bool active) {
    if (eng::Button* b = button.Get()) {
        b->GetGameObject()->SetActive(active);
    }
}

// The child `name` of a button's object, or null.
eng::GameObject* ChildOf(const eng::ObjRef<eng::Button>& button, const char* name) {
    eng::Button* b = button.Get();
    if (b == nullptr) {
        return nullptr;
    }
    eng::Transform* t = mFindChildRecursive(b->GetTransform(), name);
    return t == nullptr ? nullptr : t->GetGameObject();
}

const protocol::RedPacketServerData* Record() {
    const auto& record = PlayerData::serverData();
    return record ? &*record : nullptr;
}

bool SignedInToday() {
    const auto* record = Record();
    return record != nullptr && record->hasSignInToday;
}

std::string EndlessLockedMessage() {
    return fmt::format(fmt::runtime(MainUI::kEndlessLocked), GlobalData::openEndlessStage);
}

void LoadToyRoom() {
    SceneManager::LoadScene(std::string(SceneNames::toyroom));
}

// Opens a pop-up of the chain on its pop-up background, with `then` to run once it closes. False
// when the window cannot open.
bool OpenPopup(eUIType type, std::function<void()> then) {
    UIBase* window = UIManager::instance()->Show(type);
    if (window == nullptr) {
        return false;
    }
    if (auto* pop = dynamic_cast<PopUIBase*>(window)) {
        pop->ChangePopBg(true);
        pop->SetCallBack(std::move(then));
    }
    return true;
}

// The guide over a menu button: the finger (50, 50) from it, no explanation panel; a tap on the
// button runs `click`. False when the guide cannot open.
bool ShowGuide(const eng::ObjRef<eng::Button>& target, bool removeBg, std::function<void()> click) {
    eng::Button* button = target.Get();
    auto* guide = UIManager::instance()->Show<GuideUI>(eUIType::GuideUI);
    if (button == nullptr || guide == nullptr) {
        return false;
    }
    guide->SetData(button->GetTransform(), removeBg, {50, 50}, false, GuideType::none);
    guide->clickAction = std::move(click);
    return true;
}

// The shortcut's reward, paid once per player however often the platform answers.
void PayShortCut() {
    if (PlayerData::hasShortCut()) {
        return;
    }
    PlayerData::SetHasShortCut(true);
    ItemsManager::AddItem(MainUI::kShortCutItem, MainUI::kShortCutCount);
}

}  // namespace

void MainUI::ResetProcessState() {
    first = true;
    hasPopped = false;
}

const eng::ProcessReset::Entry kMainUIReset{"MainUI", eng::ResetStage::Game,
                                            [] { MainUI::ResetProcessState(); }};

void MainUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    stage = FindPart<eng::Text>(root, "stage");
    offlineText = FindPart<eng::Text>(root, "offlineText");
    if (eng::Transform* t = mFindChildRecursive(root, "offlineNotice")) {
        offlineNotice = t->GetGameObject();
    }
    starProgess = FindPart<eng::Text>(root, "starProgess");
    settingButton = FindPart<eng::Button>(root, "settingButton");
    startGameButton = FindPart<eng::Button>(root, "startGameButton");
    StarBoxButton = FindPart<eng::Button>(root, "StarBoxButton");
    CollectButton = FindPart<eng::Button>(root, "CollectButton");
    ShortCutButton = FindPart<eng::Button>(root, "ShortCutButton");
    EndlessBtn = FindPart<eng::Button>(root, "EndlessBtn");
    RankBtn = FindPart<eng::Button>(root, "RankBtn");
    SignInButton = FindPart<eng::Button>(root, "SignInButton");
    ShopButton = FindPart<eng::Button>(root, "ShopButton");
    TaskButton = FindPart<eng::Button>(root, "TaskButton");
    OfflineButton = FindPart<eng::Button>(root, "OfflineButton");

    const eng::ObjRef<MainUI> self(this);
    Bind(settingButton, self, &MainUI::OpenSetting);
    Bind(startGameButton, self, &MainUI::StarGame);
    Bind(StarBoxButton, self, &MainUI::StarBoxClicked);
    Bind(CollectButton, self, &MainUI::ToyRoomButtonClicked);
    Bind(EndlessBtn, self, &MainUI::EndlessClicked);
    Bind(ShortCutButton, self, &MainUI::ShortCutClicked);
    Bind(RankBtn, self, &MainUI::RankClicked);
    Bind(SignInButton, self, &MainUI::ShowSignIn);
    Bind(ShopButton, self, &MainUI::ShopButtonClicked);
    Bind(TaskButton, self, &MainUI::TaskButtonClicked);
    Bind(OfflineButton, self, &MainUI::ShowOfflineUI);

    flyStarToken_ = EventCenter::FlyStarRedPacket.AddListener([self] {
        MainUI* ui = self.Get();
        if (ui == nullptr || !ui->StarBoxButton) {
            return;
        }
        eng::RectTransform* box = ui->StarBoxButton->GetGameObject()->GetComponent<eng::RectTransform>();
        const eng::Vec2 centre{eng::Screen::Width() * 0.5f, eng::Screen::Height() * 0.5f};
        Utils::FlyRedPacket(centre, box != nullptr ? box->ScreenCenter() : centre);
    });

    AudioManager::PlayBgm(AudioNames::mainBGM);
    SetActive(ShortCutButton, !PlayerData::hasShortCut() && SDKManager::instance().CanCreateShortCut());
    InjectCoin();
    ShowLocks();
    const auto* record = Record();
    SetActive(StarBoxButton, record != nullptr && record->starOpen && record->redOpen);
}

void MainUI::OnDestroy() {
    EventCenter::FlyStarRedPacket.RemoveListener(flyStarToken_);
    UIBase::OnDestroy();
}

void MainUI::ShowLocks() {
    // Only the endless button's padlock is asked for; every button behind a level wears one, so a
    // player sees which taps will only say when they open.
    const int level = PlayerData::Stage();
    const struct {
        const eng::ObjRef<eng::Button>& button;
        int from;
    } gated[] = {
        {SignInButton, kSignInStage},
        {ShopButton, kShopStage},
        {TaskButton, kTaskStage},
        {CollectButton, kToyRoomStage},
        {EndlessBtn, GlobalData::openEndlessStage},
        {RankBtn, GlobalData::openEndlessStage},
    };
    for (const auto& g : gated) {
        if (eng::GameObject* lock = ChildOf(g.button, "lock")) {
            lock->SetActive(level < g.from);
        }
    }
}

void MainUI::Show() {
    UIBase::Show();
    if (UIManager* manager = UIManager::existing()) {
        manager->Close(eUIType::LoadingUI);
    }
    RefreshUI();
    if (!TryStrongGuide()) {
        RefreshWeekGuide();
    }
    TryRankReward();
    first = false;
    TryPopup();
}

void MainUI::RefreshUI() {
    const int level = PlayerData::Stage();
    if (eng::Text* t = stage.Get()) {
        t->text = level < 10 ? "0" + std::to_string(level) : std::to_string(level);
    }
    const auto& global = Configs::global();
    const auto row = global.find(kStarBoxRow);
    const int full = row != global.end() ? row->second.variable : 0;
    const int stars = PlayerData::StarNum();
    if (eng::Text* t = starProgess.Get()) {
        t->text = fmt::format("{0}/{1}", stars, full);
    }
    if (eng::GameObject* notice = ChildOf(StarBoxButton, "notice")) {
        notice->SetActive(full > 0 && stars >= full);
    }
}

bool MainUI::TryStrongGuide() {
    const int level = PlayerData::Stage();
    const int shown = PlayerData::GetInt(ePlayerKey::guide);
    eng::ObjRef<eng::Button> target;
    int step = 0;
    bool removeBg = false;
    if (level == kToyRoomStage && shown <= 1) {
        target = CollectButton;
        step = kToyRoomGuide;
        removeBg = true;
    } else if (level == GlobalData::openEndlessStage && shown <= kToyRoomGuide) {
        target = EndlessBtn;
        step = kEndlessGuide;
    }
    if (!target) {
        return false;
    }
    const eng::ObjRef<MainUI> self(this);
    const bool opened = ShowGuide(target, removeBg, [self, target] {
        CloseGuide();
        if (eng::Button* b = target.Get()) {
            b->Click();
        }
        if (MainUI* ui = self.Get()) {
            ui->RefreshWeekGuide();
        }
    });
    // Stored only once the guide is on screen, so a guide that could not open still comes.
    if (opened) {
        PlayerData::SetInt(ePlayerKey::guide, step);
    }
    return opened;
}

void MainUI::RefreshWeekGuide() {
    eng::GameObject* finger = ChildOf(startGameButton, "signFinger");
    if (finger == nullptr) {
        return;
    }
    const int level = PlayerData::Stage();
    const bool hidden = PlayerData::GetInt(ePlayerKey::weekguide1) == 0 || level > 5 ||
                        (PlayerData::GetInt(ePlayerKey::weekguide2) == 0 && level > 3);
    finger->SetActive(!hidden && SignedInToday());
}

void MainUI::TryRankReward() {
    const int hour = eng::WallClock::NowLocal().hour;
    if (!first && preHour == hour) {
        return;
    }
    if (PlayerData::Stage() < GlobalData::openEndlessStage) {
        return;
    }
    preHour = hour;
    const eng::ObjRef<MainUI> self(this);
    HttpAdapter::instance().RankReward([self](int oldrank) {
        MainUI* menu = self.Get();
        if (menu != nullptr) {
            menu->RefreshUI();
        }
        auto* reward = UIManager::instance()->Show<EndlessRewardUI>(eUIType::EndlessRewardUI);
        if (reward == nullptr) {
            return;
        }
        eng::Transform* target = nullptr;
        if (menu != nullptr && menu->starProgess) {
            target = menu->starProgess->GetTransform()->Parent();
        }
        reward->SetRank(oldrank, target, [self] {
            if (MainUI* m = self.Get()) {
                m->RefreshUI();
            }
        });
    });
}

void MainUI::TryPopup() {
    const auto* record = Record();
    if (hasPopped || record == nullptr || !record->redOpen || record->isNew || PlayerData::Stage() <= 1) {
        return;
    }
    std::vector<eUIType> candidates = {eUIType::ZhengDianKaiQiangUI, eUIType::LuckyWheelUI,
                                       eUIType::RedPacketRegularUI};
    if (!record->hasSignInToday) {
        candidates.push_back(eUIType::SingInUI);
    }
    popUI.clear();
    for (int i = 0; i < 2; ++i) {
        const int pick = eng::Random::Range(0, static_cast<int>(candidates.size()));
        popUI.push_back(candidates[pick]);
        candidates.erase(candidates.begin() + pick);
    }
    hasPopped = true;

    const eng::ObjRef<MainUI> self(this);
    auto openSecond = [self] {
        MainUI* menu = self.Get();
        if (menu == nullptr || menu->popUI.empty()) {
            return;  // The menu went (a level started): the rest of the chain goes with it.
        }
        const eUIType next = menu->popUI.front();
        menu->popUI.pop_front();
        OpenPopup(next, {});
    };
    const eUIType firstPop = popUI.front();
    popUI.pop_front();
    if (!OpenPopup(firstPop, openSecond)) {
        openSecond();
    }
}

// ---- Buttons ------------------------------------------------------------------------------------

bool MainUI::OpenOrComingSoon(eUIType type) {
    if (UIManager::instance()->Show(type) != nullptr) {
        return true;
    }
    UIManager::ShowMessage(kComingSoon);
    return false;
}

void MainUI::OpenSetting() {
    OpenOrComingSoon(eUIType::SettingUI);
}

void MainUI::ShowOfflineUI() {
    OpenOrComingSoon(eUIType::OfflineUI);
}

void MainUI::StarBoxClicked() {
    OpenOrComingSoon(eUIType::StarsUI);
}

void MainUI::StarGame() {
    PlayerData::battleType = BattleType::normal;
    SceneManager::LoadScene(std::string(SceneNames::battle));
}

void MainUI::ShowSignIn() {
    if (PlayerData::Stage() < kSignInStage) {
        UIManager::ShowMessage(kSignInLocked);
        return;
    }
    // The first visit is remembered only once the window really opened, so the week guide's finger
    // does not count a "敬请期待" as a visit.
    if (OpenOrComingSoon(eUIType::SingInUI) && PlayerData::GetInt(ePlayerKey::weekguide1) == 0) {
        PlayerData::SetInt(ePlayerKey::weekguide1, 1);
        RefreshWeekGuide();
    }
}

void MainUI::TaskButtonClicked() {
    if (PlayerData::Stage() < kTaskStage) {
        UIManager::ShowMessage(kTaskLocked);
        return;
    }
    if (OpenOrComingSoon(eUIType::TaskUI) && PlayerData::GetInt(ePlayerKey::weekguide2) == 0) {
        PlayerData::SetInt(ePlayerKey::weekguide2, 1);
        RefreshWeekGuide();
    }
}

void MainUI::ShopButtonClicked() {
    if (PlayerData::Stage() < kShopStage) {
        UIManager::ShowMessage(kShopLocked);
        return;
    }
    OpenOrComingSoon(eUIType::ShopUI);
}

void MainUI::ToyRoomButtonClicked() {
    if (PlayerData::Stage() < kToyRoomStage) {
        UIManager::ShowMessage(kToyRoomLocked);
        return;
    }
    LoadToyRoom();
}

void MainUI::EndlessClicked() {
    if (PlayerData::Stage() < GlobalData::openEndlessStage) {
        UIManager::ShowMessage(EndlessLockedMessage());
        return;
    }
    OpenOrComingSoon(eUIType::BattleEndlessStartUI);
}

void MainUI::RankClicked() {
    if (PlayerData::Stage() < GlobalData::openEndlessStage) {
        UIManager::ShowMessage(EndlessLockedMessage());
        return;
    }
    OpenOrComingSoon(eUIType::RankUI);
}

void MainUI::ShortCutClicked() {
    if (shortCutAsked_ || PlayerData::hasShortCut()) {
        return;  // One request: a second tap while the platform asks the player would pay twice.
    }
    shortCutAsked_ = true;
    const eng::ObjRef<MainUI> self(this);
    SDKManager::instance().CreateShortCut([self](bool) {
        if (MainUI* ui = self.Get()) {
            ui->OnShortCutAnswered();
        }
    });
}

void MainUI::OnShortCutAnswered() {
    // Paid whatever the answer: the player asked, and the platform cannot always tell.
    const eng::ObjRef<MainUI> self(this);
    auto onClosed = [self](bool) {
        PayShortCut();
        if (MainUI* ui = self.Get()) {
            SetActive(ui->ShortCutButton, false);
        }
    };
    UIManager* manager = UIManager::instance();
    manager->ShowRewardUI(RewardElemet{kShortCutItem, kShortCutCount}, onClosed, false);
    if (manager->GetShowInstance(eUIType::RewardUI) == nullptr) {
        onClosed(false);  // No reward window to show it in: the reward is not lost for that.
    }
}

}  // namespace game
