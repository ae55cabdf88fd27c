// Tests for Query: what a query string must look like, and what each typed accessor lets through.
#include "backend/http/Query.h"

#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace srv {
namespace {

using ::testing::HasSubstr;

// Query::Parse judges the shape of the whole string and its escapes, then a typed accessor judges
// one decoded value and returns either the value or a message. The accessor tables therefore hold
// escaped text that must parse, so that a refusal can come only from the accessor. Parse and Text
// errors are matched by a fragment, Int errors in full, which fixes the wording that names the
// parameter and its range.
struct ParseCase {
    const char* name;
    std::string text;
    const char* error;  // nullptr: parses.
};
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const ParseCase kParseCases[] = {
    {"EmptyIsEmpty", "", nullptr},
    {"ANewPlayerSendsAnEmptyId", "_id=&type=1", nullptr},
    {"ANameWithoutValueIsEmpty", "flag", nullptr},
    {"PlusIsAPlus", "a=x+y", nullptr},
    {"AnEscapeWithoutHexDigitsFails", "a=%zz", "two hex digits"},
    {"AnEscapeCutShortFails", "a=%4", "two hex digits"},
    {"ARawSpaceFails", "a=b c", "must be percent-encoded"},
    {"ARawHighByteFails", "a=\xe5\xb0\x8f", "must be percent-encoded"},
    {"ANameGivenTwiceFails", "type=1&type=2", "given twice"},
    {"AStrayAmpersandFails", "a=1&&b=2", "empty parameter name"},
    {"ATrailingAmpersandFails", "a=1&", "empty parameter name"},
    {"AnEmptyNameFails", "=1", "empty parameter name"},
    {"ANameWithOtherCharactersFails", "a%2Db=1", "only letters"},
};
// clang-format on

class QueryParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(QueryParse, AcceptsOrNamesTheFault) {
    eng::Result<Query> query = Query::Parse(GetParam().text);
    if (GetParam().error == nullptr) {
        // The streamed message is evaluated only when the expectation fails, so error() is not
        // read from a query that parsed.
        EXPECT_TRUE(query.has_value()) << query.error().message;
    } else {
        // The assertion leaves the test at once on failure, which keeps the next line from reading
        // an error out of a successful result.
        ASSERT_FALSE(query.has_value());
        EXPECT_THAT(query.error().message, HasSubstr(GetParam().error));
    }
}
INSTANTIATE_TEST_SUITE_P(Texts, QueryParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An escaped plus decodes to the same character that a raw plus stands for. Find tells absent from
// empty: a null pointer for a name that was not sent, a pointer to an empty string for both "_id="
// and the bare "flag".
TEST(QueryParse, DecodesUtf8AndKeepsEveryValue) {
    Query query = Query::Parse("name=%E5%B0%8F%E6%98%8E&plus=%2B&_id=&flag").value();
    EXPECT_EQ(*query.Find("name"), "\xe5\xb0\x8f\xe6\x98\x8e");
    EXPECT_EQ(*query.Find("plus"), "+");
    EXPECT_EQ(*query.Find("_id"), "");
    EXPECT_EQ(*query.Find("flag"), "");
    EXPECT_EQ(query.Find("missing"), nullptr);
}

TEST(QueryParse, RefusesMoreParametersThanAnyRequestHas) {
    std::string text = "p0=0";
    // p0 is already in the text, so counting from 1 gives exactly kMaxQueryParams parameters. The
    // names differ because a repeated one would be refused for another reason than the limit.
    for (size_t i = 1; i < kMaxQueryParams; ++i) {
        text += "&p" + std::to_string(i) + "=0";
    }
    EXPECT_TRUE(Query::Parse(text).has_value());
    EXPECT_FALSE(Query::Parse(text + "&one=more").has_value());
}

// The expected number is compared only in accepted rows; the 0 in refused rows is a filler.
struct IntCase {
    const char* name;
    const char* value;  // Raw (escaped) query value.
    bool accepted;
    int64_t expected;
};
void PrintTo(const IntCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const IntCase kIntCases[] = {
    {"Plain", "42", true, 42},
    {"Zero", "0", true, 0},
    {"NegativeInRange", "-3", true, -3},
    {"TheUpperBound", "100000", true, 100000},
    {"OneAboveTheUpperBound", "100001", false, 0},
    {"BelowTheLowerBound", "-6", false, 0},
    {"TwoToTheForty", "1099511627776", false, 0},
    {"BeyondInt64", "9223372036854775808", false, 0},
    {"MinusZero", "-0", false, 0},
    {"LeadingZero", "007", false, 0},
    {"PlusSign", "%2B1", false, 0},
    {"Space", "%201", false, 0},
    {"Fraction", "1.5", false, 0},
    {"Letters", "abc", false, 0},
    {"Empty", "", false, 0},
    {"SqlAfterTheNumber", "1%3BDROP%20TABLE%20players", false, 0},
};
// clang-format on

class QueryInt : public ::testing::TestWithParam<IntCase> {};

// Each number has one accepted spelling, so "-0", "007" and "+1" fail although they have a numeric
// value. Two to the fortieth is there because its low 32 bits are all zero: narrowed to an int
// before the range check, it would pass as 0. 9223372036854775808 is one more than int64 can hold,
// so overflow has to be noticed during reading.
TEST_P(QueryInt, ReadsOnlyCanonicalDecimalsInRange) {
    Query query = Query::Parse(std::string("n=") + GetParam().value).value();
    eng::Result<int64_t> value = query.Int("n", -5, 100000);
    ASSERT_EQ(value.has_value(), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(*value, GetParam().expected);
    } else {
        EXPECT_EQ(value.error().message, "n: expected an integer in [-5, 100000]");
    }
}
INSTANTIATE_TEST_SUITE_P(Values, QueryInt, ::testing::ValuesIn(kIntCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fallback replaces only a parameter that was not sent. One that was sent but cannot be read
// still fails, so a garbled value is not silently taken for the default.
TEST(QueryInt, NamesAMissingParameterAndFallsBackOnlyWhenAbsent) {
    Query query = Query::Parse("bad=x").value();
    EXPECT_EQ(query.Int("dstage", 0, 10).error().message, "dstage: missing");
    EXPECT_EQ(query.IntOr("dstage", 0, 0, 10).value(), 0);
    EXPECT_FALSE(query.IntOr("bad", 0, 0, 10).has_value());
}

struct TextCase {
    const char* name;
    const char* value;  // Raw (escaped) query value.
    const char* error;  // nullptr: accepted.
};
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const TextCase kTextCases[] = {
    {"Chinese", "%E5%B0%8F%E6%98%8E", nullptr},
    {"QuotesAreJustText", "O%27Bri%20%22x%22", nullptr},
    {"AnEmojiIsOneCharacter", "%F0%9F%98%80", nullptr},
    {"ExactlyTheLimit", "abcdefghij", nullptr},
    {"OneOverTheLimit", "abcdefghijk", "longer than 10"},
    {"InvalidByte", "%FF", "UTF-8"},
    {"CutShortSequence", "%E5%B0", "UTF-8"},
    {"OverlongSlash", "%C0%AF", "UTF-8"},
    {"OverlongThreeBytes", "%E0%80%AF", "UTF-8"},
    {"Surrogate", "%ED%A0%80", "UTF-8"},
    {"BeyondUnicode", "%F4%90%80%80", "UTF-8"},
    {"Newline", "a%0Ab", "control"},
    {"Nul", "a%00b", "control"},
};
// clang-format on

class QueryText : public ::testing::TestWithParam<TextCase> {};

// The UTF-8 rows reach past a simple test of lead and continuation bytes. C0 AF and E0 80 AF are
// longer spellings of "/", ED A0 80 encodes the surrogate U+D800, and F4 90 80 80 encodes
// U+110000, one past the last code point. The Nul row needs the decoded value to keep its full
// length, since a C string would end at "a" and pass.
TEST_P(QueryText, TakesValidUtf8UpToTheLimit) {
    Query query = Query::Parse(std::string("name=") + GetParam().value).value();
    eng::Result<std::string> text = query.Text("name", 10);
    if (GetParam().error == nullptr) {
        EXPECT_TRUE(text.has_value()) << text.error().message;
    } else {
        ASSERT_FALSE(text.has_value());
        EXPECT_THAT(text.error().message, HasSubstr(GetParam().error));
    }
}
INSTANTIATE_TEST_SUITE_P(Values, QueryText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only "True" and "False" count, with the capital letter. A lowercase word, a digit and a missing
// parameter all fail; none of them is read as false.
TEST(QueryBool, TakesOnlyTheClientsSpelling) {
    Query query = Query::Parse("a=True&b=False&c=true&d=1").value();
    EXPECT_TRUE(query.Bool("a").value());
    EXPECT_FALSE(query.Bool("b").value());
    EXPECT_FALSE(query.Bool("c").has_value());
    EXPECT_FALSE(query.Bool("d").has_value());
    EXPECT_FALSE(query.Bool("e").has_value());
}

TEST(QueryHexId, TakesThirtyTwoLowercaseHexDigits) {
    std::string id = "0123456789abcdef0123456789abcdef";
    // Dropping the first character of the id leaves 31 digits, one too few.
    Query query =
        Query::Parse("ok=" + id + "&upper=0123456789ABCDEF0123456789ABCDEF&short=" + id.substr(1) + "&empty=")
            .value();
    EXPECT_EQ(query.HexId("ok").value(), id);
    EXPECT_FALSE(query.HexId("upper").has_value());
    EXPECT_FALSE(query.HexId("short").has_value());
    EXPECT_FALSE(query.HexId("empty").has_value());
    // The second argument admits an empty value, as a new player sends it, but not a missing
    // parameter, which the last check shows.
    EXPECT_EQ(query.HexId("empty", true).value(), "");
    EXPECT_FALSE(query.HexId("missing", true).has_value());
}

}  // namespace
}  // namespace srv
