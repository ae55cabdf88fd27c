// Stepping a headless game until something the real network brings has happened. Frames are fake
// time, but the server's answers come in real time, so the bound is real seconds and each frame
// first lets the sockets move (briefly: an idle frame waits at most a few milliseconds).
#pragma once

#include <chrono>
#include <functional>

#include "engine/app/Headless.h"
#include "engine/net/HttpClient.h"

namespace eng::test {

inline bool StepUntilReal(eng::Headless& app, const std::function<bool()>& condition,
                          double maxRealSec = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSec);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        eng::HttpClient::Get().WaitForActivity(2);
        app.StepFrames(1);
    }
    return true;
}

}  // namespace eng::test
