// The tester's stand-in video.
#include "game/platform/TesterVideo.h"

#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/app/Settings.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

eng::RectTransform* Place(eng::GameObject* obj, eng::Vec2 pos, eng::Vec2 size) {
    auto* rect = obj->AddComponent<eng::RectTransform>();
    rect->anchoredPosition = pos;
    rect->sizeDelta = size;
    return rect;
}

eng::Text* Label(eng::Transform* parent, const char* name, eng::Vec2 pos, eng::Vec2 size,
                 const std::string& text, float fontSize, bool bold) {
    eng::GameObject* obj = eng::GameObject::Create(name, parent);
    Place(obj, pos, size);
    auto* t = obj->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->bold = bold;
    t->color = eng::Color::White();
    return t;
}

// Rounds up, so 4.2 s left reads 5 and 0.3 s reads 1; 0 appears only when time is up. The clamp
// keeps a long last frame from showing a negative number.
std::string CountdownText(float left) {
    return fmt::format("{} 秒后获得奖励", static_cast<int>(std::ceil(std::max(0.0f, left))));
}

}  // namespace

bool TesterVideo::Enabled() {
    return eng::Settings::GetBool("testerVideos", false);
}

TesterVideo* TesterVideo::Show(std::function<void(bool)> close) {
    UIManager* ui = UIManager::instance();
    eng::Transform* root = ui != nullptr ? ui->windowRoot.Get() : nullptr;
    if (root == nullptr) {
        // With no overlay there is no Update to answer later, so close runs before Show returns.
        // Callers need their own state ready first, as SDKYLH::WatchVideo does by storing its
        // callback beforehand.
        if (close) {
            close(true);
        }
        return nullptr;
    }
    eng::GameObject* obj = eng::GameObject::Create("TesterVideo", root);
    obj->AddComponent<eng::RectTransform>()->Stretch();
    auto* dim = obj->AddComponent<eng::Image>();
    dim->color = {0.05f, 0.07f, 0.12f, 0.92f};  // Takes every tap: nothing under a video answers.
    eng::Transform* t = obj->GetTransform();

    eng::GameObject* screen = eng::GameObject::Create("screen", t);
    Place(screen, {0, 80}, {600, 340});
    auto* frame = screen->AddComponent<eng::Image>();
    frame->color = {0.16f, 0.2f, 0.3f, 1};
    frame->radius = 24;
    frame->outlineWidth = 4;
    frame->outlineColor = {1, 1, 1, 0.35f};
    eng::GameObject* play = eng::GameObject::Create("play", screen->GetTransform());
    Place(play, {0, 30}, {120, 120});
    auto* disc = play->AddComponent<eng::Image>();
    disc->color = {1, 1, 1, 0.2f};
    disc->radius = 60;
    Label(play->GetTransform(), "mark", {6, 0}, {120, 120}, "▶", 64, true);
    Label(screen->GetTransform(), "title", {0, -110}, {560, 56}, "视频广告（测试）", 36, true);

    auto* self = obj->AddComponent<TesterVideo>();
    self->close_ = std::move(close);
    self->countdown_ = Label(t, "countdown", {0, -150}, {560, 50}, CountdownText(kSeconds), 32, false);

    eng::GameObject* closeObj = eng::GameObject::Create("closeBtn", t);
    Place(closeObj, {0, -290}, {260, 92});
    auto* look = closeObj->AddComponent<eng::Image>();
    look->color = {1, 1, 1, 0.9f};
    look->radius = 46;
    Label(closeObj->GetTransform(), "label", {0, 0}, {260, 92}, "关闭", 34, true)->color = {0.2f, 0.24f,
                                                                                            0.33f, 1};
    auto* button = closeObj->AddComponent<eng::Button>();
    eng::ObjRef<TesterVideo> ref(self);
    button->onClick.AddListener([ref] {
        if (TesterVideo* v = ref.Get()) {
            v->Finish(false);
        }
    });
    eng::Log::Info("观看视频（测试替身）");
    return self;
}

void TesterVideo::Finish(bool watched) {
    // The callback moves to a local because it runs last, after Destroy, when no member may be
    // touched. A moved-from std::function has no specified content, hence the explicit null that
    // Update tests.
    std::function<void(bool)> close = std::move(close_);
    close_ = nullptr;
    eng::Object::Destroy(GetGameObject());
    if (close) {
        close(watched);
    }
}

void TesterVideo::Update() {
    // Empty once Finish has run, so a frame that still arrives afterwards neither counts nor
    // reports again.
    if (!close_) {
        return;
    }
    // Unscaled time keeps the countdown running while the game's time scale is slowed or zero.
    // With frames of 0.5 s, the tenth brings 5 to 0 and ends the video.
    left_ -= eng::Time::UnscaledDeltaTime();
    if (eng::Text* t = countdown_.Get()) {
        t->text = CountdownText(left_);
    }
    if (left_ <= 0) {
        Finish(true);
    }
}

}  // namespace game
