// Tests for PlayerPrefs: values persist through the facade, use before Open still works (with one
// warning), and failed writes are warned once with their key.
#include "engine/storage/PlayerPrefs.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Every test starts and ends without a store, so none sees another's values.
class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Close(); }
    void TearDown() override { PlayerPrefs::Close(); }
    LogCapture quiet_;  // The tests provoke warnings on purpose.
};

using PlayerPrefsOnAFile = PlayerPrefsTest;
using PlayerPrefsBeforeOpen = PlayerPrefsTest;
using PlayerPrefsOnAFullDisk = PlayerPrefsTest;

// The values go through a real file: Close drops the open store, so the second half can pass only
// if Save and Close left the data on disk.
TEST_F(PlayerPrefsOnAFile, KeepsValuesAcrossCloseAndOpen) {
    TempDir dir;
    ASSERT_TRUE(PlayerPrefs::Open(dir.File("prefs.db")));
    PlayerPrefs::SetInt("coin", 120);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("name", "小明");
    PlayerPrefs::Save();
    PlayerPrefs::Close();

    ASSERT_TRUE(PlayerPrefs::Open(dir.File("prefs.db")));
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 120);
    // 0.75 has an exact binary form, so an exact compare is fair here; a value such as 0.1 could
    // round if it were stored in another width.
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "小明");
    PlayerPrefs::DeleteKey("coin");
    EXPECT_FALSE(PlayerPrefs::HasKey("coin"));
    // "name" survived DeleteKey("coin"), so its absence afterwards is the work of DeleteAll.
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST_F(PlayerPrefsOnAFile, AFailedOpenKeepsTheStoreInUse) {
    TempDir dir;
    ASSERT_TRUE(PlayerPrefs::Open(dir.File("prefs.db")));
    PlayerPrefs::SetInt("coin", 9);
    // TempDir creates only its own folder, so this path has no parent and the database cannot be
    // created. The new store has to open before the old one is let go.
    EXPECT_FALSE(PlayerPrefs::Open(dir.File("missing-folder/prefs.db")));
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 9);
    EXPECT_EQ(PlayerPrefs::Store().Path(), dir.File("prefs.db"));
}

TEST_F(PlayerPrefsBeforeOpen, WarnsOnceAndKeepsValuesInMemory) {
    LogCapture log;
    PlayerPrefs::SetInt("coin", 3);
    PlayerPrefs::SetString("name", "a");
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "a");
    // Two writes and two reads ran without a store, and together they may warn only once.
    EXPECT_EQ(log.Count("before Open"), 1);
    EXPECT_EQ(PlayerPrefs::Store().Path(), ":memory:");
}

TEST_F(PlayerPrefsOnAFullDisk, WarnsOnceWithTheKeyAndKeepsTheOldValue) {
    ASSERT_TRUE(PlayerPrefs::Open(":memory:"));
    PlayerPrefs::SetInt("coin", 1);
    PlayerPrefs::Store().InjectFaultForTesting(SQLITE_FULL);
    // Created after the good write and the fault, so it counts only what the failing SetInt logs.
    LogCapture log;
    PlayerPrefs::SetInt("coin", 2);
    EXPECT_EQ(log.Count("[warn]"), 1);
    EXPECT_TRUE(log.Contains("SetInt('coin')"));
    // The failed write of 2 must leave the stored 1 readable.
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 1);
}

}  // namespace
}  // namespace eng
