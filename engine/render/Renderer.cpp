// The renderer base and the null renderer.
#include "engine/render/Renderer.h"

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace eng {

// Keeps track of the current renderer, drives a frame from the loop's render hook, and supplies a
// renderer without pixels. Construction puts the new renderer on top of the previous one and
// destruction puts that one back, which works as a stack when the newest goes first. In the hook
// the order is draw, optional screenshot, present.
Renderer::Renderer() : previous_(current_) {
    current_ = this;
}

Renderer::~Renderer() {
    if (current_ == this) {
        current_ = previous_;
    }
}

Result<void> Renderer::SaveScreenshot(const std::string& path) {
    Result<CapturedImage> image = ReadPixels();
    if (!image) {
        return Fail(fmt::format("SaveScreenshot('{}'): {}", path, image.error().message));
    }
    return WritePng(path, image->width, image->height, image->rgba);
}

uint64_t Renderer::AttachTo(FrameLoop& loop) {
    // The hook captures this, so it must be removed before the renderer is destroyed.
    return loop.AddHook(FramePhase::Render, [this] {
        RenderFrame();
        if (!screenshotPath_.empty()) {
            std::string path = std::move(screenshotPath_);
            // Cleared before saving, so a failed screenshot is logged once and not tried again
            // every frame.
            screenshotPath_.clear();
            if (Result<void> saved = SaveScreenshot(path); !saved) {
                ENG_LOG_ERROR("render", "{}", saved.error().message);
            } else {
                ENG_LOG_INFO("render", "screenshot saved to '{}'", path);
            }
        }
        Present();
    });
}

namespace {

class NullRenderer final : public Renderer {
public:
    void RenderFrame() override {
        stats_ = {};
        // Count the batches before Clear empties the list; without Clear the UI would pile up from
        // frame to frame.
        stats_.uiBatches = static_cast<int>(ui_.Batches().size());
        ui_.Clear();
    }
    void Present() override {}
    Result<CapturedImage> ReadPixels() override {
        return Fail("ReadPixels: the null renderer draws nothing; run with a window for pixels");
    }
    bool IsNull() const override { return true; }
};

}  // namespace

std::unique_ptr<Renderer> CreateNullRenderer() {
    return std::make_unique<NullRenderer>();
}

}  // namespace eng
