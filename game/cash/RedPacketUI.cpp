/*
 * Runs a packet from the closed picture to the displayed gain. The amount is not read from the
 * server's reply here: each path notes the balance before its request and subtracts it from the
 * balance afterwards, so the note has to come first. After a win, control must reach
 * OpenLevelSummary by one route only, either directly or as the callback given to ShowGainMoneyUI.
 * The battle packet has no such follow-up; it pauses the battle on waking and resumes it on
 * closing. Request callbacks look the window up again through an ObjRef, because it may be gone
 * when the answer arrives.
 */
#include "game/cash/RedPacketUI.h"

#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/FlowMoneyHelper.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Reads 0 while there is no server record, so callers can subtract balances without a null check.
float Balance() {
    const auto& record = PlayerData::serverData();
    return record ? record->redPacketMoney : 0.0f;
}

void CloseMask() {
    if (UIManager* ui = UIManager::existing()) {
        ui->Close(eUIType::LoadingMaskUI);
    }
}

}  // namespace

void OpenLevelSummary() {
    UIManager::instance()->Show(eUIType::SettleNormalUI);
}

void GrantGiveUpPacket() {
    HttpAdapter::instance().AddMoney(
        VideoType::TongGuanChaPing,
        [](const std::string& reply) {
            // Must be read before TakeGrantReply, since the gain is the difference across that
            // call: 1.5 before and 1.8 after shows 0.3.
            const float before = Balance();
            if (!RedPackageManager::TakeGrantReply(reply, false)) {
                CloseMask();
                OpenLevelSummary();
                return;
            }
            const float gain = Balance() - before;
            UIManager::ShowRedPacketMessage("恭喜获得" + MoneyText(gain) + "元");
            UIManager::ShowGainMoneyUI(gain, OpenLevelSummary);
            CloseMask();
        },
        [](const std::string& /*message*/) {
            CloseMask();
            OpenLevelSummary();
        });
}

// ---- both packets ------------------------------------------------------------------------------

void RedPacketUIBase::Awake() {
    UIBase::Awake();
    CloseButton = FindPart<eng::Button>(GetTransform(), "CloseButton");
    OpenButton = FindPart<eng::Button>(GetTransform(), "OpenButton");
    if (eng::Transform* t = mFindChildRecursive(GetTransform(), "money")) {
        flowMoney = t->GetGameObject()->GetComponent<FlowMoneyHelper>();
        if (!flowMoney) {
            flowMoney = t->GetGameObject()->AddComponent<FlowMoneyHelper>();
        }
        t->GetGameObject()->SetActive(false);
    }
    if (eng::Transform* t = mFindChildRecursive(GetTransform(), "wxGo")) {
        wxGo = t->GetGameObject();
        t->GetGameObject()->SetActive(true);
    }
    const eng::ObjRef<RedPacketUIBase> self(this);
    if (eng::Button* b = CloseButton.Get()) {
        b->onClick.AddListener([self] {
            if (RedPacketUIBase* ui = self.Get()) {
                // Close is virtual, so this button runs the derived window's own rules, such as
                // the give-up path after a win.
                ui->Close();
            }
        });
    }
    if (eng::Button* b = OpenButton.Get()) {
        b->onClick.AddListener([self] {
            if (RedPacketUIBase* ui = self.Get()) {
                ui->OnOpen();
            }
        });
    }
    AudioManager::PlayHongBao();
}

void RedPacketUIBase::SetOpenEnabled(bool enabled) {
    if (eng::Button* b = OpenButton.Get()) {
        b->interactable = enabled;
    }
}

float RedPacketUIBase::ShowOpened() {
    // Relies on OnOpen having stored money1 before its request; with money1 at 2.0 and a balance
    // now of 2.5, the gain is 0.5.
    const float gain = Balance() - money1;
    if (eng::GameObject* o = wxGo.Get()) {
        o->SetActive(false);
    }
    if (FlowMoneyHelper* m = flowMoney.Get()) {
        m->GetGameObject()->SetActive(true);
        m->SetContent(MoneyText(gain));
    }
    SetOpenEnabled(false);
    if (eng::Button* b = OpenButton.Get()) {
        mDisableAni(b->GetTransform(), true);
    }
    return gain;
}

