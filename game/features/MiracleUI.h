// MiracleUI: the toy room's list of the four miracles, each a label (MiracleItem) floating over its
// corner of the room; a label's button flies the camera to the corner and opens MiracleUpgradeUI.
// The close button leaves for the main menu. Laid out on "ui/MiracleUI". Game thread only.
#pragma once

#include <map>
#include <vector>

#include "engine/core/ObjRef.h"
#include "game/gamedata/Configs.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace eng

namespace game {

class ToyRoomPartsAdapter;

class MiracleItem final : public eng::Component {
public:
    static constexpr const char* kLevelFormat = "等级：{0}";
    static constexpr const char* kLockFormat = "第{0}关开启";

    int id = 0;
    std::vector<Configs::miracleItem> datas;
    eng::ObjRef<eng::Text> miracleName;
    eng::ObjRef<eng::Text> level;
    eng::ObjRef<eng::Image> lockImg;
    eng::ObjRef<eng::Text> lockText;  // In lockImg: "第{0}关开启".
    eng::ObjRef<eng::Button> itemButton;
    Configs::miracleItem curCfg;
    eng::ObjRef<eng::RectTransform> rect;
    eng::ObjRef<eng::Transform> root;
    eng::ObjRef<eng::Transform> finger;
    eng::ObjRef<ToyRoomPartsAdapter> partsAdapter;
    bool unlock = false;

    void SetData(int type, std::vector<Configs::miracleItem> rows, ToyRoomPartsAdapter* part);
    void Draw();
    void OnClick();

protected:
    void Awake() override;
    void LateUpdate() override;
};

class MiracleUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> closeButton;
    std::map<int, std::vector<Configs::miracleItem>> dic;
    std::vector<eng::ObjRef<MiracleItem>> items;

    void Show() override;
    void OnCloseButton();

protected:
    void Awake() override;
};

// The row of `rows` with that level, else the first row (a default row when there is none).
Configs::miracleItem MiracleRow(const std::vector<Configs::miracleItem>& rows, int level);
// The level the windows show: the effective level, with 0 shown as 1.
int ShownMiracleLevel(int type);

}  // namespace game
