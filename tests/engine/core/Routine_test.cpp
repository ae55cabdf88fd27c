// Tests for routines: frame and time waits under time scale 0, conditions, nesting, stopping.
#include "engine/core/Routine.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"

namespace eng {
namespace {

using ::testing::ElementsAre;

// Adds nothing to Component; the tests need it only because a routine is started on a component
// and stops with it.
class Host : public Component {};

class Routines_ : public ::testing::Test {
protected:
    Host* MakeHost() { return GameObject::Create("host")->AddComponent<Host>(); }
    Headless app;
    std::vector<std::string> log;
};

// Counts after each wait, so the counter equals the frames stepped since the start. It is held by
// reference and must outlive the routine.
Routine CountFrames(int& counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await Wait::NextFrame();
        ++counter;
    }
}

TEST_F(Routines_, RunAtOnceToTheFirstWaitThenOneStepPerFrame) {
    int counter = 0;
    RoutineHandle h = MakeHost()->StartRoutine(CountFrames(counter, 3));
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(Routines::IsRunning(h));
    app.StepFrames(1);
    EXPECT_EQ(counter, 1);
    // Two of these five frames finish the count; the rest must find nothing left to resume.
    app.StepFrames(5);
    EXPECT_EQ(counter, 3);
    EXPECT_FALSE(Routines::IsRunning(h));
    EXPECT_EQ(Routines::RunningCount(), 0);
}

// Waits on scaled time only; WaitReal is its counterpart.
Routine WaitBoth(std::vector<std::string>& log) {
    co_await Wait::Seconds(1.0);
    log.push_back("scaled");
}
Routine WaitReal(std::vector<std::string>& log) {
    co_await Wait::RealSeconds(1.0);
    log.push_back("real");
}

// Two seconds at scale 0 complete the real wait and add nothing to the scaled one. That one then
// needs a full second: 0.9 is too little, and 0.9 + 0.2 is enough.
TEST_F(Routines_, ScaledSecondsStopUnderTimeScaleZeroAndRealSecondsDoNot) {
    Host* host = MakeHost();
    host->StartRoutine(WaitBoth(log));
    host->StartRoutine(WaitReal(log));
    Time::SetTimeScale(0);
    app.StepSeconds(2.0f);
    EXPECT_THAT(log, ElementsAre("real"));
    Time::SetTimeScale(1);
    app.StepSeconds(0.9f);
    EXPECT_THAT(log, ElementsAre("real"));
    app.StepSeconds(0.2f);
    EXPECT_THAT(log, ElementsAre("real", "scaled"));
}

// A frame is 1/60 second, so 59 frames fall just short of the one-second wait and the sixtieth
// completes it.
TEST_F(Routines_, SecondsWaitTheirTimeAtFrameGranularity) {
    Host* host = MakeHost();
    host->StartRoutine(WaitBoth(log));
    app.StepFrames(59);
    EXPECT_TRUE(log.empty());
    app.StepFrames(1);
    EXPECT_THAT(log, ElementsAre("scaled"));
}

TEST_F(Routines_, UntilContinuesOnceTheConditionHoldsAndAtOnceIfItAlreadyDoes) {
    bool ready = false;
    // The flag and the list come in as parameters, not captures: a coroutine keeps its parameters
    // in its own frame, but captures stay in the lambda object. The tag is taken by value, so each
    // routine has its own copy.
    auto waiter = [](bool& flag, std::vector<std::string>& out, std::string tag) -> Routine {
        co_await Wait::Until([&flag] { return flag; });
        out.push_back(tag);
    };
    Host* host = MakeHost();
    host->StartRoutine(waiter(ready, log, "late"));
    app.StepFrames(3);
    EXPECT_TRUE(log.empty());
    ready = true;
    host->StartRoutine(waiter(ready, log, "now"));
    // The second routine finds its condition true and logs inside StartRoutine. The first is
    // already waiting, so its condition is looked at again only in the next frame.
    EXPECT_THAT(log, ElementsAre("now"));
    app.StepFrames(1);
    EXPECT_THAT(log, ElementsAre("now", "late"));
}

Routine Inner(std::vector<std::string>& log) {
    log.push_back("inner-start");
    co_await Wait::NextFrame();
    log.push_back("inner-end");
}
Routine Instant(std::vector<std::string>& log) {
    log.push_back("instant");
    co_return;
}
Routine Outer(std::vector<std::string>& log) {
    log.push_back("outer-start");
    co_await Inner(log);
    co_await Instant(log);
    log.push_back("outer-end");
    co_await Wait::NextFrame();
    log.push_back("outer-done");
}

// Outer stays suspended while Inner waits. In the first frame Inner ends and Outer goes on in the
// same step, through Instant, which never waits, up to its own NextFrame. Nesting therefore costs
// no extra frames.
TEST_F(Routines_, AwaitingARoutineRunsItToItsEndFirst) {
    MakeHost()->StartRoutine(Outer(log));
    EXPECT_THAT(log, ElementsAre("outer-start", "inner-start"));
    app.StepFrames(1);
    EXPECT_THAT(log, ElementsAre("outer-start", "inner-start", "inner-end", "instant", "outer-end"));
    app.StepFrames(1);
    EXPECT_EQ(log.back(), "outer-done");
    EXPECT_EQ(Routines::RunningCount(), 0);
}

// Each case lets the routine count two frames, stops it in one way, and checks that three more
// frames add nothing.
TEST_F(Routines_, StopWithTheirHostWhetherDisabledDeactivatedOrDestroyed) {
    struct Case {
        const char* name;
        void (*stop)(Host*);
    };
    const Case cases[] = {
        {"component disabled", [](Host* h) { h->SetEnabled(false); }},
        {"object deactivated", [](Host* h) { h->GetGameObject()->SetActive(false); }},
        {"object destroyed", [](Host* h) { Object::Destroy(h->GetGameObject()); }},
        {"StopAllRoutines", [](Host* h) { h->StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        int counter = 0;
        Host* host = MakeHost();
        // One case destroys the host, which leaves the raw pointer dangling; the reference tells
        // whether host may still be used below.
        ObjRef<Host> ref = host;
        host->StartRoutine(CountFrames(counter, 100));
        app.StepFrames(2);
        c.stop(host);
        app.StepFrames(3);
        EXPECT_EQ(counter, 2) << c.name;
        EXPECT_EQ(Routines::RunningCount(), 0) << c.name;
        // Re-enabling does not bring a stopped routine back.
        if (ref) {
            host->SetEnabled(true);
            host->GetGameObject()->SetActive(true);
            app.StepFrames(2);
            EXPECT_EQ(counter, 2) << c.name;
        }
    }
}

TEST_F(Routines_, StopRoutineStopsOnlyThatOne) {
    int a = 0, b = 0;
    Host* host = MakeHost();
    RoutineHandle ha = host->StartRoutine(CountFrames(a, 100));
    host->StartRoutine(CountFrames(b, 100));
    app.StepFrames(1);
    host->StopRoutine(ha);
    app.StepFrames(2);
    EXPECT_EQ(a, 1);
    // One frame before the stop and two after it: the other routine on the same host carries on
    // undisturbed.
    EXPECT_EQ(b, 3);
}

// Deactivating the host stops its routines while this one is in the middle of a step. The step has
// to run on to its next wait before the routine goes, since its frame is still in use.
TEST_F(Routines_, ARoutineThatDisablesItsOwnHostEndsAtItsNextWait) {
    auto selfStop = [](Host* host, std::vector<std::string>& out) -> Routine {
        co_await Wait::NextFrame();
        ObjRef<Host> ref = host;
        host->GetGameObject()->SetActive(false);
        out.push_back("after-disable");  // Runs: we are still inside this step.
        co_await Wait::NextFrame();
        out.push_back("never");
        (void)ref;
    };
    Host* host = MakeHost();
    host->StartRoutine(selfStop(host, log));
    app.StepFrames(3);
    EXPECT_THAT(log, ElementsAre("after-disable"));
    EXPECT_EQ(Routines::RunningCount(), 0);
}

// StartRoutine returns an empty handle, and the body does not run later either.
TEST_F(Routines_, DoNotStartOnAnInactiveHost) {
    int counter = 0;
    Host* host = MakeHost();
    host->GetGameObject()->SetActive(false);
    RoutineHandle h = host->StartRoutine(CountFrames(counter, 3));
    EXPECT_FALSE(h);
    app.StepFrames(3);
    EXPECT_EQ(counter, 0);
}

// The exception is thrown inside StepFrames, in the first frame. It must not escape to the caller:
// the routine is dropped and the message goes to the log.
TEST_F(Routines_, AThrowingRoutineIsStoppedAndLogged) {
    auto thrower = []() -> Routine {
        co_await Wait::NextFrame();
        throw std::runtime_error("boom");
    };
    LogCapture capture;
    MakeHost()->StartRoutine(thrower());
    app.StepFrames(2);
    EXPECT_TRUE(capture.Contains("boom"));
    EXPECT_EQ(Routines::RunningCount(), 0);
}

}  // namespace
}  // namespace eng
