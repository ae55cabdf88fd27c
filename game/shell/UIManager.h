// UIManager: opens, keeps and closes the game's windows. Not built yet: this holds only the calls
// the game already makes, each a seam (NotBuiltYet) that opens nothing. The window manager
// replaces the bodies; callers and their arguments stay. Game thread only.
#pragma once

#include <functional>
#include <string>

namespace game {

class UIManager {
public:
    // Shows a cash gain: opens the GainMoneyUI window (or takes the open one) and hands it
    // `amountYuan` and `cb` (GainMoneyUI::SetData: "0.35Y"; cb runs once the window has closed;
    // may be empty). Not built yet: shows nothing and never runs cb.
    static void ShowGainMoneyUI(float amountYuan, std::function<void()> cb = {});
    // Shows `text` as a short floating message ("广告拉取过于频繁"). Not built yet: shows nothing.
    static void ShowMessage(const std::string& text);
    // Opens the share window (ShareRecordUI), only while the platform's SupportShare() is true.
    // Not built yet: opens nothing.
    static void ShowShareRecordUI();
};

}  // namespace game
