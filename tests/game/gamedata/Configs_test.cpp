// Tests for the Configs loader on small resources of our own: the section lookup, how headers and
// cells are read, the faults it reports (section, row, column) and the server copies.
#include "game/gamedata/Configs.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Serves `text` as "Configs/base" for the test's lifetime; the shipped file is back afterwards.
class ConfigsFromText : public ::testing::Test {
protected:
    // Update has to follow the removal, so that tables filled from the test's text are dropped and
    // later reads go to the shipped resource.
    void TearDown() override {
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
    }
    // Swaps in a new text and forgets the tables read so far, so one test can serve several texts
    // in turn. Tests read a table first and look for its error afterwards.
    static void Serve(std::string text) {
        eng::Resources::RegisterText("Configs/base", std::move(text));
        Configs::Update();
    }
    // The one configuration error logged so far, or "" when there is none.
    std::string LoggedError() const {
        // Returns the first line that carries the error marker. Further errors would go unnoticed
        // here, so tests that care about the number count the marker in log_ as well.
        for (const std::string& line : log_.Lines()) {
            if (line.find("【解析错误】") != std::string::npos) {
                return line;
            }
        }
        return "";
    }
    // As a member it is destroyed after TearDown, so it still captures what the final Update may
    // log.
    eng::LogCapture log_;  // Quiet: the tests provoke configuration errors on purpose.
};

// ---- section lookup ------------------------------------------------------------------------

class ConfigsSectionLookup : public ConfigsFromText {};

// The text after the section name, with or without brackets, must not spoil the match. Reading
// both tables also shows that the first section ends at the separator and doesn't run into the
// second.
TEST_F(ConfigsSectionLookup, MatchesANameLineThatCarriesADescription) {
    Serve("########\ncombo 连击\nid-interval\n1&6\n########\nglobal 全局参数(说明)\nid-variable\n1&200\n");
    ASSERT_EQ(Configs::global().count(1), 1u);
    EXPECT_EQ(Configs::global().at(1).variable, 200);
    EXPECT_EQ(Configs::combo().at(1).interval, 6);
}

// The two names share a prefix, so their order matters: with redPacket first, its lookup stops at
// the right section, and the longer name can match just its own line.
TEST_F(ConfigsSectionLookup, ReadsRedPacketAndRedPacketGlobalFromTheirOwnSectionsInThatOrder) {
    Serve("########\nredPacket\nlevel-money\n1&2.5\n########\nredPacketGlobal\nid-parm\n1&0.3\n");
    ASSERT_EQ(Configs::redPacket().size(), 1u);
    EXPECT_FLOAT_EQ(Configs::redPacket().at(1).money, 2.5f);
    EXPECT_FLOAT_EQ(Configs::redPacketGlobal().at(1).parm, 0.3f);
}

// The lookup is a prefix test, so a "redPacketGlobal" section placed first answers to "redPacket".
// Its header then names a field redPacketItem lacks: a reported fault, not a table of wrong rows.
TEST_F(ConfigsSectionLookup, ReportsRedPacketGlobalPlacedFirstInsteadOfReadingItAsTheLadder) {
    // The search for redPacket stops at the redPacketGlobal line and meets the header id-parm,
    // whose first column is already unknown to redPacketItem. The longer name still finds its
    // section, so that table loads as usual.
    Serve("########\nredPacketGlobal\nid-parm\n1&0.3\n########\nredPacket\nlevel-money\n1&2.5\n");
    EXPECT_THAT(Configs::redPacket(), IsEmpty());
    EXPECT_THAT(LoggedError(),
                HasSubstr("section 'redPacket', header, column 1: 'id' is not a field of redPacketItem"));
    EXPECT_FLOAT_EQ(Configs::redPacketGlobal().at(1).parm, 0.3f);
}

// ---- headers and cells ---------------------------------------------------------------------

class ConfigsRows : public ConfigsFromText {};

TEST_F(ConfigsRows, TakeTheirColumnsFromTheHeaderInAnyOrder) {
    // The header has spaces at both ends and runs of hyphens. Empty pieces between hyphens don't
    // count as columns, so the four names line up with the four cells 3, 90, 6 and 1|2.
    Serve("########\nstage\n id--times-toyNumber---toyGroup \n3&90&6&1|2\n");
    const Configs::stageItem& row = Configs::stage().at(3);
    EXPECT_EQ(row.id, 3);
    EXPECT_EQ(row.times, 90);
    EXPECT_EQ(row.toyNumber, 6);
    EXPECT_THAT(row.toyGroup, ElementsAre(1, 2));
    EXPECT_EQ(row.gold, 0);  // Not in the header: stays at its default.
}

