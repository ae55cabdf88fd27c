// TesterVideo: the desktop platform's stand-in for a rewarded video, for testers trying the
// video-gated buttons by hand. Behind the setting "testerVideos" (off by default, so the desktop,
// and every test, completes videos at once): a dark overlay over every window shows "视频广告（测试）"
// and counts down kSeconds; waiting it out reports the video watched, its "关闭" button reports it
// closed early. Game thread only.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/ui/Text.h"

namespace game {

class TesterVideo final : public eng::Component {
public:
    static constexpr float kSeconds = 5;

    // Whether the setting asks for the overlay.
    static bool Enabled();
    // Shows the overlay above every window; close(watched) runs once when it ends. Null, with
    // close(true) at once, when there is no window root to show it on.
    static TesterVideo* Show(std::function<void(bool)> close);

    float SecondsLeft() const { return left_; }
    void Finish(bool watched);  // Ends it now: close(watched), and the overlay goes.

protected:
    void Update() override;

private:
    std::function<void(bool)> close_;
    eng::ObjRef<eng::Text> countdown_;
    float left_ = kSeconds;
};

}  // namespace game
