// Screen: the drawable size in pixels and the safe area (notches, rounded corners). The window
// (or the headless driver) sets them; the game reads them.
#pragma once

namespace eng {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // Pixels, origin bottom-left.
};

class Screen {
public:
    static int Width() { return width_; }
    static int Height() { return height_; }
    static ScreenRect SafeArea() { return safe_.width > 0 ? safe_ : ScreenRect{0, 0, float(width_), float(height_)}; }
    static float Dpi() { return dpi_; }

    static void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    static void SetSafeArea(ScreenRect safe) { safe_ = safe; }  // Zero width: the whole screen.
    static void SetDpi(float dpi) { dpi_ = dpi; }

private:
    // A 9:16 portrait phone until a window says otherwise.
    static inline int width_ = 750;
    static inline int height_ = 1334;
    static inline ScreenRect safe_;
    static inline float dpi_ = 326;
};

}  // namespace eng
