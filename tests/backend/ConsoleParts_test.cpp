// The console's password hashes, its operators setting and the diff its audit rows keep.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/admin/Console.h"
#include "backend/admin/Password.h"

namespace srv {
namespace {

// Checks three separate helpers of the console: password hashing, parsing of the operators setting
// and the line diff. The first two meet in the setting, where each name is paired with a hash that
// HashPassword made. No server or store is involved.
TEST(AnOperatorsPasswordHash, ChecksOnlyItsOwnPasswordAndRefusesAHashOfAnotherForm) {
    eng::Result<std::string> hash = HashPassword("correct horse battery", {.n = 1024, .r = 8, .p = 1});
    ASSERT_TRUE(hash.has_value()) << hash.error().message;
    EXPECT_TRUE(hash->starts_with("scrypt:1024:8:1:"));
    // Equal passwords give different strings, so a hash can be checked with CheckPassword but not
    // by comparing strings.
    EXPECT_NE(*hash, *HashPassword("correct horse battery", {.n = 1024, .r = 8, .p = 1})) << "salted";
    struct Case {
        std::string password;
        bool matches;
    };
    for (const Case& c : {Case{"correct horse battery", true}, Case{"correct horse batter", false},
                          Case{"correct horse battery ", false}, Case{"", false}}) {
        // A wrong password is a successful result holding false; an error is kept for a hash that
        // cannot be read.
        eng::Result<bool> checked = CheckPassword(*hash, c.password);
        ASSERT_TRUE(checked.has_value()) << checked.error().message;
        EXPECT_EQ(*checked, c.matches) << "'" << c.password << "'";
    }
    std::string good = *hash;
    // Among these are an n that is no power of two, an empty field, a non-hex digit, and costs
    // that would need 128 * 1048576 * 64 bytes, or 8 GiB.
    for (const std::string& bad : std::vector<std::string>{
             "plain", "scrypt:1000:8:1:00:00", "scrypt:1024:8:1::00", "pbkdf2:1024:8:1:00:00",
             good.substr(0, good.size() - 1) + "G", "scrypt:1048576:64:1:00:00"}) {
        EXPECT_FALSE(CheckPassword(bad, "x").has_value()) << bad;
        EXPECT_FALSE(CheckHashForm(bad).has_value()) << bad;
    }
}

TEST(TheOperatorsSetting, ReadsNamesAndHashesAndRefusesBadNamesBadHashesAndRepeats) {
    std::string hash = *HashPassword("0123456789", {.n = 1024, .r = 8, .p = 1});
    // The space after the first comma and the trailing comma are accepted and add no third
    // operator.
    eng::Result<std::vector<ConsoleOperator>> two = ParseOperators("alice=" + hash + ", bob.x=" + hash + ",");
    ASSERT_TRUE(two.has_value()) << two.error().message;
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ(two->at(1).name, "bob.x");
    EXPECT_EQ(two->at(1).hash, hash);
    for (const std::string& bad :
         std::vector<std::string>{"alice", "Alice=" + hash, "=" + hash, "alice=plaintext",
                                  "alice=" + hash + ",alice=" + hash, "a b=" + hash}) {
        EXPECT_FALSE(ParseOperators(bad).has_value()) << bad;
    }
}

TEST(TheRulesEditsDiff, ShowsTheChangedLinesBetweenTheUnchangedOnes) {
    std::string before = "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3,\n  \"d\": 4\n}\n";
    std::string after = "{\n  \"a\": 1,\n  \"b\": 20,\n  \"c\": 3,\n  \"e\": 5,\n  \"d\": 4\n}\n";
    // The single unchanged line between two edits is printed, while the runs of two at either end
    // shrink to a count.
    EXPECT_EQ(LineDiff(before, after),
              "@@ 2 lines the same\n"
              "-  \"b\": 2,\n"
              "+  \"b\": 20,\n"
              "    \"c\": 3,\n"
              "+  \"e\": 5,\n"
              "@@ 2 lines the same\n");
    EXPECT_EQ(LineDiff(before, before), "@@ 6 lines the same\n");
}

}  // namespace
}  // namespace srv
