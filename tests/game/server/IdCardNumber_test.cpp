// The identity number's local format check: length, digits, region, birth date and the MOD 11-2
// check character; what is rejected quietly and what is logged (masked).
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/server/CertificateUI.h"

namespace game {
namespace {

// Each row of the case table pairs one identity number with two expected results: whether the
// format check accepts it and whether it leaves a log line. The parameterised test feeds every row
// to CheckChinaIDCardNumberFormat and compares both, so a number refused for the wrong reason can
// still fail on the log. A last, separate test pins down the masked form of a number.
struct IdCase {
    const char* name;
    const char* number;
    bool valid;
    bool warns;  // A malformed number is logged; a merely wrong one is not.
};
// clang-format off
const IdCase kIdCases[] = {
    {"ValidWithLowerX", "11010519491231002x", true, false},
    {"UpperXStandsForTheLowerCheckCharacter", "11010519491231002X", true, false},
    {"RemainderTwoPassesWithX", "11010519900307005x", true, false},
    {"RemainderTwoFailsWithTheDigitTwo", "110105199003070052", false, false},
    {"RemainderZeroPassesOnlyWithOne", "110105199003070041", true, false},
    {"RemainderZeroFailsWithZero", "110105199003070040", false, false},
    {"RemainderZeroFailsWithX", "11010519900307004x", false, false},
    {"ALeapDayIsADate", "320102198802294565", true, false},
    {"SeventeenCharactersAreRejectedQuietly", "11010519491231002", false, false},
    {"NineteenCharactersAreRejectedQuietly", "11010519491231002x1", false, false},
    {"EmptyIsRejectedQuietly", "", false, false},
    {"ALeadingZeroFailsTheFirstSeventeen", "010105199003070013", false, false},
    {"PrefixTenIsNoRegion", "100105199003070015", false, false},
    {"ThirtiethOfFebruaryIsNoDate", "11010519900230001x", false, true},
    {"MonthThirteenIsNoDate", "110105199013070011", false, true},
    {"LettersAmongTheFirstSeventeen", "11010519A91231002x", false, true},
    {"ASignAmongTheFirstSeventeen", "-1010519491231002x", false, false},
    {"ALetterOtherThanXLast", "11010519491231002a", false, true},
    {"SpacesAreNotDigits", "110105 9491231002x", false, true},
};
// clang-format on

class IdNumberFormat : public ::testing::TestWithParam<IdCase> {};

// The check character comes from a weighted sum modulo 11. The 17 digits 11010519900307005 sum to
// 178, remainder 2, which calls for x; ending in 4 instead, they sum to 176, remainder 0, which
// calls for 1.
TEST_P(IdNumberFormat, IsCheckedAsTheNationalStandardSays) {
    const IdCase& c = GetParam();
    // Must exist before the check runs, or its warning would be missed.
    eng::LogCapture log;
    EXPECT_EQ(CertificateUI::CheckChinaIDCardNumberFormat(c.number), c.valid);
    // Compares both ways, so a quiet rejection that starts to log fails too.
    EXPECT_EQ(log.Contains("CheckChinaIDCardNumber 身份证校验失败  号码:"), c.warns);
    if (c.warns) {
        EXPECT_FALSE(log.Contains(c.number)) << "the number is logged masked";
    }
}
INSTANTIATE_TEST_SUITE_P(Numbers, IdNumberFormat, ::testing::ValuesIn(kIdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IdNumberMaskedLook, ShowsTheFirstThreeAndTheLastTwo) {
    // Three characters stay in front and two at the end; a four-character text is starred whole.
    EXPECT_EQ(CertificateUI::MaskedLook("11010519491231002X"), "110*************2X");
    EXPECT_EQ(CertificateUI::MaskedLook("1234"), "****");
    EXPECT_EQ(CertificateUI::MaskedLook(""), "");
}

}  // namespace
}  // namespace game
