// The test clock's control: POST /test/clock?ms=N moves the rules' clock forward to N (Unix ms),
// so that a test's server keeps the pace of a game whose own clock runs by frames (the soak, the
// scenarios). It exists only on a server started with testClockMs, which a release
// configuration refuses, and answers only a client on loopback: 403 to any other, 409 to a time
// before the clock's (a rules' clock never runs back), 400 to a missing or malformed ms, 405 to a move
// that is not a POST. Answers
// {"nowMs": N} with the clock's time; without ms it only reads it.
#pragma once

#include "backend/http/Router.h"
#include "backend/rules/Clock.h"

namespace srv {

void AddTestClockRoute(Router& router, FixedClock& clock);

}  // namespace srv
