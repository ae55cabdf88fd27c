// ShareRecordUI: the reward from the stage table, the platform's share and the one payment.
#include "game/platform/ShareRecordUI.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"

namespace game {

// Pays the stage's gold for one successful share. Awake finds the parts and wires the two buttons,
// Show fixes the amount, OnShare asks the adapter, and the success callback leads to OnShared,
// which pays and closes. The flag paid_ links the last two: OnShared sets it and OnShare refuses
// once it is set. Button handlers and the success callback hold an ObjRef instead of this, so an
// answer that outlives the window finds null and does nothing.
void ShareRecordUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    close = FindPart<eng::Button>(root, "close");
    share = FindPart<eng::Button>(root, "share");
    gold = FindPart<eng::Text>(root, "gold");
    const eng::ObjRef<ShareRecordUI> self(this);
    if (eng::Button* b = close.Get()) {
        b->onClick.AddListener([self] {
            if (ShareRecordUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    if (eng::Button* b = share.Get()) {
        b->onClick.AddListener([self] {
            if (ShareRecordUI* ui = self.Get()) {
                ui->OnShare();
            }
        });
    }
    InjectCoin();
}

void ShareRecordUI::Show() {
    UIBase::Show();
    const auto& stages = Configs::stage();
    const auto row = stages.find(PlayerData::GetRealStage());
    // A stage without a row offers 0, and a row with 2500 gold offers 1000. OnShared pays this
    // stored value, so the player gets the amount shown even if the stage changes meanwhile.
    _gold = std::min(row != stages.end() ? row->second.gold : 0, kMaxGold);
    if (eng::Text* t = gold.Get()) {
        t->text = "+" + std::to_string(_gold);
    }
}

void ShareRecordUI::OnShare() {
    // A platform may report success a moment later; taps during the close must not pay again.
    if (paid_ || isClosing()) {
        return;
    }
    const eng::ObjRef<ShareRecordUI> self(this);
    SDKManager::instance().ShareRecord(
        [self] {
            eng::Log::Info("分享成功");
            if (ShareRecordUI* ui = self.Get()) {
                ui->OnShared();
            }
        },
        [](const std::string& message) { eng::Log::Info("分享失败" + message); },
        [] { eng::Log::Info("取消分享"); });
}

void ShareRecordUI::OnShared() {
    // OnShare blocks only after a payment, so two taps before the first answer can bring two
    // successes; the second stops here.
    if (paid_) {
        return;
    }
    paid_ = true;
    PlayerData::AddCoin(_gold);
    eng::Button* b = share.Get();
    eng::Transform* target = coinTrans.Get();
    // The flight is decoration: the coins are already added, so a missing part only skips it.
    if (b != nullptr && target != nullptr) {
        auto* from = b->GetGameObject()->GetComponent<eng::RectTransform>();
        auto* to = target->GetGameObject()->GetComponent<eng::RectTransform>();
        if (from != nullptr && to != nullptr) {
            Utils::FlyGold(from->ScreenCenter(), to->ScreenCenter());
        }
    }
    Close();
}

}  // namespace game
