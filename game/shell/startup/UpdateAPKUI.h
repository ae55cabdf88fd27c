// UpdateAPKUI: the update window the version check opens. It shows the release notes and an
// update button that opens the new package's address in the browser; a forced update hides the
// cancel button, and the window manager's close request does nothing for this window, so a
// forced update cannot be dismissed. Placed under UIManager's windowRoot, above every window.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Result.h"
#include "engine/ui/Canvas.h"
#include "game/shell/UIBase.h"

namespace game {

// The version check's answer.
struct UpdateData {
    bool needUpdate = false;
    bool forceUpdate = false;
    std::string apkUrl;  // The new installation package.
    std::string log;     // Release notes shown to the player.

    // Fails on text that is not a JSON object or a member of the wrong type; missing members keep
    // their defaults.
    [[nodiscard]] static eng::Result<UpdateData> Parse(std::string_view text);
};

class UpdateAPKUI final : public UIBase {
public:
    void SetData(const UpdateData& data);
    const std::string& URL() const { return data_.apkUrl; }
    const UpdateData& Data() const { return data_; }

    void OnUpdateClick();  // Opens URL() in the browser (http and https only).
    void OnCancelClick();  // Destroys the window.

protected:
    void Awake() override;

private:
    UpdateData data_;
    eng::Connection updateConn_, cancelConn_;
};

}  // namespace game
