// Tests for KeyValueStore: values and types round-trip, survive a killed process, damaged files
// are moved aside and salvaged, and failed writes name their key.
#include "engine/storage/KeyValueStore.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using test::TempDir;

// Warnings are the expected outcome in these tests; keep them off the test log.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Key(int i) {
    return fmt::format("toy/{:03}", i);
}
// Long enough that 300 of them span a dozen pages, so one page can be damaged on its own.
std::string Value(int i) {
    return fmt::format("{:0>100}", i);
}
constexpr int kManyKeys = 300;

// Leaves a closed store of kManyKeys strings at path, everything checkpointed into the main file.
void WriteManyKeys(const std::string& path) {
    KeyValueStore store = KeyValueStore::Open(path).value();
    for (int i = 0; i < kManyKeys; ++i) {
        ASSERT_TRUE(store.SetString(Key(i), Value(i)));
    }
}

TEST(KeyValueStoreRoundTrip, ReadsBackEveryTypeAndEdgeValue) {
    KeyValueStore store = KeyValueStore::Open(":memory:").value();
    const std::vector<int> ints = {INT_MIN, -1, 0, 1, INT_MAX};
    const std::vector<float> floats = {-0.0f, 1.5f, -FLT_MAX, FLT_MAX, FLT_TRUE_MIN, INFINITY, -INFINITY};
    const std::vector<std::string> strings = {"", "金币 x3", std::string("nul\0inside", 10),
                                              std::string(100000, 'z')};
    for (size_t i = 0; i < ints.size(); ++i) {
        ASSERT_TRUE(store.SetInt(fmt::format("int/{}", i), ints[i]));
    }
    for (size_t i = 0; i < floats.size(); ++i) {
        ASSERT_TRUE(store.SetFloat(fmt::format("float/{}", i), floats[i]));
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        ASSERT_TRUE(store.SetString(fmt::format("string/{}", i), strings[i]));
    }

    for (size_t i = 0; i < ints.size(); ++i) {
        EXPECT_EQ(store.GetInt(fmt::format("int/{}", i), 42), ints[i]) << i;
    }
    for (size_t i = 0; i < floats.size(); ++i) {
        float read = store.GetFloat(fmt::format("float/{}", i), 42.0f);
        EXPECT_EQ(read, floats[i]) << i;
        EXPECT_EQ(std::signbit(read), std::signbit(floats[i])) << i;
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(store.GetString(fmt::format("string/{}", i), "default"), strings[i]) << i;
    }
}

TEST(KeyValueStoreTypeMismatch, ReadsTheDefaultForEveryOtherType) {
    KeyValueStore store = KeyValueStore::Open(":memory:").value();
    ASSERT_TRUE(store.SetInt("int", 7));
    ASSERT_TRUE(store.SetFloat("float", 2.5f));
    ASSERT_TRUE(store.SetString("string", "12"));  // Looks like a number; still a string.

    EXPECT_EQ(store.GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("int", "def"), "def");
    EXPECT_EQ(store.GetInt("float", -1), -1);
    EXPECT_EQ(store.GetString("float", "def"), "def");
    EXPECT_EQ(store.GetInt("string", -1), -1);
    EXPECT_EQ(store.GetFloat("string", -1.0f), -1.0f);
    for (const char* key : {"int", "float", "string"}) {
        EXPECT_TRUE(store.HasKey(key)) << key;
    }
    EXPECT_FALSE(store.HasKey("missing"));
}

TEST(KeyValueStoreTypeMismatch, ASetOfAnotherTypeReplacesTheValue) {
    KeyValueStore store = KeyValueStore::Open(":memory:").value();
    ASSERT_TRUE(store.SetInt("level", 3));
    ASSERT_TRUE(store.SetString("level", "three"));
    EXPECT_EQ(store.GetInt("level", -1), -1);
    EXPECT_EQ(store.GetString("level"), "three");
}

TEST(KeyValueStoreDelete, RemovesOneKeyThenAll) {
    KeyValueStore store = KeyValueStore::Open(":memory:").value();
    ASSERT_TRUE(store.SetInt("a", 1));
    ASSERT_TRUE(store.SetInt("b", 2));
    ASSERT_TRUE(store.DeleteKey("a"));
    ASSERT_TRUE(store.DeleteKey("never-set"));
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("b"), 2);
    ASSERT_TRUE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("b"));
}

