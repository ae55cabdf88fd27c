// SettleRewardUI: the gold multiplier after a level. Its slot machine (TigerMachine) draws x2, x5
// or x10 at once into PlayerData::goldScale; when the reels stop (or 5 s later) the reward shows:
// the multiplier's badge, the gold, and a rain of 75 / 150 / 300 coins (BirthGold) filmed by the
// camera "birthgold/Camera" into a 1024 x 1024 texture on the raw image "gold". A watched
// battleEnd video adds gold x (multiplier - 1) to the battle's extra gold; either way the level
// summary follows. No flow opens it yet. It sets the pause flag and leaves it set: the summary
// clears it. Laid out on "ui/SettleRewardUI". Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/gamedata/BattleType.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Camera;
class RawImage;
class Text;
struct RenderTexture;
}  // namespace eng

namespace game {

class BirthGold;
class TigerMachine;

class SettleRewardUI final : public UIBase {
public:
    static constexpr int kTextureSize = 1024;

    eng::ObjRef<eng::GameObject> slotMachineUI, nextUI, goldBg;
    eng::ObjRef<eng::GameObject> paytable;  // What the reels pay; hidden once the reward covers it.
    std::vector<eng::ObjRef<eng::GameObject>> multiplys;  // x2, x5, x10 by index mod 3.
    eng::ObjRef<eng::Text> goldAddText, goldAddText2, starAddText;
    eng::ObjRef<TigerMachine> tigerMachine;
    eng::ObjRef<eng::Button> getButton, returnButton;
    GoldScale goldScale = GoldScale::x2;
    float nextTime = 5;
    eng::ObjRef<eng::Camera> camera;
    std::shared_ptr<eng::RenderTexture> rt;  // Made by the reveal, released with the window.
    eng::ObjRef<eng::RawImage> dstRt;

    // The coins of the rain for a multiplier: 75, 150, 300.
    static int CoinCount(GoldScale scale);
    static GoldScale BadgeScale(size_t index);  // x2, x5, x10, x2, ...
    void OnGet();     // The battleEnd video; watched, the extra gold, then as OnReturn.
    void OnReturn();  // The level summary.
    bool Revealed() const { return revealed_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    eng::Routine Reveal();
    bool revealed_ = false;
};

}  // namespace game
