// MiracleUI and MiracleItem: the labels over the room's corners.
#include "game/features/MiracleUI.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/features/MiracleUpgradeUI.h"
#include "game/features/ToyRoomAdapter.h"
#include "game/features/eMiracleType.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {

// An unknown level falls back to the first row and an empty table to a default row, so the caller
// always has something to draw. The row is a copy and does not depend on `rows` afterwards.
Configs::miracleItem MiracleRow(const std::vector<Configs::miracleItem>& rows, int level) {
    for (const Configs::miracleItem& row : rows) {
        if (row.level == level) {
            return row;
        }
    }
    return rows.empty() ? Configs::miracleItem{} : rows.front();
}

// A miracle with no stored level, or level 0, is shown as level 1.
int ShownMiracleLevel(int type) {
    return std::max(PlayerData::GetMiracleLevel(type).value_or(0), 1);
}

// ---- MiracleItem ---------------------------------------------------------------------------------

void MiracleItem::Awake() {
    eng::Transform* t = GetTransform();
    // A part that is not found leaves an empty reference, which Draw and LateUpdate skip.
    const auto find = [t](const char* name) { return mFindChildRecursive(t, name); };
    const auto text = [&](const char* name) {
        eng::Transform* c = find(name);
        return eng::ObjRef<eng::Text>(c == nullptr ? nullptr : c->GetGameObject()->GetComponent<eng::Text>());
    };
    miracleName = text("miracleName");
    level = text("level");
    lockText = text("lockText");
    if (eng::Transform* c = find("lockImg")) {
        lockImg = eng::ObjRef<eng::Image>(c->GetGameObject()->GetComponent<eng::Image>());
    }
    itemButton = eng::ObjRef<eng::Button>(GetGameObject()->GetComponent<eng::Button>());
    rect = eng::ObjRef<eng::RectTransform>(GetGameObject()->GetComponent<eng::RectTransform>());
    root = eng::ObjRef<eng::Transform>(find("root"));
    finger = eng::ObjRef<eng::Transform>(find("finger"));
    if (eng::Button* b = itemButton.Get()) {
        const eng::ObjRef<MiracleItem> self(this);
        b->onClick.AddListener([self] {
            if (MiracleItem* item = self.Get()) {
                item->OnClick();
            }
        });
    }
    // The pointer shows on the first visit only (the first label made sets the key).
    if (eng::Transform* f = finger.Get()) {
        f->GetGameObject()->SetActive(PlayerData::GetInt(ePlayerKey::toyguide) == 0);
    }
    // Has to follow the test above: the first label still reads 0 and shows its pointer, and the
    // later ones read 1 and hide theirs. Setting the key first would hide them all.
    PlayerData::SetInt(ePlayerKey::toyguide, 1);
}

// `part` may be null, in which case the label is still drawn but LateUpdate does not place it.
void MiracleItem::SetData(int type, std::vector<Configs::miracleItem> rows, ToyRoomPartsAdapter* part) {
    id = type;
    datas = std::move(rows);
    partsAdapter = eng::ObjRef<ToyRoomPartsAdapter>(part);
    Draw();
}

void MiracleItem::Draw() {
    curCfg = MiracleRow(datas, ShownMiracleLevel(id));
    // The lock follows the stage of the shown level's row, while the lock text names the stage of
    // the first row. At stage 5 a row that asks for 8 is locked.
    unlock = PlayerData::Stage() >= curCfg.stage;
    const int firstStage = datas.empty() ? 0 : datas.front().stage;
    if (eng::Text* t = miracleName.Get()) {
        t->text = std::string(MiracleTextsOf(id).name);
    }
    if (eng::Text* t = level.Get()) {
        t->text = fmt::format(fmt::runtime(kLevelFormat), curCfg.level);
    }
    if (eng::Text* t = lockText.Get()) {
        t->text = fmt::format(fmt::runtime(kLockFormat), firstStage);
    }
    if (eng::Image* i = lockImg.Get()) {
        i->GetGameObject()->SetActive(!unlock);
    }
    if (eng::Transform* r = root.Get()) {
        r->GetGameObject()->SetActive(unlock);
    }
    if (ToyRoomPartsAdapter* part = partsAdapter.Get()) {
        if (part->unlock) {
            // Despite its name, this object is visible while the miracle is locked.
            part->unlock->GetGameObject()->SetActive(!unlock);
        }
        if (eng::Text* t = part->unlockText.Get()) {
            t->text = fmt::format(fmt::runtime(kLockFormat), firstStage);
        }
    }
}

