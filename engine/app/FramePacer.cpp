// The frame pacer.
#include "engine/app/FramePacer.h"

#include <chrono>
#include <thread>
#include <utility>

#include "engine/app/Clock.h"

namespace eng {

FramePacer::FramePacer(SleepFn sleep) : sleep_(std::move(sleep)) {
    if (!sleep_) {
        sleep_ = [](double sec) { std::this_thread::sleep_for(std::chrono::duration<double>(sec)); };
    }
}

void FramePacer::EndFrame(int fps) {
    const double now = RealClock::NowSec();
    if (fps <= 0) {
        deadline_ = -1;
        return;
    }
    const double period = 1.0 / fps;
    if (deadline_ < 0 || now - deadline_ > period) {
        deadline_ = now;  // The first frame, or one that overran: count from here.
        return;
    }
    deadline_ += period;
    if (now < deadline_) {
        sleep_(deadline_ - now);
    }
}

}  // namespace eng