TEST(KeyValueStoreAfterSigkill, ReadsBackEveryCommittedValue) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    constexpr int kCount = 200;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child writes, reports, and then waits to be killed mid-life: no destructor, no
        // close, no checkpoint. Only what each Set committed can survive.
        ::close(ready[0]);
        bool ok = false;
        if (Result<KeyValueStore> store = KeyValueStore::Open(path)) {
            ok = true;
            for (int i = 0; i < kCount; ++i) {
                ok = ok && store->SetInt(fmt::format("int/{}", i), i * 7) &&
                     store->SetFloat("float", 0.25f) &&
                     store->SetString(fmt::format("string/{}", i), Value(i));
            }
            char status = ok ? 'K' : 'F';
            [[maybe_unused]] ssize_t written = ::write(ready[1], &status, 1);
            for (;;) {
                ::pause();
            }
        }
        ::_exit(3);
    }
    ::close(ready[1]);
    char status = 0;
    ssize_t got = 0;
    do {
        got = ::read(ready[0], &status, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int waitStatus = 0;
    ASSERT_EQ(::waitpid(child, &waitStatus, 0), child);
    ASSERT_EQ(got, 1) << "the child died before it finished writing";
    ASSERT_EQ(status, 'K') << "a write failed in the child";
    ASSERT_TRUE(WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL);
    // The values live only in the WAL at this point, so reopening has to recover them from it.
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);

    KeyValueStore reopened = KeyValueStore::Open(path).value();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(reopened.GetInt(fmt::format("int/{}", i), -1), i * 7) << i;
        EXPECT_EQ(reopened.GetString(fmt::format("string/{}", i)), Value(i)) << i;
    }
    EXPECT_EQ(reopened.GetFloat("float"), 0.25f);
}

// After a corrupt file was replaced: the warning names both files, the damaged bytes are kept
// unchanged beside the store, and the fresh store takes writes.
void ExpectMovedAsideAndUsable(const LogCapture& log, const std::string& path, const std::string& aside,
                               const std::string& badBytes, KeyValueStore& store) {
    EXPECT_EQ(log.Count("[warn] [store]"), 1);
    EXPECT_TRUE(log.Contains(fmt::format("Open('{}')", path)));
    EXPECT_TRUE(log.Contains(aside));
    EXPECT_EQ(ReadBytes(aside), badBytes);
    ASSERT_TRUE(store.SetInt("after", 5));
    EXPECT_EQ(store.GetInt("after"), 5);
}

// Keys of WriteManyKeys still in store; a salvaged key must carry its exact value.
int CountSalvaged(const KeyValueStore& store) {
    int kept = 0;
    for (int i = 0; i < kManyKeys; ++i) {
        if (store.HasKey(Key(i))) {
            EXPECT_EQ(store.GetString(Key(i)), Value(i)) << Key(i);
            ++kept;
        }
    }
    return kept;
}

TEST(KeyValueStoreOnACorruptFile, GarbageAndItsWalAreMovedAsideBesideEarlierOnes) {
    LogCapture quiet;  // The warnings below are expected.
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    std::mt19937 bytes(1234);
    std::string garbage;
    for (int i = 0; i < 8192; ++i) {
        garbage += static_cast<char>(bytes() & 0xff);
    }
    WriteBytes(path, garbage);
    WriteBytes(path + "-wal", "not a wal");
    WriteBytes(path + ".corrupt-1", "an earlier casualty");

    LogCapture log;
    Result<KeyValueStore> store = KeyValueStore::Open(path);
    ASSERT_TRUE(store) << store.error().message;

    ExpectMovedAsideAndUsable(log, path, path + ".corrupt-2", garbage, *store);
    EXPECT_EQ(ReadBytes(path + ".corrupt-2-wal"), "not a wal");
    EXPECT_EQ(ReadBytes(path + ".corrupt-1"), "an earlier casualty");
    EXPECT_TRUE(log.Contains("the 0 keys"));
}

TEST(KeyValueStoreOnACorruptFile, ATruncatedFileGivesUpOnlyTheMissingPages) {
    LogCapture quiet;  // The warnings below are expected.
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    WriteManyKeys(path);
    ASSERT_FALSE(fs::exists(path + "-wal"));
    fs::resize_file(path, fs::file_size(path) / 3);
    const std::string truncated = ReadBytes(path);

    LogCapture log;
    Result<KeyValueStore> store = KeyValueStore::Open(path);
    ASSERT_TRUE(store) << store.error().message;

    int kept = CountSalvaged(*store);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kManyKeys);
    ExpectMovedAsideAndUsable(log, path, path + ".corrupt-1", truncated, *store);
    EXPECT_TRUE(log.Contains(fmt::format("the {} keys", kept)));
}

