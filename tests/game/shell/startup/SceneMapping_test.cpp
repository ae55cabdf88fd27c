// The battle table's look by theme: the first entry for themes 0 to 2's predecessor rule, then
// one entry per theme, wrapping round the list.
#include "game/shell/startup/SceneMapping.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace game {
namespace {

// Reads a four-entry list and checks which entry each theme number gets, then checks the shipped
// list and the refusal of malformed input. Theme 0 takes the first entry and a theme n above it
// takes entry (n - 1) modulo the list's size.
TEST(SceneMappingTest, ThemesPickTheirEntryAndWrapAroundTheList) {
    SceneMapping m;
    ASSERT_TRUE(m.Read(nlohmann::json::parse(R"([{"mat": {"color": "#FF0000"}}, {"mat": {"color": "#00FF00"}},
        {"mat": {"color": "#0000FF"}}, {"mat": {"color": "#FFFFFF"}}])")));
    // Finds the index by address, so it depends on GetSceneMat returning a reference into _mapping
    // itself. A reference to anything else gives -1.
    auto entry = [&](int theme) {
        for (size_t i = 0; i < m._mapping.size(); ++i) {
            if (&m.GetSceneMat(theme) == &m._mapping[i]) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    EXPECT_EQ(entry(0), 0);
    EXPECT_EQ(entry(1), 0);
    EXPECT_EQ(entry(2), 1);
    EXPECT_EQ(entry(4), 3);
    // (5 - 1) % 4 = 0, the first theme to wrap.
    EXPECT_EQ(entry(5), 0);
    EXPECT_EQ(entry(6), 1) << "with 4 entries theme 6 wraps to the second";
}

TEST(SceneMappingTest, TheShippedAssetLoadsAndABrokenOneIsRefused) {
    eng::LogCapture quiet;
    SceneMapping::ResetInstance();
    EXPECT_GE(SceneMapping::instance()._mapping.size(), 3u);
    EXPECT_NE(SceneMapping::instance().GetSceneMat(9).mat, nullptr);
    SceneMapping bad;
    EXPECT_FALSE(bad.Read(nlohmann::json::parse(R"([{"left": "x"}])")));
    EXPECT_FALSE(bad.Read(nlohmann::json::parse(R"({"mat": {}})")));
    EXPECT_NE(SceneMapping{}.GetSceneMat(3).mat, nullptr) << "an empty list still gives a table";
}

}  // namespace
}  // namespace game
