// Tests for the cleaning of the display names other players see in the ranking.
#include <optional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend/routes/DisplayName.h"

namespace srv {
namespace {

// Feeds a table of raw names to CleanDisplayName and compares the cleaned text, or expects an
// error where the row holds nullopt. Invisible and direction-changing characters are dropped and
// the rest is kept, but a quote, an angle bracket or malformed UTF-8 refuses the whole name. A
// name with nothing visible left is refused too.
struct NameCase {
    // Becomes part of the GoogleTest test name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    std::string raw;
    std::optional<std::string> clean;  // nullopt: refused.
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in NameCase's namespace.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// clang-format off
const NameCase kNames[] = {
    {"AChineseName", "小明", "小明"},
    {"AnEmoji", "🎮玩家", "🎮玩家"},
    {"ARightToLeftOverride", "ab\u202Egnp.exe", "abgnp.exe"},
    {"EveryEmbeddingAndOverride", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"},
    {"TheIsolates", "\u2066x\u2067y\u2068z\u2069", "xyz"},
    {"DirectionMarks", "\u200Ea\u200Fb\u061Cc", "abc"},
    {"ZeroWidthCharacters", "a\u200Bb\u200Cc\u200Dd\uFEFFe\u2060f", "abcdef"},
    {"ControlCharacters", "a\tb\nc\x7f" "d\u0085e", "abcde"},
    {"LineSeparators", "a\u2028b\u2029c", "abc"},
    {"LongerThanTheCap", Repeat("明", 25), Repeat("明", 20)},
    {"RemovedCharactersDoNotCountTowardsTheCap", Repeat("\u202E明", 20) + "!", Repeat("明", 20)},
    {"SpacesAtTheEnds", "  小 明  ", "小 明"},
    {"AQuote", "a\"b", std::nullopt},
    {"AnAngleBracket", "<b>", std::nullopt},
    {"NothingVisible", "\u202E\u200B", std::nullopt},
    {"OnlySpaces", "   ", std::nullopt},
    {"Empty", "", std::nullopt},
    {"NotUtf8", "\xff", std::nullopt},
    {"AnOverlongSlash", "\xc0\xaf", std::nullopt},
    {"ACutSequence", "\xe5\xb0", std::nullopt},
    {"ASurrogate", "\xed\xa0\x80", std::nullopt},
};
// clang-format on

class ADisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ADisplayName, IsStoredCleanedAndCappedOrRefused) {
    const std::optional<std::string>& clean = GetParam().clean;
    // The cap counts characters and not bytes: 25 copies of a three-byte character are cut to 20,
    // which is 60 bytes. It applies after removal, so 20 overrides cost nothing.
    eng::Result<std::string> cleaned = CleanDisplayName(GetParam().raw, 20);
    if (!clean) {
        EXPECT_FALSE(cleaned.has_value()) << *cleaned;
    } else {
        ASSERT_TRUE(cleaned.has_value()) << cleaned.error().message;
        EXPECT_EQ(*cleaned, clean);
    }
}
INSTANTIATE_TEST_SUITE_P(Names, ADisplayName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace srv
