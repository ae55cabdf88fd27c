// MiracleUpgradeUI: drawing one miracle's rows and buying its next level.
#include "game/features/MiracleUpgradeUI.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Tween.h"
#include "engine/render/Camera.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/features/MiracleUI.h"
#include "game/features/ToyRoomAdapter.h"
#include "game/features/eMiracleType.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "game/shell/UIMapping.h"

namespace game {
namespace {

// A ref that is empty, because the layout lacks the part, is skipped, so Draw can call this
// without checking each part first.
void SetShown(const eng::ObjRef<eng::Transform>& t, bool shown) {
    if (eng::Transform* x = t.Get()) {
        x->GetGameObject()->SetActive(shown);
    }
}

// The row object that holds the label. Draw switches the whole row, so whatever else sits beside
// the text goes with it; a missing label gives null.
eng::Transform* ParentOf(const eng::ObjRef<eng::Text>& t) {
    return t ? t->GetTransform()->Parent() : nullptr;
}

// The Euler angles that turn a camera at `from` to look at `to` (y up).
eng::Vec3 LookEuler(eng::Vec3 from, eng::Vec3 to) {
    // Pitch comes from the height difference over the horizontal distance, negated because a
    // negative x angle looks up here; yaw comes from x over z. From (0,0,0) to (0,1,1), flat is 1
    // and atan2(1,1) is 45 degrees, so the result is (-45, 0, 0). Roll stays 0, which keeps the
    // horizon level.
    const eng::Vec3 d = to - from;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    constexpr float kDeg = 180.0f / 3.14159265f;
    return {-std::atan2(d.y, flat) * kDeg, std::atan2(d.x, d.z) * kDeg, 0};
}

}  // namespace

void MiracleUpgradeUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    closeButton = FindPart<eng::Button>(root, "closeButton");
    UpgradeButton = FindPart<eng::Button>(root, "UpgradeButton");
    tipsButton = FindPart<eng::Button>(root, "tipsButton");
    title = FindPart<eng::Text>(root, "title");
    gold = FindPart<eng::Text>(root, "gold");
    level = FindPart<eng::Text>(root, "level");
    lockdesc = FindPart<eng::Text>(root, "lockdesc");
    curDesc = FindPart<eng::Text>(root, "curDesc");
    nextDesc = FindPart<eng::Text>(root, "nextDesc");
    maxLevel = eng::ObjRef<eng::Transform>(mFindChildRecursive(root, "maxLevel"));
    lockgo = eng::ObjRef<eng::Transform>(mFindChildRecursive(root, "lockgo"));
    unlockgo = eng::ObjRef<eng::Transform>(mFindChildRecursive(root, "unlockgo"));
    const eng::ObjRef<MiracleUpgradeUI> self(this);
    // The listener keeps an ObjRef and resolves it on each click, so a click that arrives once the
    // window is gone does nothing instead of calling through a stale pointer.
    const auto bind = [&self](const eng::ObjRef<eng::Button>& button, void (MiracleUpgradeUI::*fn)()) {
        if (eng::Button* b = button.Get()) {
            b->onClick.AddListener([self, fn] {
                if (MiracleUpgradeUI* ui = self.Get()) {
                    (ui->*fn)();
                }
            });
        }
    };
    bind(closeButton, &MiracleUpgradeUI::Close);
    bind(tipsButton, &MiracleUpgradeUI::OnTips);
    bind(UpgradeButton, &MiracleUpgradeUI::OnUpgrade);
    InjectCoin();
}

// Whoever opens the window must call this, since Awake only finds the parts. The rows are chosen
// before Draw, which reads curCfg and nextCfg and never looks them up itself.
void MiracleUpgradeUI::SetData(int type, std::vector<Configs::miracleItem> rows) {
    id = type;
    datas = std::move(rows);
    ComputeRows();
    Draw();
    if (eng::Button* b = tipsButton.Get()) {
        // The tip says that endless mode halves the effect, and it is offered for the Time miracle
        // alone.
        b->GetGameObject()->SetActive(id == static_cast<int>(eMiracleType::Time));
    }
    if (ToyRoomAdapter* room = ToyRoomAdapter::instance()) {
        room->ShowUnlockGo(false);
    }
}

void MiracleUpgradeUI::ComputeRows() {
    const int current = ShownMiracleLevel(id);
    curCfg = MiracleRow(datas, current);
    // The highest level caps the next one, because MiracleRow falls back to the first row for a
    // level it cannot find. With rows 1 to 10 and level 10, min(11, 10) gives 10, so nextCfg
    // equals curCfg; uncapped, the window would show the first row as the next level.
    int highest = 0;
    for (const Configs::miracleItem& row : datas) {
        highest = std::max(highest, row.level);
    }
    nextCfg = MiracleRow(datas, std::min(current + 1, highest));
}

