// The Android side as a recorder: what the game asked of it, in order. By default the desktop
// stand-in answers as well (its WeChat code for this machine); a silent host never answers, as a
// phone whose WeChat does not come back.
#pragma once

#include <string>
#include <vector>

#include "game/platform/AndroidHost.h"

namespace game::test {

class RecordingHost final : public AndroidHost {
public:
    explicit RecordingHost(std::vector<std::string>* calls, bool answer = true)
        : calls_(calls), answer_(answer) {}
    void Call(const std::string& method) override {
        calls_->push_back(method);
        if (answer_) {
            desktop_.Call(method);
        }
    }

private:
    std::vector<std::string>* calls_;
    bool answer_;
    DesktopAndroidHost desktop_;
};

}  // namespace game::test
