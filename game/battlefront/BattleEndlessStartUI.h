// BattleEndlessStartUI: the entry to endless mode from the main menu: the top three of the
// trophy ranking, the player's own rank, and the start the server allows (free while more than
// one start is left, by rewarded video for the last, none at 0). It asks the server for the
// ranking unless one is cached, and closes with "网络连接错误" when it cannot get one.
// Laid out on "ui/BattleEndlessStartUI". Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/ObjRef.h"
#include "game/gamedata/RanksData.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
class Texture;
}  // namespace eng

namespace game {

class BattleEndlessStartUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> closeBtn, startBtn, startWatchBtn;
    std::vector<eng::ObjRef<eng::Transform>> items;  // The three ranking rows.
    eng::ObjRef<eng::Text> myRank, tipMes;
    std::vector<std::shared_ptr<const eng::Texture>> rankImgs;  // The medals of ranks 1 to 3.
    // When the last run was started (real seconds since start-up); the settlement's run time.
    static inline double startTime = 0;

    void Draw(const RanksData& ranks);
    // The ranking's medals of ranks 1 to 3 (a medal that cannot load is null).
    static std::vector<std::shared_ptr<const eng::Texture>> LoadMedals();
    void StartGame();
    void StartByVideo();

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace game