// Places the label over its corner of the room anew each time, so it follows the camera. If the
// part, its focus point, the camera or the canvas is missing, the label stays where it was.
void MiracleItem::LateUpdate() {
    ToyRoomPartsAdapter* part = partsAdapter.Get();
    eng::RectTransform* r = rect.Get();
    eng::Camera* cam = eng::Camera::Main();
    if (part == nullptr || r == nullptr || cam == nullptr || !part->focusPoint) {
        return;
    }
    eng::Canvas* canvas = r->RootCanvas();
    if (canvas == nullptr) {
        return;
    }
    const eng::Vec3 screen = cam->WorldToScreenPoint(part->focusPoint->Position());
    eng::Vec2 at = canvas->ScreenToCanvas({screen.x, screen.y});
    const float half = r->Size().x / 2;
    // Keeps the label inside the canvas sideways: 200 wide on a canvas of 720, its x stays within
    // 100 to 620. The inner max matters on a canvas narrower than the label, because std::clamp
    // needs an upper bound no smaller than the lower one. The height is not limited.
    at.x = std::clamp(at.x, half, std::max(half, canvas->Size().x - half));
    // The labels hang from the window's bottom-left corner, so canvas units place them.
    r->anchorMin = {0, 0};
    r->anchorMax = {0, 0};
    r->anchoredPosition = at;
}

void MiracleItem::OnClick() {
    ToyRoomAdapter* room = ToyRoomAdapter::instance();
    ToyRoomPartsAdapter* part = partsAdapter.Get();
    // Without a room or a part the camera stays put, and the windows still change over.
    if (room != nullptr && part != nullptr) {
        room->SetCameraRoot(part->cameraParent.Get());
    }
    UIManager* ui = UIManager::instance();
    ui->Close(eUIType::MiracleUI);
    if (auto* upgrade = ui->Show<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI)) {
        // `id` and `datas` are read after the window holding this item was closed, so closing must
        // not destroy the item within this call.
        upgrade->SetData(id, datas);
    }
}

// ---- MiracleUI -----------------------------------------------------------------------------------

void MiracleUI::Awake() {
    UIBase::Awake();
    // Prefers the table the room already holds and builds one only when there is no room.
    if (ToyRoomAdapter* room = ToyRoomAdapter::instance()) {
        dic = room->dic;
    } else {
        dic = ToyRoomAdapter::BuildDic();
    }
    InjectCoin();
    closeButton = FindPart<eng::Button>(GetTransform(), "closeButton");
    if (eng::Button* b = closeButton.Get()) {
        const eng::ObjRef<MiracleUI> self(this);
        b->onClick.AddListener([self] {
            if (MiracleUI* ui = self.Get()) {
                ui->OnCloseButton();
            }
        });
    }
}

void MiracleUI::Show() {
    UIBase::Show();
    // Cleared so that showing the window again does not list the labels twice.
    items.clear();
    ToyRoomAdapter* room = ToyRoomAdapter::instance();
    std::vector<MiracleItem*> found = GetGameObject()->GetComponentsInChildren<MiracleItem>(true);
    size_t i = 0;
    // Entry, label and room part are matched purely by position: the third type of `dic` goes to
    // the third label found and to `roomParts[2]`. Reordering the labels in the layout or the
    // parts in the room therefore changes which miracle they show.
    for (const auto& [type, rows] : dic) {
        // Types beyond the number of labels are not shown; labels beyond the number of types get
        // no data.
        if (i >= found.size()) {
            break;
        }
        ToyRoomPartsAdapter* part = nullptr;
        // A room with fewer parts than types leaves the later labels with a null part.
        if (room != nullptr && i < room->roomParts.size()) {
            part = room->roomParts[i].Get();
        }
        found[i]->SetData(type, rows, part);
        items.emplace_back(found[i]);
        ++i;
    }
}

void MiracleUI::OnCloseButton() {
    Close();
    // The name is turned into a string for the call; the window is closed before the main scene is
    // asked for.
    SceneManager::LoadScene(std::string(SceneNames::main));
}

}  // namespace game
