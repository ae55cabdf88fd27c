// Renderer: draws the frame: every enabled camera in depth order (cameras with a target texture
// first), then the UI draw list on top. Two implementations: the GL ES renderer over a Window, and
// the null renderer for headless runs, which draws nothing; the scene is the same for both.
// One renderer per process (Current), game thread only, and it outlives the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/render/UiDrawList.h"

namespace eng {

class FrameLoop;
class Window;

struct RenderStats {
    int drawCalls = 0;  // glDraw* calls of the last frame.
    int triangles = 0;
    int meshInstances = 0;  // MeshRenderers drawn, summed over cameras.
    int uiBatches = 0;
    // The scene and the UI under its first live part were not drawn but copied back: nothing in
    // them changed since the frame that kept them.
    bool uiLayerReused = false;
};

struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // Top row first.
};

class Renderer {
public:
    virtual ~Renderer();

    // Draws the frame into the back buffer and clears the UI list. Does not show it (Present).
    virtual void RenderFrame() = 0;
    virtual void Present() = 0;  // Shows the frame (swaps the window's buffers).
    // The last frame's pixels, between RenderFrame and Present. The null renderer fails.
    [[nodiscard]] virtual Result<CapturedImage> ReadPixels() = 0;
    virtual bool IsNull() const = 0;

    // ReadPixels written as a PNG file; fails naming the path.
    [[nodiscard]] Result<void> SaveScreenshot(const std::string& path);
    // Saves a PNG of the next frame drawn through AttachTo's hook (logged if it fails).
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }

    // Adds a FramePhase::Render hook that draws, takes any requested screenshot and presents.
    // Returns the hook id for FrameLoop::RemoveHook.
    uint64_t AttachTo(FrameLoop& loop);

    UiDrawList& Ui() { return ui_; }  // Record this frame's UI here; cleared by RenderFrame.
    const RenderStats& LastFrameStats() const { return stats_; }

    static Renderer* Current() { return current_; }  // The newest live renderer, or null.

protected:
    Renderer();
    UiDrawList ui_;
    RenderStats stats_;

private:
    std::string screenshotPath_;
    Renderer* previous_ = nullptr;
    static inline Renderer* current_ = nullptr;
};

std::unique_ptr<Renderer> CreateNullRenderer();
// Needs the window's GL context current on this thread. Fails naming the shader or GL feature
// that is missing.
[[nodiscard]] Result<std::unique_ptr<Renderer>> CreateGlRenderer(Window& window);

}  // namespace eng
