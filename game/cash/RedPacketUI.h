// The two red packets of a level: NormalRedPacketUI after a win (it always ends at the level
// summary, whatever the player does) and BattleRedPacketUI when a red-packet toy merges (it holds
// the battle while open). Both show the closed packet first; a press on "open" asks the server for
// the money and shows the gain on the opened packet. RedPacketUIBase holds what both share: the
// buttons, the picture, the amount label and the balance before opening. Laid out on
// "ui/NormalRedPacketUI" and "ui/BattleRedPacketUI". Game thread only.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
}

namespace game {

class FlowMoneyHelper;

class RedPacketUIBase : public UIBase {
public:
    eng::ObjRef<eng::Button> CloseButton, OpenButton;  // Children "CloseButton", "OpenButton".
    eng::ObjRef<FlowMoneyHelper> flowMoney;            // Child "money": the amount label.
    eng::ObjRef<eng::GameObject> wxGo;                 // Child "wxGo": the closed packet.
    float money1 = 0;                                  // The balance before opening.

    virtual void OnOpen() = 0;

protected:
    void Awake() override;
    void SetOpenEnabled(bool enabled);
    // The opened packet: the picture hidden, the gain since money1 on the label, the open button
    // kept disabled and still. Returns the gain.
    float ShowOpened();
};

class NormalRedPacketUI final : public RedPacketUIBase {
public:
    bool hasFetched = false;

    void OnOpen() override;
    // The close button: gives the packet up (when none was fetched) and ends at the summary.
    void Close() override;

private:
    void GiveUp();
    bool requesting_ = false;
};

class BattleRedPacketUI final : public RedPacketUIBase {
public:
    void OnOpen() override;
    void Close() override;

protected:
    void Awake() override;
};

// Opens the level summary (the way every end-of-level packet ends).
void OpenLevelSummary();
// The give-up packet (TongGuanChaPing): granted, "恭喜获得<gain>元" and GainMoneyUI, then the
// summary; refused or failed, the summary at once.
void GrantGiveUpPacket();

}  // namespace game
