// The cached ranking list reads back with its ten rows, however short the server's list was.
#include "game/gamedata/GlobalData.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// The cache belongs to the process, so the test clears it first, to show that an empty cache reads
// as no value, and again at the end, so later tests do not see its rows.
TEST(GlobalDataRanks, AShortListIsPaddedToTenUnrankedRows) {
    GlobalData::ResetProcessState();
    EXPECT_FALSE(GlobalData::ranks().has_value()) << "nothing cached, nothing made up";

    auto parsed = RanksData::Parse(R"({"datas":[{"name":"阿红","trophy":90},{"name":"小明","trophy":70},
        {"name":"Lee","trophy":12}],"myrank":2,"oldrank":5})");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    GlobalData::SetRanks(*parsed);
    const auto& ranks = GlobalData::ranks();
    ASSERT_EQ(ranks->datas.size(), 10u);
    EXPECT_EQ(ranks->datas[2].name, "Lee");
    // Indexes 0 to 2 came from the reply; 3 to 9 are the seven rows SetRanks added.
    for (size_t i = 3; i < 10; ++i) {
        EXPECT_EQ(ranks->datas[i].name, "未上榜") << i;
        EXPECT_EQ(ranks->datas[i].trophy, 0) << i;
    }
    EXPECT_EQ(ranks->myrank, 2);
    EXPECT_EQ(ranks->oldrank, 5);

    RanksData full;
    full.datas.assign(12, RankData{"x", 1});
    GlobalData::SetRanks(full);
    EXPECT_EQ(GlobalData::ranks()->datas.size(), 12u) << "a long list is left as it came";
    GlobalData::ResetProcessState();
}

TEST(GlobalDataRanks, AReplyThatIsNotARankingIsRefused) {
    // Four ways to fail: no JSON at all, a root that is not an object, a list member of another
    // type, a number sent as text.
    for (const char* bad : {"", "[]", R"({"datas":5})", R"({"myrank":"one"})"}) {
        EXPECT_FALSE(RanksData::Parse(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace game
