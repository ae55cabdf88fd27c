// Tests for the window's pointer mapping: SDL's top-left logical coordinates to Input's bottom-left
// drawable pixels, on normal and HiDPI windows.
#include "engine/app/Window.h"

#include <string>

#include <gtest/gtest.h>

namespace eng {
namespace {

struct MapCase {
    const char* name;
    Vec2 window;
    Vec2 windowSize;
    Vec2 drawableSize;
    Vec2 expected;
};
const MapCase kMapCases[] = {
    {"TopLeftIsTheTopRow", {0, 0}, {450, 800}, {450, 800}, {0, 800}},
    {"BottomRightIsTheBottomRow", {450, 800}, {450, 800}, {450, 800}, {450, 0}},
    {"HiDpiScalesBothAxes", {100, 200}, {450, 800}, {900, 1600}, {200, 1200}},
    {"AZeroSizedWindowDoesNotDivideByZero", {10, 10}, {0, 0}, {0, 0}, {10, -10}},
};

class WindowPointerMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(WindowPointerMapping, FlipsYAndScalesToDrawablePixels) {
    const MapCase& c = GetParam();
    EXPECT_EQ(Window::WindowToScreen(c.window, c.windowSize, c.drawableSize), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Points, WindowPointerMapping, ::testing::ValuesIn(kMapCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