// The first cell serves twice, as the map key and as the item's own key field, which is `rank` in
// one table and `level` in the other. A loader that filled a field called id would leave both at
// 0.
TEST_F(ConfigsRows, FillTheKeyFieldFromColumnOneWhateverItIsCalled) {
    Serve("########\nrankReward\nrank-stars\n101&30\n########\nredPacket\nlevel-money-stage\n4&1.5&15\n");
    EXPECT_EQ(Configs::rankReward().at(101).rank, 101);
    EXPECT_EQ(Configs::rankReward().at(101).stars, 30);
    EXPECT_EQ(Configs::redPacket().at(4).level, 4);
    EXPECT_EQ(Configs::redPacket().at(4).stage, 15);
}

TEST_F(ConfigsRows, ReadAnEmptyListCellInTheLastColumnAsAnEmptyList) {
    // The closing & in 1&4& makes a third, empty cell, so the row is complete. An empty list is a
    // valid value, unlike an empty int cell, which is rejected further down.
    Serve("########\nstage\nid-toyNumber-useNumber\n1&4&\n2&5&1|2\n");
    EXPECT_THAT(Configs::stage().at(1).useNumber, IsEmpty());
    EXPECT_THAT(Configs::stage().at(2).useNumber, ElementsAre(1, 2));
}

// Key 1 comes twice, so the table ends with two rows and the value 30. The message counts rows
// within the section, hence row 3, and the repeat doesn't empty the table as a fault would.
TEST_F(ConfigsRows, KeepTheLaterOfTwoRowsWithOneKeyAndSayWhichRowRepeats) {
    Serve("########\nglobal\nid-variable\n1&10\n2&20\n1&30\n");
    ASSERT_EQ(Configs::global().size(), 2u);
    EXPECT_EQ(Configs::global().at(1).variable, 30);
    EXPECT_TRUE(log_.Contains("section 'global', row 3: key 1 appears again"));
}

// Blank lines, Windows line ends, notes after the last column, spaces and '+' around numbers.
TEST_F(ConfigsRows, TolerateWhatEditorsAndDesignersLeaveInTheText) {
    // Row 1 has four cells for three columns, and the extra one is ignored. Row 2 ends in an empty
    // text cell, which is allowed, and the last separator has no section after it. None of this
    // may log an error.
    Serve("\r\n########\r\nsignIn\r\nid-money-item\r\n1&0.3&金币 x1&note\r\n\r\n2& +0.5 &\r\n########\r\n");
    ASSERT_EQ(Configs::signIn().size(), 2u);
    EXPECT_FLOAT_EQ(Configs::signIn().at(1).money, 0.3f);
    EXPECT_EQ(Configs::signIn().at(1).item, "金币 x1");
    EXPECT_FLOAT_EQ(Configs::signIn().at(2).money, 0.5f);
    EXPECT_EQ(Configs::signIn().at(2).item, "");
    EXPECT_EQ(LoggedError(), "");
}

// The int reader is our own (trimming and '+' included), so its edges are tested here.
TEST_F(ConfigsRows, ReadIntCellsOverTheWholeIntRange) {
    // Holds both ends of the 32-bit range, leading zeros read as decimal, a plus sign, a tab and a
    // space around a number, and minus zero. The values are collected in key order, 1 to 6.
    Serve("########\nglobal\nid-variable\n1&-2147483648\n2&2147483647\n3&007\n4&+5\n5&\t-12 \n6&-0\n");
    std::vector<int> values;
    for (const auto& [id, row] : Configs::global()) {
        values.push_back(row.variable);
    }
    EXPECT_THAT(values, ElementsAre(INT32_MIN, INT32_MAX, 7, 5, -12, 0));
}

TEST_F(ConfigsRows, RejectIntCellsThatAreNotExactlyOneInt) {
    // The first two cells lie one step outside the range. The others have a doubled or lone sign,
    // two numbers, a decimal point, nothing at all, a hex prefix or a digit that is not ASCII. One
    // such cell empties the table, not just its row.
    for (const char* cell : {"2147483648", "-2147483649", "--1", "+-1", "1 2", "1.0", "", "+", "0x10", "١"}) {
        Serve(std::string("########\nglobal\nid-variable\n1&") + cell + "\n");
        EXPECT_THAT(Configs::global(), IsEmpty()) << "'" << cell << "'";
    }
}

