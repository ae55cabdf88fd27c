// Configs: the eighteen design tables of the game, parsed from the text resource "Configs/base"
// the first time each is asked for, and kept for the rest of the process. Game thread only.
// Format: sections split at "########"; a section's first line names it, the next line lists the
// record fields of its columns separated by '-', and each further line is one row of cells
// separated by '&', the key in the first cell.
// A fault of the resource (missing section, unknown field, short row, a number that does not
// parse) never yields a half-read table: the table reads as empty and the fault, naming the
// section, the row and the column, is logged once and returned by LoadAll.
#pragma once

#include <map>
#include <string_view>

#include "engine/core/Result.h"
#include "game/gamedata/ConfigRecords.h"

namespace game {

class Configs : public ConfigRecords {
public:
    // One table: key -> record, iterated in key order (the shipped rows are listed in key order).
    template <typename Record>
    using Table = std::map<int, Record>;

    // Read accessors. Each loads its table on first use. The reference stays valid until Update()
    // (and, for the two server tables, until the next Set call); an unloadable table is empty.
    static const Table<comboItem>& combo();
    static const Table<dailyRewardItem>& dailyReward();
    static const Table<ecpmItem>& ecpm();
    static const Table<endlessItem>& endless();
    static const Table<globalItem>& global();
    static const Table<itemItem>& item();
    static const Table<miracleItem>& miracle();
    static const Table<nameItem>& name();
    static const Table<rankRewardItem>& rankReward();
    static const Table<redPacketItem>& redPacket();
    static const Table<redPacketGlobalItem>& redPacketGlobal();
    static const Table<shopItem>& shop();
    static const Table<signInItem>& signIn();
    static const Table<stageItem>& stage();
    static const Table<starBoxItem>& starBox();
    static const Table<taskItem>& task();
    static const Table<toiesItem>& toies();
    static const Table<turntableItem>& turntable();

    // The server's copies of the two replaceable tables; they stay in force until the next copy
    // or Update(). Loaded or not, the resource's rows are no longer seen.
    static void SetRedPacket(Table<redPacketItem> rows);
    static void SetRedPacketGlobal(Table<redPacketGlobalItem> rows);

    // Loads every table the game reads (all but ecpm and starBox) and returns every fault found,
    // one per line. Start-up calls it so that a broken resource stops the game before play.
    [[nodiscard]] static eng::Result<void> LoadAll();

    // Forgets every table, every server copy and the cached text; each table is read again from
    // the resource on its next access. Tests and tools only; the running game never calls it.
    static void Update();

    // 16 hex digits of a 64-bit FNV-1a hash of the whole resource text, so that a replay recorded
    // against other tables can be told apart; empty when the resource cannot be read.
    static std::string TablesHash();

    // The generic loader: fills `map` from the section `sectionName` of the resource, replacing its
    // contents. On a fault the map is left empty and the error names section, row and column.
    template <typename Record>
    [[nodiscard]] static eng::Result<void> Init(Table<Record>& map, std::string_view sectionName);
};

}  // namespace game
