// Tests for the GB 11643 check of the local identity stand-in, and the dev login code format.
#include "backend/rules/IdentityNumber.h"

#include <string>

#include <gtest/gtest.h>

#include "protocol/DevLoginCode.h"

namespace srv {
namespace {

// A table of one valid number and close variants of it drives the identity check, and a plain test
// covers the login code's format.
struct NumberCase {
    const char* name;
    const char* number;
    bool valid;
};
// clang-format off
const NumberCase kNumbers[] = {
    {"ARealNumberWithItsCheckX", "11010519491231002X", true},
    {"TheCheckXInLowerCase", "11010519491231002x", true},
    {"TheWrongCheckCharacter", "110105194912310021", false},
    {"SeventeenCharacters", "11010519491231002", false},
    {"NineteenCharacters", "11010519491231002X1", false},
    {"AnUnknownRegion", "10010519491231002X", false},
    {"TheThirtiethOfFebruary", "110105194902300020", false},
    {"ALetterAmongTheDigits", "1101051949123100AX", false},
    {"LeadingZero", "01010519491231002X", false},
};
// clang-format on

class IdentityNumberCheck : public ::testing::TestWithParam<NumberCase> {};

// The February row carries a correct check character: its weighted digits sum to 155, 155 mod 11
// is 1, and that maps to 0. Only a check of the date itself can refuse it. The valid number sums
// to 167, remainder 2, which maps to X.
TEST_P(IdentityNumberCheck, AcceptsOnlyNumbersThatPassGb11643) {
    EXPECT_EQ(IsValidIdentityNumber(GetParam().number), GetParam().valid);
}
INSTANTIATE_TEST_SUITE_P(Numbers, IdentityNumberCheck, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

// Each refused code breaks one rule: uppercase digits, 31 digits instead of 32, another prefix.
TEST(DevLoginCode, IsDevAndThirtyTwoLowercaseHexDigits) {
    EXPECT_TRUE(protocol::IsValidDevLoginCode("dev:0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(protocol::IsValidDevLoginCode("dev:0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(protocol::IsValidDevLoginCode("dev:0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(protocol::IsValidDevLoginCode("wx:0123456789abcdef0123456789abcdef"));
}

}  // namespace
}  // namespace srv