// ---- faults of the resource ----------------------------------------------------------------

struct FaultCase {
    const char* name;
    std::string text;
    // A function and not a number, because the table can be read only after the test has served
    // `text`, and reading it is what brings the fault to light.
    std::function<size_t()> rowsLoaded;  // Size of the table that should have come out empty.
    std::vector<std::string> reported;   // Each must appear in the logged error.
};
// GoogleTest finds this overload through the namespace of FaultCase and prints the case's name in
// place of the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Gives the table access a plain function that the cases below can store; the call itself makes
// the table load.
size_t StageRows() {
    return Configs::stage().size();
}
size_t RedPacketRows() {
    return Configs::redPacket().size();
}

const std::string kStageHead = "########\nstage\nid-toyNumber-times-toyGroup\n";

// clang-format off
const FaultCase kFaultCases[] = {
    {"UnknownHeaderField", "########\nstage\nid-toyNumbr-times\n1&4&90\n", StageRows,
     {"Configs/base line 3: section 'stage', header, column 2: 'toyNumbr' is not a field of stageItem"}},
    {"KeyFieldNotInColumnOne", "########\nstage\ntoyNumber-id\n4&1\n", StageRows,
     {"section 'stage', header, column 1: 'toyNumber'", "key field 'id'"}},
    {"ShortRowAfterGoodRows", kStageHead + "1&4&90&1\n2&5&100\n", StageRows,
     {"line 5: section 'stage', row 2: 3 cells", "column 4 'toyGroup' is missing"}},
    {"IntThatDoesNotParse", kStageHead + "1&4&9O&1\n", StageRows,
     {"line 4: section 'stage', row 1, column 3 'times': expected an int, got '9O'"}},
    {"IntOutOfRange", kStageHead + "1&4&99999999999&1\n", StageRows,
     {"row 1, column 3 'times'", "'99999999999'"}},
    {"ListPieceThatDoesNotParse", kStageHead + "1&4&90&1||2\n", StageRows,
     {"row 1, column 4 'toyGroup': expected ints separated by '|'", "got '1||2'"}},
    {"KeyThatDoesNotParse", kStageHead + "1&4&90&1\nx2&4&90&1\n", StageRows,
     {"row 2, column 1 'id': expected an int key, got 'x2'"}},
    {"LineOfOnlySpaces", kStageHead + "1&4&90&1\n  \n2&4&90&1\n", StageRows,
     {"section 'stage', row 2: 1 cell, but the header has 4 columns"}},
    {"FloatWithADecimalComma", "########\nredPacket\nlevel-money\n1&0,5\n", RedPacketRows,
     {"section 'redPacket', row 1, column 2 'money':",
      "expected a number with '.' as decimal point, got '0,5'"}},
    {"FloatThatIsNoNumber", "########\nredPacket\nlevel-money\n1&inf\n", RedPacketRows,
     {"column 2 'money'", "got 'inf'"}},
    {"SectionWithoutHeader", "########\nstage\n########\nglobal\nid-variable\n1&1\n", StageRows,
     {"section 'stage' has no header line"}},
    {"MissingSection", "########\nglobal\nid-variable\n1&1\n", StageRows,
     {"Configs/base: no section 'stage'"}},
};
// clang-format on

class ConfigsFault : public ConfigsFromText, public ::testing::WithParamInterface<FaultCase> {};

// Rows before the fault are dropped too: in ShortRowAfterGoodRows the first row is valid, yet the
// size is 0. The marker is counted after both reads, so a second attempt at loading would show up
// as a count of 2.
TEST_P(ConfigsFault, EmptiesTheTableAndReportsWhereOnce) {
    Serve(GetParam().text);
    EXPECT_EQ(GetParam().rowsLoaded(), 0u);
    EXPECT_EQ(GetParam().rowsLoaded(), 0u);  // The second access neither retries nor logs again.
    const std::string error = LoggedError();
    for (const std::string& part : GetParam().reported) {
        // Compares pieces, not the whole message, so that each case names just the position and
        // the reason it is about.
        EXPECT_THAT(error, HasSubstr(part));
    }
    EXPECT_EQ(log_.Count("【解析错误】"), 1);
}
INSTANTIATE_TEST_SUITE_P(Resources, ConfigsFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One table has a bad cell, one is good and others are absent. LoadAll must go on after the first
// fault and gather them all in one message, and the good table stays usable although the call as a
// whole fails.
TEST_F(ConfigsFromText, LoadAllReturnsEveryFaultOfTheTablesTheGameReads) {
    Serve("########\nglobal\nid-variable\n1&x\n########\ncombo\nid-interval\n1&6\n");
    eng::Result<void> loaded = Configs::LoadAll();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, HasSubstr("section 'global', row 1, column 2 'variable'"));
    EXPECT_THAT(loaded.error().message, HasSubstr("no section 'stage'"));
    EXPECT_THAT(loaded.error().message, Not(HasSubstr("'combo'")));
    EXPECT_THAT(loaded.error().message, Not(HasSubstr("ecpm")));  // Never read by the game.
    EXPECT_EQ(Configs::combo().at(1).interval, 6);
}

