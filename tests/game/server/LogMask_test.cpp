// What the server link's log shows of personal data: shortened ids, masked names and identity
// numbers, in URLs and in JSON replies at any depth; everything else untouched.
#include "game/server/LogMask.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Pairs of input and expected log text drive the URL and reply tests, which run MaskUrl and
// MaskReply over them. The last test calls the single-value helpers directly, mostly with short or
// empty values.
struct MaskCase {
    const char* in;
    const char* out;
};

TEST(LogMaskUrl, MasksOnlyThePersonalValues) {
    const MaskCase cases[] = {
        {"https://h/Login_VOR_Test?_id=0123456789abcdef&platform=vor&type=1",
         "https://h/Login_VOR_Test?_id=012345…&platform=vor&type=1"},
        {"https://h/Login_VOR_Test?_id=&platform=vor&type=1",
         "https://h/Login_VOR_Test?_id=&platform=vor&type=1"},
        {"https://h/f?_id=abcdefgh&type=10&name=%E5%BC%A0%20%E4%B8%89&id=11010519491231002X",
         "https://h/f?_id=abcdef…&type=10&name=***&id=11****************"},
        {"https://h/f?_id=abcdefgh&type=13&from=30&id=2", "https://h/f?_id=abcdef…&type=13&from=30&id=2"},
        {"https://h/f?_id=&type=11&code=dev%3A0123456789abcdef", "https://h/f?_id=&type=11&code=dev:01…"},
        {"https://h/Brightlake_Get?userid=abcdefgh&plat=vor&limit=3&name=x",
         "https://h/Brightlake_Get?userid=abcdef…&plat=vor&limit=3&name=***"},
        {"https://h/nothing", "https://h/nothing"},
        // A '%' without two hex digits is logged as it was sent, not dropped or refused.
        {"https://h/f?_id=a%zzbcdef&type=1", "https://h/f?_id=a%zzbc…&type=1"},
        {"https://h/f?_id=abcdefg%4", "https://h/f?_id=abcdef…"},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MaskUrl(c.in), c.out) << c.in;
    }
}

// Text that doesn't parse as JSON comes back unchanged, even if it contains a key's name.
TEST(LogMaskReply, ShortensIdsAndHidesNamesAtAnyDepth) {
    const MaskCase cases[] = {
        {R"({"_id":"0123456789","openId":"wx-abcdefg","userName":"张三","stage":3})",
         R"({"_id":"012345…","openId":"wx-abc…","userName":"***","stage":3})"},
        {R"({"a":[{"_id":"0123456789"}]})", R"({"a":[{"_id":"012345…"}]})"},
        {R"({"code":"c","message":"m"})", R"({"code":"c","message":"m"})"},
        {"not json _id", "not json _id"},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MaskReply(c.in), c.out) << c.in;
    }
}

// Values too short to shorten reveal nothing: "ab12" is all stars and the id "abc" becomes a bare
// ellipsis.
TEST(LogMaskIdNumber, KeepsTheRegionDigitsOnly) {
    EXPECT_EQ(MaskIdNumber("11010519491231002X"), "11****************");
    EXPECT_EQ(MaskIdNumber("ab12"), "****");
    EXPECT_EQ(MaskId("abc"), "…");
    EXPECT_EQ(MaskName(""), "");
}

}  // namespace
}  // namespace game
