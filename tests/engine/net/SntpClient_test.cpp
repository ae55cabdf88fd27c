// Tests for SntpClient against a fake time server on loopback: the offset to the wall clock from
// one exchange, completions only from the frame loop's network phase, the answers that must not
// calibrate anything (refusals, unsynchronised servers, answers to another request, silence), a
// closed port, malformed server names and cancelled queries. No query ever holds a frame up.
#include "engine/net/SntpClient.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/core/ProcessReset.h"
#include "tests/engine/support/FakeSntpServer.h"

namespace eng {
namespace {

using test::FakeSntpServer;
using ::testing::HasSubstr;

class SntpClientTest : public ::testing::Test {
protected:
    void TearDown() override { ProcessReset::All(); }

    // Queries and steps frames (a little real time apart, for the fake's thread) until the
    // completion ran or realSec passed. Records the longest frame.
    std::optional<SntpResult> Ask(const std::string& server, double timeoutSec, double realSec = 10) {
        std::optional<SntpResult> got;
        SntpClient::Get().Query(server, timeoutSec, [&got](const SntpResult& r) { got = r; });
        EXPECT_FALSE(got) << "completions wait for the frame loop";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSec);
        while (!got && std::chrono::steady_clock::now() < deadline) {
            const auto t0 = std::chrono::steady_clock::now();
            app_.StepFrames(1);
            longestFrameSec_ =
                std::max(longestFrameSec_,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    }

    Headless app_;  // Its wall clock is fixed: 2027-01-01 00:00 UTC while nothing steps it.
    double longestFrameSec_ = 0;
};

TEST_F(SntpClientTest, MeasuresTheOffsetOfTheWallClockToTheServersTime) {
    const int64_t now = WallClock::NowUtcMs();
    FakeSntpServer server(now + 90'000);  // The device is 90 s slow.
    std::optional<SntpResult> r = Ask(server.Address(), 2.0);
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->ok) << r->error;
    // The fake wall clock moves a frame's time per frame, so the frames the exchange took are its
    // round trip; half of it is the most the offset may be off.
    EXPECT_NEAR(static_cast<double>(r->offsetMs), 90'000.0, r->roundTripMs / 2 + 1);
    EXPECT_LT(r->roundTripMs, 5'000);
    EXPECT_EQ(r->stratum, 2);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(server.LastFirstByte(), 0x23) << "version 4, client mode";
    EXPECT_EQ(SntpClient::Get().InFlight(), 0);
}

TEST_F(SntpClientTest, AServerAheadOrBehindByYearsIsMeasuredToo) {
    for (int64_t delta : {int64_t{-3} * 365 * 86'400'000, int64_t{12} * 365 * 86'400'000}) {
        // The second lies past the 2036 wrap of NTP seconds.
        FakeSntpServer server(WallClock::NowUtcMs() + delta);
        std::optional<SntpResult> r = Ask(server.Address(), 2.0);
        ASSERT_TRUE(r && r->ok) << (r ? r->error : "no completion");
        EXPECT_NEAR(static_cast<double>(r->offsetMs), static_cast<double>(delta), r->roundTripMs / 2 + 1);
    }
}

struct BadAnswerCase {
    const char* name;
    FakeSntpServer::Mode mode;
    const char* says;
};
// clang-format off
const BadAnswerCase kBadAnswers[] = {
    {"KissOfDeath", FakeSntpServer::Mode::KissOfDeath, "refused the request (RATE)"},
    {"Unsynchronised", FakeSntpServer::Mode::Unsynchronised, "not synchronised"},
    {"AnswerToAnotherRequest", FakeSntpServer::Mode::WrongOriginate, "no answer from"},
    {"Silence", FakeSntpServer::Mode::Silent, "no answer from"},
};
// clang-format on

class SntpClientBadAnswer : public SntpClientTest, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(SntpClientBadAnswer, FailsWithTheReasonAndNeverHoldsAFrame) {
    FakeSntpServer server(WallClock::NowUtcMs() + 5'000, GetParam().mode);
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<SntpResult> r = Ask(server.Address(), 0.3);
    const double tookSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(r.has_value()) << "every query ends";
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(r->offsetMs, 0);
    EXPECT_THAT(r->error, HasSubstr(GetParam().says));
    EXPECT_THAT(r->error, HasSubstr(server.Address()));
    EXPECT_LT(tookSec, 3.0) << "bounded by the time-out";
    EXPECT_LT(longestFrameSec_, 0.2) << "a frame waited for the network";
}
INSTANTIATE_TEST_SUITE_P(Answers, SntpClientBadAnswer, ::testing::ValuesIn(kBadAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SntpClientTest, AClosedPortFailsAtOnceInsteadOfWaitingOutTheTimeOut) {
    int port = 0;
    {
        FakeSntpServer gone(0);
        port = gone.Port();
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::optional<SntpResult> r = Ask("127.0.0.1:" + std::to_string(port), 5.0);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->ok);
    EXPECT_THAT(r->error, HasSubstr("does not answer"));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 4.0);
}

TEST_F(SntpClientTest, RefusesMalformedServerNamesFromTheNextPoll) {
    for (const char* name :
         {"", "host:", ":123", "[::1", "[::1]x", "a b", "host:99999", "host:0", "x;rm -rf"}) {
        std::optional<SntpResult> r = Ask(name, 1.0, 1.0);
        ASSERT_TRUE(r.has_value()) << name;
        EXPECT_FALSE(r->ok) << name;
        EXPECT_THAT(r->error, HasSubstr("is not a time server")) << name;
    }
    std::optional<SntpResult> r = Ask("127.0.0.1:123", 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_THAT(r->error, HasSubstr("time-out must be above 0"));
}

TEST_F(SntpClientTest, AnUnknownNameFailsWithoutHoldingAFrame) {
    std::optional<SntpResult> r = Ask("no-such-host.invalid", 2.0);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->ok);
    EXPECT_THAT(r->error, HasSubstr("no-such-host.invalid"));
    EXPECT_LT(longestFrameSec_, 0.2) << "the name lookup ran on the game thread";
}

TEST_F(SntpClientTest, ACancelledQueryNeverCompletes) {
    FakeSntpServer server(WallClock::NowUtcMs());
    bool called = false;
    uint64_t id =
        SntpClient::Get().Query(server.Address(), 1.0, [&called](const SntpResult&) { called = true; });
    EXPECT_NE(id, 0u);
    SntpClient::Get().Cancel(id);
    EXPECT_EQ(SntpClient::Get().InFlight(), 0);
    for (int i = 0; i < 20; ++i) {
        app_.StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace eng