TEST_F(ConfigsFromText, AnUnreadableResourceIsReportedNotCrashedOn) {
    const std::string root = eng::Resources::Root();
    // No text is registered in this test, so the read goes to a folder that doesn't exist.
    eng::Resources::SetRoot(testing::TempDir() + "/no-such-resources");
    Configs::Update();
    eng::Result<void> loaded = Configs::LoadAll();
    // Restored before the first assertion, so that a failure there can't leave later tests with
    // the wrong folder.
    eng::Resources::SetRoot(root);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, HasSubstr("Configs: cannot read 'Configs/base'"));
    EXPECT_EQ(loaded.error().message.find('\n'), std::string::npos);  // One fault, not one per table.
    EXPECT_EQ(log_.Count("【解析错误】"), 1);
    // The proper folder is back by now, yet the table is still empty: a failed read is remembered
    // until the next Update.
    EXPECT_THAT(Configs::stage(), IsEmpty());
}

// Init works on a map of the caller's, with a section name of the caller's choice. The old row 4
// must be gone after the refill, and the section global, though placed first, must not answer to
// globalTest. A missing section returns an error and leaves the map empty.
TEST_F(ConfigsFromText, InitRefillsAMapFromAnyNamedSection) {
    Serve("########\nglobal\nid-variable\n1&5\n########\nglobalTest\nid-variable\n9&7\n");
    Configs::Table<Configs::globalItem> rows = {{4, {4, 44}}};
    ASSERT_TRUE(Configs::Init(rows, "globalTest").has_value());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(9).variable, 7);
    EXPECT_FALSE(Configs::Init(rows, "stage").has_value());
    EXPECT_THAT(rows, IsEmpty());
}

// ---- server copies -------------------------------------------------------------------------

class ConfigsServerCopy : public ConfigsFromText {};

// A server copy replaces the whole table and is not merged into it: levels 1 and 2 vanish and
// level 7 stands alone. Update discards the copies of both tables, so the two resource rows and
// the 0.3 come back.
TEST_F(ConfigsServerCopy, ReplacesTheLadderUntilUpdateBringsBackTheResourceRows) {
    Serve(
        "########\nredPacket\nlevel-money-stage\n1&0.3&2\n2&0.5&5\n########\nredPacketGlobal\nid-parm\n1&0."
        "3\n");
    ASSERT_EQ(Configs::redPacket().size(), 2u);

    Configs::SetRedPacket({{7, {.level = 7, .money = 9.5f, .stage = 40}}});
    Configs::SetRedPacketGlobal({{5, {.id = 5, .parm = 20.0f}}, {6, {.id = 6, .parm = 1.0f}}});
    ASSERT_EQ(Configs::redPacket().size(), 1u);
    EXPECT_FLOAT_EQ(Configs::redPacket().at(7).money, 9.5f);
    EXPECT_EQ(Configs::redPacketGlobal().size(), 2u);

    Configs::Update();
    ASSERT_EQ(Configs::redPacket().size(), 2u);
    EXPECT_FLOAT_EQ(Configs::redPacket().at(2).money, 0.5f);
    EXPECT_FLOAT_EQ(Configs::redPacketGlobal().at(1).parm, 0.3f);
}

// The table is read first, so that its failure is already on record; the copy must still take
// effect instead of the remembered empty table.
TEST_F(ConfigsServerCopy, IsUsedEvenWhenTheResourceCouldNotBeRead) {
    Serve("########\nredPacket\nlevel-money\n1&broken\n");
    EXPECT_THAT(Configs::redPacket(), IsEmpty());
    Configs::SetRedPacket({{1, {.level = 1, .money = 0.3f}}});
    EXPECT_EQ(Configs::redPacket().size(), 1u);
}

}  // namespace
}  // namespace game
