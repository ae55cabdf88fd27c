// The replay file: written and read back to the same replay, and refused when it is not one.
#include "game/battle/BattleReplay.h"

#include <string>

#include <gtest/gtest.h>

namespace game {
namespace {

using Type = eng::PointerEvent::Type;

TEST(ReplayFile, ReadsBackExactlyWhatWasWritten) {
    Replay r;
    r.seed = 4294967295u;
    r.stage = 120;
    r.tables = "0123456789abcdef";
    r.resultFrame = 9001;
    r.win = true;
    // Positions that a decimal print would round: the bit patterns must survive.
    r.events = {
        {3, Type::Down, {0.1f, 1333.9999f}}, {3, Type::Up, {-0.0f, 1e-30f}}, {70, Type::Move, {374.5f, 12}}};
    eng::Result<Replay> back = ParseReplay(FormatReplay(r));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, r);
}

TEST(ReplayFile, RefusesWhatIsNotAReplayOfThisVersion) {
    const std::string good = FormatReplay(Replay{.seed = 1, .stage = 2, .tables = "ab"});
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another header", "not-a-replay 1\nseed 1\nstage 2\ntables ab\n"},
        {"a later version", "brightlake-replay 2\nseed 1\nstage 2\ntables ab\n"},
        {"no seed", "brightlake-replay 1\nstage 2\ntables ab\n"},
        {"a seed past 32 bits", "brightlake-replay 1\nseed 4294967296\nstage 2\ntables ab\n"},
        {"an unknown pointer type", good + "5 X 00000000 00000000\n"},
        {"a position that is not hex", good + "5 D zz 00000000\n"},
        {"frames going back", good + "5 D 00000000 00000000\n4 U 00000000 00000000\n"},
        {"a short event line", good + "5 D 00000000\n"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseReplay(c.text)) << c.what;
    }
    EXPECT_TRUE(ParseReplay(good));
}

}  // namespace
}  // namespace game
