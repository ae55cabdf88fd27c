// MiracleUpgradeUI: one miracle's level, its effect now and at the next level, and the price of
// that level; the upgrade button (inside the unlocked content, so a locked miracle cannot be
// bought) pays in coins and stores the next level, with a beam and a punch on the corner's new
// decoration. Closing goes back to the list and flies the camera home. Laid out on
// "ui/MiracleUpgradeUI". Game thread only.
#pragma once

#include <vector>

#include "engine/core/ObjRef.h"
#include "game/gamedata/Configs.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class MiracleUpgradeUI final : public UIBase {
public:
    static constexpr const char* kNoCoins = "金币不足";
    static constexpr const char* kEndlessTip = "无尽模式效果减半";
    static constexpr const char* kBeam = "BeamUpCloudYellow";
    static constexpr int kLastBeamLevel = 11;  // Upgrades from above this level have no beam.
    static constexpr float kCameraTurnSec = 0.5f;
    static constexpr float kBeamSec = 1.5f;  // How long the beam stands.

    eng::ObjRef<eng::Button> closeButton;
    eng::ObjRef<eng::Button> UpgradeButton;
    eng::ObjRef<eng::Button> tipsButton;
    eng::ObjRef<eng::Text> title;  // The miracle's name.
    eng::ObjRef<eng::Text> gold;
    eng::ObjRef<eng::Text> level;
    eng::ObjRef<eng::Text> lockdesc;
    eng::ObjRef<eng::Text> curDesc;
    eng::ObjRef<eng::Text> nextDesc;
    eng::ObjRef<eng::Transform> maxLevel;
    eng::ObjRef<eng::Transform> lockgo;
    eng::ObjRef<eng::Transform> unlockgo;
    Configs::miracleItem curCfg;
    Configs::miracleItem nextCfg;
    int id = 0;
    std::vector<Configs::miracleItem> datas;

    void SetData(int id, std::vector<Configs::miracleItem> datas);
    void Close() override;
    void OnUpgrade();
    void OnTips();

protected:
    void Awake() override;

private:
    void ComputeRows();
    void Draw();
};

}  // namespace game
