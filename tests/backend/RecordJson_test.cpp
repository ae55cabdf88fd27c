// Tests for the record's direct JSON writer and for the state comparison that decides whether a
// request writes: both stand in for slower library code, so each is checked against it.
#include "backend/rules/RecordJson.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/rules/PlayerState.h"
#include "backend/rules/Rules.h"

namespace srv {
namespace {

using nlohmann::json;

// The tests build one record full of awkward values, change it case by case, and hold RecordJson's
// text against what protocol::ToJson writes, both parsed, before reading it back through
// ParseRedPacketServerData. The PlayerState tests place the same record inside a whole state, pass
// it through SerializePlayerState and ParsePlayerState, and judge the result with SameState.
// SameState is then tested by itself, one changed member at a time. States start from the same
// default Rules and this fixed time, so a difference comes from the change under test and not from
// the clock.
constexpr int64_t kNowMs = 1704038400000;  // 2024-01-01 00:00 UTC

// Members not set here keep what NewPlayerState gave them. Later tests depend on that and on the
// values below: one edits the first row of redPacket, another erases key 10 of redPacketGlobal, so
// neither table may be missing here.
protocol::RedPacketServerData RichRecord() {
    PlayerState state = NewPlayerState(Rules(), kNowMs);
    protocol::RedPacketServerData& d = state.data;
    d._id = "0123456789abcdef0123456789abcdef";
    // Two three-byte UTF-8 characters, which may pass through as they are, then characters JSON
    // has to escape: the quote, the backslash, the tab, the newline and the control byte 0x01.
    d.userName = "\xE5\xBC\xA0\xE4\xB8\x89 \"Zhang\" \\ / \t\n\x01";
    d.extra = R"({"wheelSeed": 3})";
    // A float such as 0.3f is not exactly 0.3. The comparison with the library is made on parsed
    // doubles, so the writer's digits must parse to the very same double as the library's.
    d.redPacketMoney = 0.3f;
    d.starMoney = 12345.67f;
    d.tixianTotal = 1e-7f;
    d.dailyExp = 3e20f;
    d.stage = std::numeric_limits<int>::max();
    // The smallest int has no positive counterpart in an int, so a writer that negates first and
    // then prints digits would overflow here.
    d.ecpmLevel = std::numeric_limits<int>::min();
    d.redPacketGlobal = std::map<int, protocol::redPacketGlobalItem>{{1, {1, 0.5f}}, {10, {10, 2.0f}}};
    d.dailyRewardDatas[2] = {2, 7.25f};
    d.dailyRewardDatas[11] = {11, 0.0f};
    return d;
}

TEST(RecordJson, SaysWhatTheLibraryWriterSays) {
    struct Case {
        const char* name;
        std::function<void(protocol::RedPacketServerData&)> change;
        bool readsBackTheSame = true;  // A number that is not finite is written as null, read as 0.
    };
    const Case cases[] = {
        {"a record with every kind of member", [](auto&) {}},
        {"without the optional tables", [](auto& d) { d.redPacket.reset(), d.redPacketGlobal.reset(); }},
        {"empty tables and strings",
         [](auto& d) { d.redPacket.emplace(), d.dailyRewardDatas.clear(), d.extra.clear(); }},
        {"a number that is not finite", [](auto& d) { d.starMoney = std::nanf(""), d.dailyExp = INFINITY; },
         false},
        {"a default record", [](auto& d) { d = protocol::RedPacketServerData(); }},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one case's change from reaching the next.
        protocol::RedPacketServerData record = RichRecord();
        c.change(record);
        std::string written = RecordJson(record);
        // With exceptions off, bad JSON gives a discarded value, so the failure can print the case
        // and the text instead of ending the test with a throw.
        json ours = json::parse(written, nullptr, false);
        ASSERT_FALSE(ours.is_discarded()) << c.name << ": " << written;
        // Comparing parsed values leaves the order of members and the spelling of numbers free,
        // while names, values and nulls must agree.
        EXPECT_EQ(ours, json::parse(protocol::ToJson(record))) << c.name;
        std::string error;
        std::optional<protocol::RedPacketServerData> back =
            protocol::ParseRedPacketServerData(written, &error);
        ASSERT_TRUE(back.has_value()) << c.name << ": " << error;
        if (c.readsBackTheSame) {
            // Writing the parsed record again compares all written members at once. The case that
            // is not finite has to skip this: its null is read as 0 and would then be written as a
            // number.
            EXPECT_EQ(RecordJson(*back), written) << c.name;
        }
    }
}

TEST(RecordJson, RefusesBrokenUtf8AsTheLibraryDoes) {
    protocol::RedPacketServerData record = RichRecord();
    // The byte 0xFF cannot occur in UTF-8, and the library's writer throws on it. RecordJson has
    // to throw from the same exception family, so callers can catch either one alike.
    record.userName = "ab\xFF";
    EXPECT_THROW(protocol::ToJson(record), json::exception);
    EXPECT_THROW(RecordJson(record), json::exception);
}

TEST(PlayerStateText, ReadsBackTheSameState) {
    PlayerState state = NewPlayerState(Rules(), kNowMs);
    state.data = RichRecord();
    state.data._id.clear();  // Not stored: the id lives in its column.
    state.grantsToday = {{19, 4}, {3, 1}};
    state.flash = {{2, 3600000, 1, false}, {5, 7200000, 0, true}};
    state.lastVideoMs = 11;
    state.lastRiseMs = 12;
    state.risesToday = 3;
    state.packetCredit = -1;
    state.name = "\xE6\x9D\x8E\xE5\x9B\x9B";
    // Starts as false, so the check below passes only if the call sets it.
    bool exact = false;
    std::string text = SerializePlayerState(state, &exact);
    EXPECT_TRUE(exact);
    bool fromText = false;
    eng::Result<PlayerState> back = ParsePlayerState(text, Rules(), kNowMs, &fromText);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_TRUE(fromText);
    EXPECT_TRUE(SameState(*back, state));

    // What does not read back the same is said so: the cache of parsed records relies on it.
    PlayerState lossy = state;
    lossy.data.dailyExp = std::nanf("");
    SerializePlayerState(lossy, &exact);
    EXPECT_FALSE(exact) << "a number that is not finite";
    // Starting again from the good state removes the NaN, leaving the id as the only thing the
    // text cannot carry.
    lossy = state;
    lossy.data._id = "0123456789abcdef0123456789abcdef";
    SerializePlayerState(lossy, &exact);
    EXPECT_FALSE(exact) << "an id, which the text leaves out";

    // The flag is still true from the parse above, so this also shows that the call writes false
    // and does not just leave the flag alone.
    ASSERT_TRUE(ParsePlayerState("{}", Rules(), kNowMs, &fromText).has_value());
    EXPECT_FALSE(fromText) << "a state made new depends on the clock, not on the text";
}

TEST(PlayerStateSameState, SeesAChangeOfAnyMember) {
    const PlayerState base = [] {
        PlayerState state = NewPlayerState(Rules(), kNowMs);
        state.data = RichRecord();
        return state;
    }();
    EXPECT_TRUE(SameState(base, base));
    using Change = std::function<void(PlayerState&)>;
    // Each change has to alter the base for its row to mean anything. The stage is lowered because
    // RichRecord sets it to the largest int, and adding one would overflow. Rows that assign a
    // fixed value count on the base holding a different one.
    const std::pair<const char*, Change> changes[] = {
        {"lastDay", [](PlayerState& s) { s.lastDay += 1; }},
        {"lastSignDay", [](PlayerState& s) { s.lastSignDay += 1; }},
        {"wheelResets", [](PlayerState& s) { s.wheelResets += 1; }},
        {"wheelSeed", [](PlayerState& s) { s.wheelSeed = 4; }},
        {"endlessToday", [](PlayerState& s) { s.endlessToday += 1; }},
        {"grantsToday", [](PlayerState& s) { s.grantsToday[19] += 1; }},
        {"flash",
         [](PlayerState& s) {
             // A new row is added instead of an existing one edited, which works even when the
             // list is empty.
             s.flash.push_back({1, 0, 0, false});
         }},
        {"lastVideoMs", [](PlayerState& s) { s.lastVideoMs = 9; }},
        {"lastRiseMs", [](PlayerState& s) { s.lastRiseMs = 9; }},
        {"risesToday", [](PlayerState& s) { s.risesToday = 9; }},
        {"packetCredit", [](PlayerState& s) { s.packetCredit = -1; }},
        {"name", [](PlayerState& s) { s.name = "x"; }},
        {"rankPeriod", [](PlayerState& s) { s.rankPeriod += 1; }},
        {"trophies", [](PlayerState& s) { s.trophies += 1; }},
        {"data.stage", [](PlayerState& s) { s.data.stage -= 1; }},
        {"data.certificated", [](PlayerState& s) { s.data.certificated = !s.data.certificated; }},
        {"data.redPacketMoney", [](PlayerState& s) { s.data.redPacketMoney += 0.01f; }},
        {"data.extra", [](PlayerState& s) { s.data.extra.clear(); }},
        {"data.redPacket present", [](PlayerState& s) { s.data.redPacket.reset(); }},
        {"data.redPacket row", [](PlayerState& s) { s.data.redPacket->begin()->second.stage += 1; }},
        {"data.redPacketGlobal key", [](PlayerState& s) { s.data.redPacketGlobal->erase(10); }},
        {"data.dailyRewardDatas exp", [](PlayerState& s) { s.data.dailyRewardDatas[2].exp += 1; }},
    };
    for (const auto& [what, change] : changes) {
        PlayerState changed = base;
        change(changed);
        // Both orders are tried because a comparison that walks only one side's table can miss a
        // row the other side has: with key 10 erased, each remaining row still finds its match.
        EXPECT_FALSE(SameState(changed, base)) << what;
        EXPECT_FALSE(SameState(base, changed)) << what;
    }
}

}  // namespace
}  // namespace srv
