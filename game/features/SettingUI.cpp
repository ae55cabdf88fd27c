// SettingUI: the name change, the id copy and the tester's stage field.
#include "game/features/SettingUI.h"

#include <charconv>
#include <string>

#include "engine/app/Device.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

void ShowButton(const eng::ObjRef<eng::Button>& b, bool on) {
    if (eng::Button* button = b.Get()) {
        button->GetGameObject()->SetActive(on);
    }
}

}  // namespace

std::string SettingUI::ShownId() {
    // The whole id is the player's bearer credential: a screenshot of this window or another
    // app reading the clipboard would have the account. Its head identifies the player to
    // support, as the server's logs name players by it.
    const std::string id = PlayerData::serverData() ? PlayerData::serverData()->_id : std::string();
    return id.substr(0, kShownIdChars);
}

bool SettingUI::StageDebugOn() {
    return eng::Settings::GetBool("stageDebug");
}

void SettingUI::Awake() {
    UIBase::Awake();
    eng::Transform* t = GetTransform();
    nameText = FindPart<eng::Text>(t, "nameText");
    nameChangeBtn = FindPart<eng::Button>(t, "nameChangeBtn");
    CloseButton = FindPart<eng::Button>(t, "CloseButton");
    DeviceID = FindPart<eng::Button>(t, "DeviceID");
    PrivatePolicy = FindPart<eng::Button>(t, "PrivatePolicy");
    UserPolicy = FindPart<eng::Button>(t, "UserPolicy");
    Copy = FindPart<eng::Button>(t, "Copy");
    version = FindPart<eng::Text>(t, "version");
    stageDebug = FindPart<eng::InputField>(t, "stageDebug");
    info = FindPart<eng::Text>(t, "info");
    if (eng::InputField* f = stageDebug.Get()) {
        f->GetGameObject()->SetActive(StageDebugOn());
    }
    const eng::ObjRef<SettingUI> self(this);
    const auto bind = [&self](const eng::ObjRef<eng::Button>& b, void (SettingUI::*action)()) {
        if (eng::Button* button = b.Get()) {
            button->onClick.AddListener([self, action] {
                if (SettingUI* ui = self.Get()) {
                    (ui->*action)();
                }
            });
        }
    };
    bind(CloseButton, &SettingUI::Close);
    bind(nameChangeBtn, &SettingUI::OnNameChange);
    bind(Copy, &SettingUI::OnCopy);
    if (eng::Text* n = nameText.Get()) {
        n->text = PlayerData::Name();
    }
    const std::string id = ShownId();
    if (eng::Text* i = info.Get()) {
        i->text = id;
    }
    ShowButton(PrivatePolicy, false);
    ShowButton(UserPolicy, false);
    ShowButton(DeviceID, false);
    ShowButton(Copy, !id.empty());
}

void SettingUI::Show() {
    UIBase::Show();
    playing = false;
    written_ = false;
    if (eng::InputField* f = stageDebug.Get()) {
        f->SetText(std::to_string(PlayerData::Stage()));
    }
}

void SettingUI::Close() {
    // The hidden field used to be parsed on every close: an empty one sent stage 1 to the server
    // and wiped the player's progress. Only a tester who switched the field on writes it back.
    if (StageDebugOn() && !written_ && !isClosing()) {
        written_ = true;
        if (eng::InputField* f = stageDebug.Get()) {
            const std::string& s = f->GetText();
            int stage = 0;
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), stage);
            if (ec != std::errc{} || end != s.data() + s.size()) {
                stage = 0;
            }
            if (PlayerData::serverData()) {
                PlayerData::SetStage(stage);
            }
        }
    }
    UIBase::Close();
}

void SettingUI::OnNameChange() {
    if (playing) {
        return;
    }
    if (PlayerData::Coin() < kNameChangeGold) {
        UIManager::ShowMessage(kNoGold);
        return;
    }
    PlayerData::AddCoin(-kNameChangeGold);
    PlayerData::SetName(PlayerData::GetRandomName());
    StartRoutine(RollName());
}

eng::Routine SettingUI::RollName() {
    playing = true;
    for (int i = 0; i < kRollFrames; ++i) {
        if (eng::Text* n = nameText.Get()) {
            n->text = PlayerData::GetRandomName();
        }
        co_await eng::Wait::NextFrame();
    }
    if (eng::Text* n = nameText.Get()) {
        n->text = PlayerData::Name();
    }
    playing = false;
}

void SettingUI::OnCopy() {
    UIManager::ShowMessage(kCopied);
    if (eng::Text* i = info.Get()) {
        eng::Device::Get().SetClipboard(i->text);
    }
}

}  // namespace game
