// SettingUI: the settings window: the player's name (a new random one for 1000 gold, rolled for
// 30 frames), the server id with its copy button, the sound and haptic toggles
// (ButtonSwitchPresenter) and the version. The tester's stage field (stageDebug) shows, and is
// written back as the stage on close, only with the stageDebug setting on: an ordinary close
// never touches the player's progress. Laid out on "ui/SettingUI". Game thread only.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class InputField;
class Text;
}  // namespace eng

namespace game {

class SettingUI final : public UIBase {
public:
    static constexpr int kNameChangeGold = 1000;
    static constexpr int kRollFrames = 30;
    static constexpr const char* kNoGold = "金币不足";
    static constexpr const char* kCopied = "ID复制成功";

    eng::ObjRef<eng::Text> nameText;
    eng::ObjRef<eng::Button> nameChangeBtn;
    eng::ObjRef<eng::Button> CloseButton;
    eng::ObjRef<eng::Button> DeviceID;
    eng::ObjRef<eng::Button> PrivatePolicy;
    eng::ObjRef<eng::Button> UserPolicy;
    eng::ObjRef<eng::Button> Copy;
    eng::ObjRef<eng::Text> version;
    eng::ObjRef<eng::InputField> stageDebug;
    eng::ObjRef<eng::Text> info;
    bool playing = false;

    static constexpr size_t kShownIdChars = 8;

    // The head of the player's server id that info shows and Copy copies; empty without a record.
    static std::string ShownId();
    // Whether the tester's stage field is in use (the stageDebug setting).
    static bool StageDebugOn();

    void Show() override;
    void Close() override;
    void OnNameChange();
    void OnCopy();

protected:
    void Awake() override;

private:
    eng::Routine RollName();
    bool written_ = false;
};

}  // namespace game
