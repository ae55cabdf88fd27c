// OfflineUI: the offline-earnings window. It shows OfflineManager's running account every second,
// collects it (at most once an hour: the collection time restarts the account) and pays the video
// bonus of four hours' worth while videos are left (offlineAdsTime, never refilled). Laid out on
// "ui/OfflineUI". Game thread only.
#pragma once

#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class OfflineUI final : public UIBase {
public:
    eng::ObjRef<eng::Text> totalTime;
    eng::ObjRef<eng::Text> normalGainGold;
    eng::ObjRef<eng::Text> remaindTime;
    eng::ObjRef<eng::Text> AdsGainText;
    eng::ObjRef<eng::Text> AdsRemaindTimes;
    eng::ObjRef<eng::Button> normalFetch;
    eng::ObjRef<eng::Button> AdsButton;
    eng::ObjRef<eng::Button> CloseButton;

    void Show() override;
    void FillVideoPart();
    void RenderRunningPart();
    void OnNormalFetch();
    void OnAdsButton();

protected:
    void Awake() override;

private:
    eng::Routine Refresh();
};

}  // namespace game