void MiracleUpgradeUI::Draw() {
    // The lock is judged by the stage of the current row, while the lock text below names the
    // stage of the first row.
    const bool locked = PlayerData::Stage() < curCfg.stage;
    SetShown(unlockgo, !locked);
    SetShown(lockgo, locked);
    const MiracleTexts texts = MiracleTextsOf(id);
    if (eng::Text* t = title.Get()) {
        t->text = std::string(texts.name);
    }
    if (eng::Text* t = lockdesc.Get()) {
        t->text =
            fmt::format(fmt::runtime(MiracleItem::kLockFormat), datas.empty() ? 0 : datas.front().stage);
    }
    // A price of 0 in the current row marks the last level: the max-level mark replaces the price
    // row, the upgrade button and the next-level row.
    const int price = curCfg.gold;
    SetShown(maxLevel, price == 0);
    if (eng::Transform* row = ParentOf(gold)) {
        row->GetGameObject()->SetActive(price != 0);
    }
    if (eng::Button* b = UpgradeButton.Get()) {
        b->GetGameObject()->SetActive(price != 0);
    }
    if (eng::Transform* row = ParentOf(nextDesc)) {
        row->GetGameObject()->SetActive(price != 0);
    }
    // A locked miracle shows lockgo only, so the texts inside unlockgo are left as they were.
    if (locked) {
        return;
    }
    if (eng::Text* t = curDesc.Get()) {
        t->text = MiracleText(texts.descNormal, curCfg.variable);
    }
    if (eng::Text* t = gold.Get()) {
        t->text = fmt::format("+{0}", price);
    }
    if (eng::Text* t = level.Get()) {
        t->text = fmt::format("{0}", curCfg.level);
    }
    if (price != 0) {
        if (eng::Text* t = nextDesc.Get()) {
            t->text = MiracleText(texts.desc, nextCfg.variable);
        }
    } else if (eng::Transform* row = ParentOf(curDesc)) {
        if (auto* r = row->GetGameObject()->GetComponent<eng::RectTransform>()) {
            r->anchoredPosition.y = 0;  // Alone on the last level: in the middle.
        }
    }
}

void MiracleUpgradeUI::OnUpgrade() {
    if (PlayerData::Coin() < curCfg.gold) {
        UIManager::ShowMessage(kNoCoins);
        return;
    }
    // The level tested is the one before the purchase: going from 11 to 12 still gets the beam and
    // the camera turn, going from 12 to 13 does not.
    if (curCfg.level <= kLastBeamLevel) {
        ToyRoomAdapter* room = ToyRoomAdapter::instance();
        // The decoration belongs to the level being bought, so it is looked up while nextCfg still
        // describes that level; ComputeRows below moves it on.
        eng::Transform* go = room == nullptr ? nullptr : room->GetUpgradeGo(id, nextCfg.level);
        if (go != nullptr) {
            if (auto beam = eng::Instantiate(*TemplateMapping::GetTemplate(kBeam))) {
                (*beam)->GetTransform()->SetPosition(go->Position());
                eng::Object::Destroy(*beam, kBeamSec);
            }
            // The turn ends half a second later, so the callback holds a ref and not the raw
            // pointer, in case the decoration is destroyed meanwhile.
            const eng::ObjRef<eng::Transform> target(go);
            if (eng::Camera* cam = eng::Camera::Main()) {
                eng::Transform* ct = cam->GetTransform();
                eng::Tweens::Rotate(ct, LookEuler(ct->Position(), go->Position()), kCameraTurnSec)
                    .SetTarget(ct->GetGameObject())
                    .OnComplete([target] { ToyRoomAdapter::SetObjectActive(target.Get(), true); });
            } else {
                // With no main camera there is no turn to wait for, so the decoration appears at
                // once.
                ToyRoomAdapter::SetObjectActive(go, true);
            }
        }
    }
    // The price must be taken before ComputeRows, which replaces curCfg with the row just bought.
    PlayerData::AddCoin(-curCfg.gold);
    eng::Result<MiracleLevels> levels = PlayerData::MiracleData();
    MiracleLevels stored = levels ? *levels : MiracleLevels{};
    // The levels are stored as one map, so it is read, changed for this miracle and written back
    // whole, which keeps the levels of the others.
    stored[id] = nextCfg.level;
    PlayerData::SetMiracleData(stored);
    ComputeRows();
    Draw();
}

void MiracleUpgradeUI::OnTips() {
    UIManager::ShowMessage(kEndlessTip);
}

// The window closes first, then the list comes back and the camera is sent home; outside the toy
// room there is no adapter and the camera is left alone.
void MiracleUpgradeUI::Close() {
    UIBase::Close();
    UIManager::instance()->Show(eUIType::MiracleUI);
    if (ToyRoomAdapter* room = ToyRoomAdapter::instance()) {
        room->ResetCamera();
    }
}

}  // namespace game
