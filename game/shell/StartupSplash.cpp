// The start-up splash, laid out in the 750 x 1334 reference canvas and scaled to the screen.
#include "game/shell/StartupSplash.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiDrawList.h"

namespace game {
namespace {

// Text that FromHex cannot read gives white, so a bad colour constant does not stop the drawing.
eng::Color Hex(const char* hex) {
    return eng::Color::FromHex(hex).value_or(eng::Color::White());
}

}  // namespace

void StartupSplash::Update() {
    ++framesSeen;
    // Unscaled time keeps the bar filling whatever the game's time scale is. With fillSec 1.5 a
    // frame of 0.03 s adds 0.02, and the cap at 1 is what LateUpdate tests for the full bar.
    progress = std::min(1.0f, progress + eng::Time::UnscaledDeltaTime() / fillSec);
}

void StartupSplash::LateUpdate() {
    eng::Renderer* renderer = eng::Renderer::Current();
    if (renderer == nullptr) {
        return;
    }
    eng::UiDrawList& ui = renderer->Ui();
    const float w = static_cast<float>(eng::Screen::Width());
    const float h = static_cast<float>(eng::Screen::Height());
    // The smaller ratio wins so that the layout fits both ways: 1500 x 2000 gives min(2, 1.499),
    // so k is about 1.499 and spare width stays at the sides.
    const float k = std::min(w / 750.0f, h / 1334.0f);  // Reference canvas units to pixels.
    const float cx = w / 2;

    eng::UiRectStyle sky;
    sky.rect = {0, 0, w, h};
    sky.top = Hex("#7FD3FF");
    sky.bottom = Hex("#4A9BF0");
    ui.Rect(sky);

    eng::TextStyle title;
    title.size = 96 * k;
    title.bold = true;
    title.color = eng::Color::White();
    title.outlineWidth = 5 * k;
    title.outlineColor = Hex("#2F6FC0");
    title.shadowColor = {0, 0, 0, 0.25f};
    title.shadowOffset = {0, -6 * k};
    ui.Text("Brightlake", {0, h * 0.64f, w, 140 * k}, title);

    eng::TextStyle subtitle;
    subtitle.size = 36 * k;
    subtitle.color = eng::Color::White();
    // The box spans 70k to 10k below the title's lower edge, so the two lines do not overlap.
    ui.Text("亮湖 · 玩具消消乐", {0, h * 0.64f - 70 * k, w, 60 * k}, subtitle);

    // The bar: a translucent white track with a gold fill, rounded at both ends.
    const float barW = 520 * k, barH = 36 * k, barY = h * 0.22f;
    eng::UiRectStyle track;
    track.rect = {cx - barW / 2, barY, barW, barH};
    track.radius = barH / 2;
    track.top = track.bottom = {1, 1, 1, 0.4f};
    ui.Rect(track);
    eng::UiRectStyle fill = track;
    // The fill is at least as wide as it is high, or the rounded ends would not fit. In canvas
    // units that is 36 of 520, so up to about 7% progress it stays a circle.
    fill.rect.width = std::max(barH, barW * progress);
    fill.top = Hex("#FFD23C");
    fill.bottom = Hex("#FFA31A");
    fill.outlineWidth = 3 * k;
    fill.outlineColor = Hex("#B37400");
    ui.Rect(fill);

    eng::TextStyle label;
    label.size = 30 * k;
    label.color = eng::Color::White();
    label.outlineWidth = 3 * k;
    label.outlineColor = Hex("#2F6FC0");
    // Adding 0.5 before the cast rounds to the nearest percent: 0.496 becomes 50.1 and shows 50.
    int percent = static_cast<int>(progress * 100 + 0.5f);
    ui.Text(fmt::format("加载中{}%", percent), {0, barY - 60 * k, w, 50 * k}, label);

    if (progress >= 1 && !notBuilt.empty()) {
        eng::TextStyle note;
        note.size = 24 * k;
        note.color = {1, 1, 1, 0.9f};
        note.wrap = true;
        std::string text = "这一版还没有：";
        for (size_t i = 0; i < notBuilt.size(); ++i) {
            text += (i == 0 ? "" : "、") + notBuilt[i];
        }
        // The box ends at 180k, while the label starts no lower than 0.22 * 1334k - 60k, about
        // 233k, so they stay apart.
        ui.Text(text, {60 * k, 40 * k, w - 120 * k, 140 * k}, note);
    }
}

}  // namespace game
