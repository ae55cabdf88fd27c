// RankUI: the trophy ranking of the current period: one row per ranked player (the cached list
// when it holds more than ten, else the server's top 100), the player's own row below, the
// countdown to the reset (the list is reloaded when it runs out) and a toggle between trophies
// and the rank rewards. Rows are built from "ui/RankItem", one per frame. Laid out on "ui/RankUI".
// Game thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/gamedata/RanksData.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
class Texture;
}  // namespace eng

namespace game {

class RankUI final : public UIBase {
public:
    static constexpr int kLimit = 100;
    static constexpr size_t kCachedRows = 10;  // A cached list is used only when longer.
    static constexpr const char* kCountdown = "{0}天{1}时{2}分后 重置并发放排名奖励";

    eng::ObjRef<eng::Button> closeBtn, changeBtn;
    eng::ObjRef<eng::Transform> myItem;
    eng::ObjRef<eng::Transform> listRoot;
    eng::ObjRef<eng::Text> time;
    std::vector<std::shared_ptr<const eng::Texture>> rankImgs;
    eng::ObjRef<eng::Text> changeText;
    float flushSecond = 0;
    bool showScore = true;
    std::vector<eng::ObjRef<eng::Transform>> rows;  // The rows built from the list.
    static inline double rankDataTime = 0;          // Wall-clock seconds when the last list came.

    void Load();
    // A list from the server: cached, reported (`rank`), timed, drawn. Unreadable: as a failure.
    void OnRanks(const std::string& reply);
    void ChangeShow();
    // The countdown's text for s whole seconds.
    static std::string CountdownText(int s);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    eng::Routine Use(RanksData ranks);
    void ClearRows();
};

}  // namespace game
