// Window: the SDL2 window with its OpenGL ES 3.0 context (desktop GL 3.3 core only when no ES
// context can be had), and the event pump that turns mouse, touch, keys, resizes and the close box
// into Input events, Screen sizes and a quit request. One window per process, game thread only.
// SDL and GL stay inside Window.cpp; the renderer reads the context through IsGles and GlVersion.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/math/Vec.h"

namespace eng {

struct WindowDef {
    std::string title = "Brightlake";
    int width = 450;  // Logical size; a portrait 9:16 phone.
    int height = 800;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  // Tests and benchmarks draw into a window nobody sees.
};

class Window {
public:
    // Creates the window and makes its GL context current; sets Screen to the drawable size.
    // Fails with SDL's reason when there is no video device or no GL context of either kind
    // (SDL_VIDEODRIVER=offscreen gives one without an X server).
    [[nodiscard]] static Result<std::unique_ptr<Window>> Open(const WindowDef& def = {});
    ~Window();  // Destroys the context and the window; SDL's video subsystem goes with the last one.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads every pending SDL event: pointer and key events go to Input's queue (they apply at the
    // next frame's start), a resize sets Screen, the close box asks FrameLoop::Current() to quit.
    // Call once per frame before FrameLoop::Tick.
    void PumpEvents();
    void SwapBuffers();  // Shows the frame; waits for vsync when it is on.

    int DrawableWidth() const;  // Pixels (larger than the logical size on HiDPI screens).
    int DrawableHeight() const;
    bool IsGles() const;                   // True for an OpenGL ES context, false for desktop 3.3 core.
    const std::string& GlVersion() const;  // GL_VERSION and GL_RENDERER, for logs and bug reports.
    bool CloseRequested() const;           // The close box was pressed (also when no FrameLoop runs).

    // A point in window coordinates (logical units, origin top-left, as SDL reports the mouse) in
    // screen pixels (drawable pixels, origin bottom-left, as Input wants them).
    static Vec2 WindowToScreen(Vec2 windowPoint, Vec2 windowSize, Vec2 drawableSize);

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
