// GainMoneyUI: the window that shows a cash gain ("0.35Y"). Opened through
// UIManager::ShowGainMoneyUI (a second gain while it is open reuses it); its callback runs once,
// as the window closes (the next window opens over the closing one). Laid out on "ui/GainMoneyUI". Game
// thread only.
#pragma once

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "game/shell/GainMoneyReceiver.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class GainMoneyUI final : public UIBase, public GainMoneyReceiver {
public:
    eng::ObjRef<eng::Text> money;           // Child "money".
    eng::ObjRef<eng::GameObject> changgui;  // Child "changgui": the regular packet's picture.
    eng::ObjRef<eng::Button> CloseButton;   // Child "CloseButton".
    std::function<void()> cb;

    void SetData(float amountYuan, std::function<void()> callback) override;
    void Close() override;

protected:
    void Awake() override;
};

}  // namespace game