// ---- after a win -------------------------------------------------------------------------------

void NormalRedPacketUI::OnOpen() {
    if (hasFetched) {
        UIManager::ShowRedPacketMessage("已领取");
        return;
    }
    // Set before the answer arrives, so a second press only gets the message. The failure callback
    // clears it again, which allows a retry and lets Close count the packet as given up.
    hasFetched = true;
    requesting_ = true;
    SetOpenEnabled(false);
    money1 = Balance();
    const auto& record = PlayerData::serverData();
    // The video is skipped only when a record exists and marks the first packet free; with no
    // record it is required.
    const bool video = !(record && record->firstRedFree);
    const eng::ObjRef<NormalRedPacketUI> self(this);
    RedPackageManager::Instance()->AddMoneyByAds(
        VideoType::TongGuanHB,
        [self] {
            NormalRedPacketUI* ui = self.Get();
            // The window is gone, but the player still has to reach the summary, so it opens here
            // without showing a gain.
            if (ui == nullptr) {
                OpenLevelSummary();
                return;
            }
            ui->requesting_ = false;
            const float gain = ui->ShowOpened();
            UIManager::ShowGainMoneyUI(gain, OpenLevelSummary);
            ui->UIBase::Close();
        },
        [self] {
            if (NormalRedPacketUI* ui = self.Get()) {
                ui->requesting_ = false;
                ui->hasFetched = false;
                ui->SetOpenEnabled(true);
            }
        },
        false, video);
}

void NormalRedPacketUI::Close() {
    // While the packet's request runs its answer decides the way on; a close now would leave
    // the player with two ways (or none) to the summary.
    if (requesting_ || isClosing()) {
        return;
    }
    UIBase::Close();
    // GiveUp touches no member of the window, so it can run after the base close.
    if (!hasFetched) {
        GiveUp();
    }
}

void NormalRedPacketUI::GiveUp() {
    const int a = eng::Random::Range(0, 100);
    const auto& record = PlayerData::serverData();
    if (record && record->firstGiveUpFree) {
        GrantGiveUpPacket();
        return;
    }
    // A roll above the rate skips the ad: with a rate of 30, a roll of 31 goes straight to the
    // summary, while 30 asks for the ad. A missing record also skips it.
    if (!record || record->ChaPingRate < a) {
        OpenLevelSummary();
        return;
    }
    // Captures nothing, so the result can arrive after the window is gone. The packet is granted
    // only if the ad was shown.
    SDKManager::instance().CreateInterstitialAd([](bool shown) {
        if (shown) {
            GrantGiveUpPacket();
        } else {
            OpenLevelSummary();
        }
    });
}

// ---- during a battle ---------------------------------------------------------------------------

void BattleRedPacketUI::Awake() {
    RedPacketUIBase::Awake();
    if (GlobalData::InBattle) {
        GlobalData::isPaused = true;
    }
}

void BattleRedPacketUI::OnOpen() {
    SetOpenEnabled(false);
    money1 = Balance();
    const eng::ObjRef<BattleRedPacketUI> self(this);
    RedPackageManager::Instance()->AddMoneyByAds(
        VideoType::BattleHB,
        [self] {
            // If the player closed the packet during the request, no gain is displayed.
            if (BattleRedPacketUI* ui = self.Get()) {
                UIManager::ShowGainMoneyUI(ui->ShowOpened());
            }
        },
        [self] {
            if (BattleRedPacketUI* ui = self.Get()) {
                ui->SetOpenEnabled(true);
            }
        },
        false, true);
}

void BattleRedPacketUI::Close() {
    UIBase::Close();
    if (GlobalData::InBattle) {
        GlobalData::isPaused = false;
    }
}

}  // namespace game