TEST(KeyValueStoreOnACorruptFile, ADamagedPageCostsOnlyTheKeysOnThatPage) {
    LogCapture quiet;  // The warnings below are expected.
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    WriteManyKeys(path);
    std::string file = ReadBytes(path);
    // The page size sits big-endian at offset 16 of the header; leaf pages of a table tree start
    // with type byte 0x0d, of an index tree (a WITHOUT ROWID table) with 0x0a.
    const size_t pageSize =
        (static_cast<unsigned char>(file[16]) << 8) | static_cast<unsigned char>(file[17]);
    std::vector<size_t> leaves;
    for (size_t page = 1; page < file.size() / pageSize; ++page) {  // Page 0 holds the schema.
        unsigned char type = static_cast<unsigned char>(file[page * pageSize]);
        if (type == 0x0a || type == 0x0d) {
            leaves.push_back(page);
        }
    }
    ASSERT_GE(leaves.size(), 4u);
    const size_t damaged = leaves[leaves.size() / 2];
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(damaged * pageSize), pageSize, '\xff');
    WriteBytes(path, file);

    LogCapture log;
    Result<KeyValueStore> store = KeyValueStore::Open(path);
    ASSERT_TRUE(store) << store.error().message;

    // Every other leaf is read, from the front or from the back of the key order.
    const int perLeaf = kManyKeys / static_cast<int>(leaves.size());
    int kept = CountSalvaged(*store);
    EXPECT_GE(kept, kManyKeys - 2 * perLeaf);
    EXPECT_LT(kept, kManyKeys);
    EXPECT_TRUE(store->HasKey(Key(0)));
    EXPECT_TRUE(store->HasKey(Key(kManyKeys - 1)));
    ExpectMovedAsideAndUsable(log, path, path + ".corrupt-1", file, *store);
}

struct WriteCase {
    const char* name;  // Read as part of the test name; also the call the message must name.
    std::function<Result<void>(KeyValueStore&)> write;  // Writes key "progress/42".
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}
const WriteCase kWriteCases[] = {
    {"SetInt", [](KeyValueStore& s) { return s.SetInt("progress/42", 2); }},
    {"SetFloat", [](KeyValueStore& s) { return s.SetFloat("progress/42", 2.0f); }},
    {"SetString", [](KeyValueStore& s) { return s.SetString("progress/42", "2"); }},
    {"DeleteKey", [](KeyValueStore& s) { return s.DeleteKey("progress/42"); }},
};

class KeyValueStoreOnAFullDisk : public ::testing::TestWithParam<WriteCase> {};

TEST_P(KeyValueStoreOnAFullDisk, ReportsTheKeyAndKeepsTheOldValue) {
    KeyValueStore store = KeyValueStore::Open(":memory:").value();
    ASSERT_TRUE(store.SetInt("progress/42", 1));
    store.InjectFaultForTesting(SQLITE_FULL);

    Result<void> saved = GetParam().write(store);
    ASSERT_FALSE(saved.has_value());
    EXPECT_THAT(saved.error().message, HasSubstr(fmt::format("{}('progress/42')", GetParam().name)));
    EXPECT_THAT(saved.error().message, HasSubstr("database or disk is full"));
    EXPECT_EQ(store.GetInt("progress/42"), 1);
    // The fault was for one write; the next goes through.
    EXPECT_TRUE(GetParam().write(store));
}
INSTANTIATE_TEST_SUITE_P(Writes, KeyValueStoreOnAFullDisk, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyValueStoreSetFloat, RefusesNaNAndKeepsTheOldValue) {
    KeyValueStore store = KeyValueStore::Open(":memory:").value();
    ASSERT_TRUE(store.SetFloat("speed", 1.5f));
    Result<void> saved = store.SetFloat("speed", std::nanf(""));
    ASSERT_FALSE(saved.has_value());
    EXPECT_THAT(saved.error().message, HasSubstr("SetFloat('speed')"));
    EXPECT_EQ(store.GetFloat("speed"), 1.5f);
}

TEST(KeyValueStoreOpen, FailsWithThePathWhenTheFolderIsMissing) {
    TempDir dir;
    const std::string path = dir.File("no-such-folder/prefs.db");
    Result<KeyValueStore> store = KeyValueStore::Open(path);
    ASSERT_FALSE(store.has_value());
    EXPECT_THAT(store.error().message, HasSubstr(path));
}

}  // namespace
}  // namespace eng
