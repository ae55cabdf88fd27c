// The frame pacer on the fake real clock: a table of frame workloads and targets, with the frame
// period the pacer gives them over a run of frames.
#include "engine/app/FramePacer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Clock.h"

namespace eng {
namespace {

struct PaceCase {
    const char* name;
    int fps;
    std::vector<double> work;  // Seconds of work per frame, repeated over the run.
    double period;             // The mean frame period the run must show.
};

const PaceCase kCases[] = {
    {"FastFramesAreHeldToTheTarget", 60, {0.001}, 1.0 / 60},
    {"ATargetOf30HoldsFastFramesTo30", 30, {0.002}, 1.0 / 30},
    {"SlowFramesAreNotSlowedFurther", 60, {0.030}, 0.030},
    {"UnevenFramesWithinThePeriodAverageTheTarget", 60, {0.004, 0.015}, 1.0 / 60},
    {"NoTargetMeansNoWait", 0, {0.001}, 0.001},
};

class FramePacing : public ::testing::TestWithParam<PaceCase> {
protected:
    void SetUp() override { RealClock::SetFake(100); }
    void TearDown() override { RealClock::UseSystem(); }
};

TEST_P(FramePacing, GivesTheMeanFramePeriod) {
    const PaceCase& c = GetParam();
    // A sleep that wakes 0.3 ms late, as a real one may.
    FramePacer pacer([](double sec) { RealClock::AdvanceFake(sec + 0.0003); });
    constexpr int kWarmUp = 5, kFrames = 120;
    double start = 0;
    for (int i = 0; i < kWarmUp + kFrames; ++i) {
        if (i == kWarmUp) {
            start = RealClock::NowSec();
        }
        RealClock::AdvanceFake(c.work[static_cast<size_t>(i) % c.work.size()]);
        pacer.EndFrame(c.fps);
    }
    const double mean = (RealClock::NowSec() - start) / kFrames;
    EXPECT_NEAR(mean, c.period, c.period * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Workloads, FramePacing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramePacer, DoesNotRushTheFramesAfterALongStall) {
    RealClock::SetFake(100);
    int sleeps = 0;
    FramePacer pacer([&](double sec) {
        ++sleeps;
        RealClock::AdvanceFake(sec);
    });
    for (int i = 0; i < 10; ++i) {
        RealClock::AdvanceFake(0.001);
        pacer.EndFrame(60);
    }
    RealClock::AdvanceFake(0.5);  // A stall: a file load, the window dragged.
    pacer.EndFrame(60);
    const double after = RealClock::NowSec();
    sleeps = 0;
    RealClock::AdvanceFake(0.001);
    pacer.EndFrame(60);
    EXPECT_EQ(sleeps, 1) << "the frame after the stall waits its period";
    EXPECT_NEAR(RealClock::NowSec() - after, 1.0 / 60, 1e-6);
    RealClock::UseSystem();
}

}  // namespace
}  // namespace eng
