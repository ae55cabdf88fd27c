// Configs: the header-driven loader of "Configs/base" and the lazily filled tables.
#include "game/gamedata/Configs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace game {
namespace {

using eng::Fail;
using eng::Result;

// Turns one text resource into typed, int-keyed tables and keeps them in a single static state.
// The text is read once and cut into sections. A table is parsed on its first request, when its
// schema links the names in the section's header to record members. A fault leaves that table
// empty and is stored beside it, so callers always get a table, while LoadAll returns the
// collected faults. The section views and error positions point into the cached text, so text and
// sections are replaced together, which Update does.
constexpr std::string_view kResource = "Configs/base";
// The section search cuts at exactly these eight characters. A ninth '#' would stay at the head of
// the next piece, and FindSection would then not match that section's name.
constexpr std::string_view kSectionSeparator = "########";

// ---- record schemas --------------------------------------------------------------------------
// Every field a header may name, with the member it fills. The member's type picks the cell
// conversion, so a field of a type the loader cannot convert does not compile. The first field
// is the record's key field.

template <typename R>
using Member = std::variant<int R::*, float R::*, std::string R::*, std::vector<int> R::*>;

// Pairs a header name with a pointer to member. ParseSection compares names exactly, including
// case, so renaming one here also means renaming it in the resource's header line.
template <typename R>
struct Field {
    std::string_view name;
    Member<R> member;
};

// Left undefined on purpose of the lookup: Get and ParseSection compile only for records that have
// a specialization below. Each one supplies kSection for finding the text, kRecord for error
// messages and kFields for the columns. Header columns may come in another order than kFields,
// except that the first must be the key field.
template <typename R>
struct Schema;

// clang-format off
template <> struct Schema<Configs::comboItem> {
    using R = Configs::comboItem;
    static constexpr std::string_view kSection = "combo", kRecord = "comboItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"interval", &R::interval}, {"gold", &R::gold},
                                           {"trophy", &R::trophy}, {"maxTrophy", &R::maxTrophy}};
};
template <> struct Schema<Configs::dailyRewardItem> {
    using R = Configs::dailyRewardItem;
    static constexpr std::string_view kSection = "dailyReward", kRecord = "dailyRewardItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"amount", &R::amount}, {"exp", &R::exp},
                                           {"percent", &R::percent}};
};
template <> struct Schema<Configs::ecpmItem> {
    using R = Configs::ecpmItem;
    static constexpr std::string_view kSection = "ecpm", kRecord = "ecpmItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"credit", &R::credit}, {"wheel1", &R::wheel1},
                                           {"wheel2", &R::wheel2}, {"wheel3", &R::wheel3},
                                           {"seckill1", &R::seckill1}, {"seckill2", &R::seckill2},
                                           {"seckill3", &R::seckill3}, {"exp", &R::exp}};
};
template <> struct Schema<Configs::endlessItem> {
    using R = Configs::endlessItem;
    static constexpr std::string_view kSection = "endless", kRecord = "endlessItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"times", &R::times},
                                           {"ignoreToies", &R::ignoreToies}, {"cycle", &R::cycle},
                                           {"toyNumber", &R::toyNumber}, {"addToies", &R::addToies},
                                           {"items", &R::items}, {"useNumber", &R::useNumber},
                                           {"combo", &R::combo}, {"reset", &R::reset},
                                           {"maxToy", &R::maxToy}, {"comboNum", &R::comboNum},
                                           {"comboTrophy", &R::comboTrophy}, {"specialToy", &R::specialToy}};
};
template <> struct Schema<Configs::globalItem> {
    using R = Configs::globalItem;
    static constexpr std::string_view kSection = "global", kRecord = "globalItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"variable", &R::variable}};
};
template <> struct Schema<Configs::itemItem> {
    using R = Configs::itemItem;
    static constexpr std::string_view kSection = "item", kRecord = "itemItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"effect", &R::effect}, {"number", &R::number},
                                           {"parameter", &R::parameter}, {"buyGold", &R::buyGold},
                                           {"buyLimit", &R::buyLimit}};
};
template <> struct Schema<Configs::miracleItem> {
    using R = Configs::miracleItem;
    static constexpr std::string_view kSection = "miracle", kRecord = "miracleItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"name", &R::name}, {"level", &R::level},
                                           {"stage", &R::stage}, {"gold", &R::gold}, {"toies", &R::toies},
                                           {"number", &R::number}, {"variable", &R::variable}};
};
template <> struct Schema<Configs::nameItem> {
    using R = Configs::nameItem;
    static constexpr std::string_view kSection = "name", kRecord = "nameItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"before", &R::before}, {"middle", &R::middle},
                                           {"after", &R::after}};
};
template <> struct Schema<Configs::rankRewardItem> {
    using R = Configs::rankRewardItem;
    // The key here is the rank: whichever field stands first in kFields becomes the table key,
    // whatever its name.
    static constexpr std::string_view kSection = "rankReward", kRecord = "rankRewardItem";
    static constexpr Field<R> kFields[] = {{"rank", &R::rank}, {"gold", &R::gold}, {"stars", &R::stars}};
};
template <> struct Schema<Configs::redPacketItem> {
    using R = Configs::redPacketItem;
    // This section name is also a prefix of "redPacketGlobal", which makes the order of these two
    // sections in the resource matter to FindSection.
    static constexpr std::string_view kSection = "redPacket", kRecord = "redPacketItem";
    static constexpr Field<R> kFields[] = {{"level", &R::level}, {"money", &R::money}, {"stage", &R::stage},
                                           {"adToday", &R::adToday}, {"adTotal", &R::adTotal},
                                           {"signInDays", &R::signInDays}};
};
template <> struct Schema<Configs::redPacketGlobalItem> {
    using R = Configs::redPacketGlobalItem;
    static constexpr std::string_view kSection = "redPacketGlobal", kRecord = "redPacketGlobalItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"parm", &R::parm}};
};
template <> struct Schema<Configs::shopItem> {
    using R = Configs::shopItem;
    static constexpr std::string_view kSection = "shop", kRecord = "shopItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"relativeId", &R::relativeId},
                                           {"tabId", &R::tabId}, {"type", &R::type},
                                           {"interval", &R::interval},
                                           {"buyLimit", &R::buyLimit}};
};
template <> struct Schema<Configs::signInItem> {
    using R = Configs::signInItem;
    static constexpr std::string_view kSection = "signIn", kRecord = "signInItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"money", &R::money}, {"item", &R::item}};
};
template <> struct Schema<Configs::stageItem> {
    using R = Configs::stageItem;
    static constexpr std::string_view kSection = "stage", kRecord = "stageItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"stageType", &R::stageType},
                                           {"conditions", &R::conditions}, {"theme", &R::theme},
                                           {"toyNumber", &R::toyNumber},
                                           {"especialNumber", &R::especialNumber}, {"toyGroup", &R::toyGroup},
                                           {"times", &R::times}, {"gold", &R::gold},
                                           {"items", &R::items}, {"useNumber", &R::useNumber},
                                           {"offline", &R::offline}, {"scale", &R::scale}};
};
template <> struct Schema<Configs::starBoxItem> {
    using R = Configs::starBoxItem;
    static constexpr std::string_view kSection = "starBox", kRecord = "starBoxItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"item", &R::item}, {"number", &R::number},
                                           {"weight", &R::weight}};
};
template <> struct Schema<Configs::taskItem> {
    using R = Configs::taskItem;
    static constexpr std::string_view kSection = "task", kRecord = "taskItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"type", &R::type}, {"conditions", &R::conditions},
                                           {"parm", &R::parm}, {"reward", &R::reward},
                                           {"number", &R::number}};
};
template <> struct Schema<Configs::toiesItem> {
    using R = Configs::toiesItem;
    static constexpr std::string_view kSection = "toies", kRecord = "toiesItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"group", &R::group}, {"effect", &R::effect},
                                           {"number", &R::number}, {"parameter", &R::parameter},
                                           {"scale", &R::scale}};
};
template <> struct Schema<Configs::turntableItem> {
    using R = Configs::turntableItem;
    static constexpr std::string_view kSection = "turntable", kRecord = "turntableItem";
    static constexpr Field<R> kFields[] = {{"id", &R::id}, {"type", &R::type}, {"money", &R::money}};
};
// clang-format on

// Tables the game reads; LoadAll checks these. ecpm and starBox are parsed only when asked for.
using ReadTables =
    std::tuple<Configs::comboItem, Configs::dailyRewardItem, Configs::endlessItem, Configs::globalItem,
               Configs::itemItem, Configs::miracleItem, Configs::nameItem, Configs::rankRewardItem,
               Configs::redPacketItem, Configs::redPacketGlobalItem, Configs::shopItem, Configs::signInItem,
               Configs::stageItem, Configs::taskItem, Configs::toiesItem, Configs::turntableItem>;

// ---- process-wide state ----------------------------------------------------------------------

template <typename R>
struct Slot {
    // Set before the parse is tried, and kept when it fails, so a faulty table stays empty and is
    // not parsed again until Update.
    bool loaded = false;
    Configs::Table<R> rows;
    std::string error;  // The fault that left rows empty; empty when loading succeeded.
};

// Wraps the tuple so that the records can be listed once, without spelling Slot around each.
// Lookup goes by type, so a record may appear only once in the list; a duplicate makes std::get
// fail to compile.
template <typename... Rs>
struct SlotsOf {
    std::tuple<Slot<Rs>...> slots;
};

// Everything the loader remembers between calls. No lock guards it, so calls that may load,
// replace or reset tables must not overlap with other uses.
struct State {
    bool textLoaded = false;
    std::string txt;                         // The whole resource, read once.
    // These views do not own their characters: changing or replacing txt without rebuilding this
    // list would leave them dangling.
    std::vector<std::string_view> sections;  // Pieces of txt between separators, in text order.
    std::string lastLogged;                  // An unreadable resource fails every table alike; say it once.
    SlotsOf<Configs::comboItem, Configs::dailyRewardItem, Configs::ecpmItem, Configs::endlessItem,
            Configs::globalItem, Configs::itemItem, Configs::miracleItem, Configs::nameItem,
            Configs::rankRewardItem, Configs::redPacketItem, Configs::redPacketGlobalItem, Configs::shopItem,
            Configs::signInItem, Configs::stageItem, Configs::starBoxItem, Configs::taskItem,
            Configs::toiesItem, Configs::turntableItem>
        tables;
};

// A function-local static is built on the first call, so static initializers in other source files
// can already ask for tables.
State& TheState() {
    static State state;
    return state;
}

// Picks the slot by record type at compile time; a record missing from State's list does not
// compile.
template <typename R>
Slot<R>& SlotFor() {
    return std::get<Slot<R>>(TheState().tables.slots);
}

// ---- text helpers ----------------------------------------------------------------------------

// The platform trim's ASCII white space. A hand-written test, not find_first_not_of: that makes a
// library call per character, which showed as a quarter of the parse time.
constexpr bool IsSpace(char c) {
    // As unsigned values, the bytes of a multi-byte UTF-8 character are 128 or more, so the first
    // test below rejects them at once, together with letters and digits.
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && (u == ' ' || (u >= '\t' && u <= '\r'));  // Space, \t \n \v \f \r.
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

// Only moves the ends of the view, so the result still points into the original text, which LineOf
// depends on. Text made of nothing but white space gives an empty view.
std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Takes the text up to the next `separator` off the front of `rest`; the last piece has none.
std::string_view NextPiece(std::string_view& rest, char separator) {
    // When no separator is left, find gives npos, and substr(0, npos) is the whole remainder. With
    // '-', "a-b" yields "a" and then "b". A trailing separator yields no extra piece: "a-" gives
    // "a" and leaves rest empty, which ends the callers' loops.
    const size_t end = rest.find(separator);
    std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return piece;
}

// Keeps empty cells, unlike a loop over NextPiece: "5&&7" gives "5", "" and "7", and "5&" gives
// "5" and "". Position in the row decides the column, so dropping an empty cell would shift the
// ones after it. The caller's vector is reused so that its capacity carries over from row to row.
void SplitCells(std::string_view line, char separator, std::vector<std::string_view>& cells) {
    cells.clear();
    while (true) {
        const size_t end = line.find(separator);
        cells.push_back(line.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        line.remove_prefix(end + 1);
    }
}

// from_chars takes no leading '+' and no white space; the resource may have both.
std::string_view FloatText(std::string_view cell) {
    cell = Trim(cell);
    // Only a single '+' is dropped: "+1.5" becomes "1.5". In "+-1" the '+' stays, so from_chars
    // rejects the cell instead of reading -1. A lone '+' stays as well and is rejected the same
    // way.
    if (cell.size() > 1 && cell.front() == '+' && cell[1] != '-') {
        cell.remove_prefix(1);
    }
    return cell;
}

// Decimal int with optional sign and white space around, the whole cell. By hand rather than
// through from_chars: ints are most of the cells, and the trimming and the '+' would cost a
// second pass anyway.
bool ParseInt(std::string_view cell, int& out) {
    const char* p = cell.data();
    const char* end = p + cell.size();
    while (p != end && IsSpace(*p)) {
        ++p;
    }
    while (end != p && IsSpace(end[-1])) {
        --end;
    }
    // The sign is noted before it is skipped. White space was trimmed only outside it, so "- 5"
    // fails in the digit loop, and a cell holding just a sign or nothing fails at the check below.
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) {
        ++p;
    }
    if (p == end) {
        return false;
    }
    // Leading zeros must not count towards the ten-digit limit: "00000000012" is 12. The last
    // digit is kept, so "000" is still read as 0.
    while (end - p > 1 && *p == '0') {
        ++p;
    }
    if (end - p > 10) {  // INT32_MIN has ten digits; more never fit.
        return false;
    }
    // Ten digits reach at most 9999999999, which fits in 64 bits, so the loop cannot overflow and
    // the range is checked once at the end.
    uint64_t value = 0;
    for (; p != end; ++p) {
        // A character below '0' wraps round to a huge unsigned value, so the single comparison
        // with 9 rejects characters on both sides of the digits.
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9) {
            return false;
        }
        value = value * 10 + digit;
    }
    // The negative side reaches one further: "-2147483648" passes, while "2147483648" fails.
    // Negating in 64 bits below keeps the lowest int from overflowing. The output is written only
    // after all checks, so a rejected cell leaves it unchanged.
    if (value > (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1)) {
        return false;
    }
    out = static_cast<int>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    return true;
}

// Requires the number to fill the whole trimmed cell: "1.5x" stops at 'x' and fails. By then
// from_chars may have written 1.5 to the output, so a caller must discard it on failure, as Init
// does by dropping the unfinished table.
bool ParseFloat(std::string_view cell, float& out) {
    const std::string_view text = FloatText(cell);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan"; no design number is either, and a NaN price or
    // amount would poison every comparison that reads it.
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty() && std::isfinite(out);
}

// Reads ints joined by '|'. An empty cell is a valid empty list, but an empty piece is a fault, so
// "3||5" and "3|" both fail. On failure the output may hold part of the list.
bool ParseIntList(std::string_view cell, std::vector<int>& out) {
    // Collected on the stack first so that the list allocates once, at its final size.
    constexpr size_t kOnStack = 16;
    int values[kOnStack];
    size_t count = 0;
    out.clear();
    if (cell.empty()) {
        return true;
    }
    size_t pieceStart = 0;
    // Runs one step past the last character so that the final piece, which has no '|' after it, is
    // handled too. In "3|5|8" the pieces end at i = 1, 3 and 5, the last being the end of the
    // cell.
    for (size_t i = 0; i <= cell.size(); ++i) {
        if (i == cell.size() || cell[i] == '|') {
            int value = 0;
            if (!ParseInt(cell.substr(pieceStart, i - pieceStart), value)) {
                return false;
            }
            // The buffer is emptied only when another value needs the room. A list of 17 moves its
            // first 16 values here and the last one after the loop; up to 16 values need just the
            // one insertion after the loop.
            if (count == kOnStack) {
                out.insert(out.end(), values, values + count);
                count = 0;
            }
            values[count++] = value;
            pieceStart = i + 1;
        }
    }
    out.insert(out.end(), values, values + count);
    return true;
}

// Converts one cell into the member; returns what was expected when the cell does not parse.
template <typename R>
const char* Assign(R& record, const Member<R>& member, std::string_view cell) {
    if (auto* m = std::get_if<int R::*>(&member)) {
        return ParseInt(cell, record.**m) ? nullptr : "an int";
    }
    if (auto* m = std::get_if<float R::*>(&member)) {
        return ParseFloat(cell, record.**m) ? nullptr : "a number with '.' as decimal point";
    }
    if (auto* m = std::get_if<std::string R::*>(&member)) {
        // String cells are stored as they stand, without trimming, so spaces next to an '&' become
        // part of the value.
        record.** m = std::string(cell);
        return nullptr;
    }
    auto* m = std::get_if<std::vector<int> R::*>(&member);
    return ParseIntList(cell, record.**m) ? nullptr : "ints separated by '|' (or an empty cell)";
}

// ---- loading ---------------------------------------------------------------------------------

Result<void> EnsureText() {
    State& state = TheState();
    if (state.textLoaded) {
        return {};
    }
    Result<std::string> text = eng::Resources::LoadText(kResource);
    if (!text) {
        return Fail(fmt::format("Configs: cannot read '{}': {}", kResource, text.error().message));
    }
    // The text has to be in its final place before it is cut, since the section views point into
    // this string.
    state.txt = std::move(text.value());
    state.textLoaded = true;
    std::string_view rest = state.txt;
    while (!rest.empty()) {
        const size_t end = rest.find(kSectionSeparator);
        // Empty pieces, such as the one before a separator that opens the text, are skipped.
        // Pieces holding only line breaks are kept here and passed over by FindSection.
        if (std::string_view piece = rest.substr(0, end); !piece.empty()) {
            state.sections.push_back(piece);
        }
        rest =
            end == std::string_view::npos ? std::string_view{} : rest.substr(end + kSectionSeparator.size());
    }
    return {};
}

// The first section whose trimmed text starts with the name. A prefix test, as the format has
// always been read: a section "redPacketGlobal" also answers to "redPacket", so the resource
// lists "redPacket" first.
std::optional<std::string_view> FindSection(std::string_view name) {
    for (std::string_view piece : TheState().sections) {
        if (std::string_view text = Trim(piece); !text.empty() && text.starts_with(name)) {
            return text;
        }
    }
    return std::nullopt;
}

// 1-based line of the resource on which `at` (a position inside the cached text) lies. Only
// computed for an error message, so the scan costs nothing on the good path.
int LineOf(const char* at) {
    const std::string& txt = TheState().txt;
    const size_t offset = static_cast<size_t>(at - txt.data());
    int line = 1;
    for (size_t i = 0; i < offset && i < txt.size(); ++i) {
        line += txt[i] == '\n' ? 1 : 0;
    }
    return line;
}

std::string Where(std::string_view section, const char* lineStart) {
    return fmt::format("{} line {}: section '{}'", kResource, LineOf(lineStart), section);
}

// Expects a name line, a header of field names joined by '-', then one record per line with cells
// joined by '&'. For example, the header "id-gold" and the row "3&50" give key 3 with gold 50. The
// first fault ends the parse and may leave rows half filled, so the caller must use them only on
// success.
template <typename R>
Result<void> ParseSection(std::string_view text, std::string_view sectionName, Configs::Table<R>& rows) {
    using S = Schema<R>;
    static_assert(std::holds_alternative<int R::*>(S::kFields[0].member), "the key field is an int");

    std::string_view rest = text;
    const std::string_view nameLine = NextPiece(rest, '\n');
    // The section text arrives trimmed, so nothing after the first line means that the section
    // consists of its name alone.
    if (rest.empty()) {
        return Fail(fmt::format("{} has no header line", Where(sectionName, nameLine.data())));
    }

    const std::string_view headerLine = NextPiece(rest, '\n');
    std::vector<const Field<R>*> columns;
    std::vector<std::string_view> names;
    // Trimming also removes a '\r' at the end of the header, which would otherwise become part of
    // the last field name. Doubled dashes add no column: "id--gold" names two fields.
    for (std::string_view header = Trim(headerLine); !header.empty();) {
        if (std::string_view piece = NextPiece(header, '-'); !piece.empty()) {
            names.push_back(piece);
        }
    }
    for (std::string_view name : names) {
        const Field<R>* found = nullptr;
        for (const Field<R>& field : S::kFields) {
            if (field.name == name) {
                found = &field;
            }
        }
        const size_t column = columns.size() + 1;
        if (found == nullptr) {
            return Fail(fmt::format("{}, header, column {}: '{}' is not a field of {}",
                                    Where(sectionName, headerLine.data()), column, name, S::kRecord));
        }
        // The row loop reads the key from cell 0 without looking at the header again, so the key
        // field has to be the first column.
        if (column == 1 && found != &S::kFields[0]) {
            return Fail(fmt::format("{}, header, column 1: '{}' stands where the key field '{}' of {} must",
                                    Where(sectionName, headerLine.data()), name, S::kFields[0].name,
                                    S::kRecord));
        }
        columns.push_back(found);
    }
    if (columns.empty()) {
        return Fail(fmt::format("{}, header: names no field", Where(sectionName, headerLine.data())));
    }

    const auto keyMember = std::get<int R::*>(S::kFields[0].member);
    std::vector<std::string_view> cells;
    cells.reserve(columns.size() + 2);
    // The row number counts every line after the header, blank ones included: if the second is
    // blank, the record below it is reported as row 3.
    for (int row = 1; !rest.empty(); ++row) {
        std::string_view line = NextPiece(rest, '\n');
        // A resource saved with Windows line ends would otherwise leave '\r' in the last cell of
        // every row, and in that column's strings.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        SplitCells(line, '&', cells);
        // A row may have more cells than the header has columns; the extra ones are ignored. Too
        // few is a fault: with three columns, "4&20" gives two cells, and the message names column
        // 3, which is columns[2].
        if (cells.size() < columns.size()) {
            return Fail(fmt::format(
                "{}, row {}: {} {}, but the header has {} columns (column {} '{}' is missing)",
                Where(sectionName, line.data()), row, cells.size(), cells.size() == 1 ? "cell" : "cells",
                columns.size(), cells.size() + 1, columns[cells.size()]->name));
        }
        int key = 0;
        if (!ParseInt(cells[0], key)) {
            return Fail(fmt::format("{}, row {}, column 1 '{}': expected an int key, got '{}'",
                                    Where(sectionName, line.data()), row, columns[0]->name, cells[0]));
        }
        // Rows come in key order, so the hint makes each insertion constant time, and the record
        // is filled where it lives. A repeated key starts its record afresh: the later row wins.
        R* record = nullptr;
        // After keys 1 and 2, a 5 goes in at the end through the hint. A following 3 is not above
        // the last key, so it takes the ordinary lookup, which also tells a new key from a
        // repeated one.
        if (rows.empty() || key > rows.rbegin()->first) {
            record = &rows.try_emplace(rows.end(), key)->second;
        } else if (auto [it, inserted] = rows.try_emplace(key); inserted) {
            record = &it->second;
        } else {
            eng::Log::Warning(
                fmt::format("【配置警告】{}, row {}: key {} appears again; this row replaces the earlier one",
                            Where(sectionName, line.data()), row, key));
            // Clearing the old record first leaves nothing of the earlier row behind, so the
            // result is the same as if this row had been the only one with its key.
            it->second = R{};
            record = &it->second;
        }
        record->*keyMember = key;
        // Starts at 1 because the key cell has already been parsed and stored. Cell j belongs to
        // columns[j], and messages count from 1, hence j + 1.
        for (size_t j = 1; j < columns.size(); ++j) {
            if (const char* expected = Assign(*record, columns[j]->member, cells[j])) {
                return Fail(fmt::format("{}, row {}, column {} '{}': expected {}, got '{}'",
                                        Where(sectionName, line.data()), row, j + 1, columns[j]->name,
                                        expected, cells[j]));
            }
        }
    }
    return {};
}

// The lazy path behind the table accessors. The first call parses the section and keeps either its
// rows or its fault; later calls only return the slot's rows. The result is a reference even after
// a failure, when the table is empty.
template <typename R>
const Configs::Table<R>& Get() {
    Slot<R>& slot = SlotFor<R>();
    if (!slot.loaded) {
        slot.loaded = true;
        if (Result<void> loaded = Configs::Init(slot.rows, Schema<R>::kSection); !loaded) {
            slot.error = loaded.error().message;
            // Compares with the last logged fault only. A failed read gives the same message for
            // table after table and is logged once, while a missing section names itself and so
            // gets its own warning.
            if (slot.error != TheState().lastLogged) {
                eng::Log::Warning("【解析错误】" + slot.error);
                TheState().lastLogged = slot.error;
            }
        }
    }
    return slot.rows;
}

}  // namespace

// Fills a table supplied by the caller and leaves the cached slots alone; Get passes in its own
// slot's rows. The map ends up either complete or empty.
template <typename Record>
Result<void> Configs::Init(Table<Record>& map, std::string_view sectionName) {
    map.clear();
    if (Result<void> text = EnsureText(); !text) {
        return text;
    }
    std::optional<std::string_view> section = FindSection(sectionName);
    if (!section) {
        return Fail(fmt::format("{}: no section '{}'", kResource, sectionName));
    }
    // Parsed into a local table and moved over only on success, so a fault in a late row cannot
    // leave the earlier rows behind in the map.
    Table<Record> rows;
    if (Result<void> parsed = ParseSection<Record>(*section, sectionName, rows); !parsed) {
        return parsed;
    }
    map = std::move(rows);
    return {};
}

// This and the accessors below return a reference to the table object in the static state. The
// reference stays valid for the life of that state, but the rows behind it change when Update runs
// or a setter replaces the table, so iterators and pointers to records must not be kept across
// those calls.
const Configs::Table<Configs::comboItem>& Configs::combo() {
    return Get<comboItem>();
}
const Configs::Table<Configs::dailyRewardItem>& Configs::dailyReward() {
    return Get<dailyRewardItem>();
}
// LoadAll does not cover this table, so a fault in its section shows up only as a log warning on
// the first request.
const Configs::Table<Configs::ecpmItem>& Configs::ecpm() {
    return Get<ecpmItem>();
}
const Configs::Table<Configs::endlessItem>& Configs::endless() {
    return Get<endlessItem>();
}
const Configs::Table<Configs::globalItem>& Configs::global() {
    return Get<globalItem>();
}
const Configs::Table<Configs::itemItem>& Configs::item() {
    return Get<itemItem>();
}
const Configs::Table<Configs::miracleItem>& Configs::miracle() {
    return Get<miracleItem>();
}
const Configs::Table<Configs::nameItem>& Configs::name() {
    return Get<nameItem>();
}
const Configs::Table<Configs::rankRewardItem>& Configs::rankReward() {
    return Get<rankRewardItem>();
}
const Configs::Table<Configs::redPacketItem>& Configs::redPacket() {
    return Get<redPacketItem>();
}
const Configs::Table<Configs::redPacketGlobalItem>& Configs::redPacketGlobal() {
    return Get<redPacketGlobalItem>();
}
const Configs::Table<Configs::shopItem>& Configs::shop() {
    return Get<shopItem>();
}
const Configs::Table<Configs::signInItem>& Configs::signIn() {
    return Get<signInItem>();
}
const Configs::Table<Configs::stageItem>& Configs::stage() {
    return Get<stageItem>();
}
// As with ecpm, LoadAll does not check this section; its faults are found on the first call here.
const Configs::Table<Configs::starBoxItem>& Configs::starBox() {
    return Get<starBoxItem>();
}
const Configs::Table<Configs::taskItem>& Configs::task() {
    return Get<taskItem>();
}
const Configs::Table<Configs::toiesItem>& Configs::toies() {
    return Get<toiesItem>();
}
const Configs::Table<Configs::turntableItem>& Configs::turntable() {
    return Get<turntableItem>();
}

// Installs rows from elsewhere in place of the resource's section. Marking the slot as loaded
// keeps Get from parsing over them, and clearing the error keeps LoadAll from reporting an earlier
// fault. The rows stay until the next call here or to Update.
void Configs::SetRedPacket(Table<redPacketItem> rows) {
    Slot<redPacketItem>& slot = SlotFor<redPacketItem>();
    slot.rows = std::move(rows);
    slot.loaded = true;
    slot.error.clear();
}

// Works like SetRedPacket on its own slot; the two tables are replaced independently.
void Configs::SetRedPacketGlobal(Table<redPacketGlobalItem> rows) {
    Slot<redPacketGlobalItem>& slot = SlotFor<redPacketGlobalItem>();
    slot.rows = std::move(rows);
    slot.loaded = true;
    slot.error.clear();
}

// Fingerprints the raw resource text with 64-bit FNV-1a and returns 16 lowercase hex digits, or an
// empty string when the text cannot be read. Any changed byte counts, even white space that the
// parser ignores, whereas rows installed through the setters have no effect on it.
std::string Configs::TablesHash() {
    if (!EnsureText()) {
        return {};
    }
    uint64_t h = 14695981039346656037ull;
    for (const char c : TheState().txt) {
        // The cast matters for bytes of 128 and above: where char is signed they would be
        // sign-extended, and the result would differ between platforms. The product wraps modulo
        // 2^64, as the algorithm requires.
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return fmt::format("{:016x}", h);
}

// Loads every table in ReadTables and returns all their faults at once, one per line, instead of
// stopping at the first. Tables already loaded are not parsed again; they only contribute the
// fault stored in their slot.
Result<void> Configs::LoadAll() {
    std::string faults;
    auto check = [&faults]<typename R>(std::type_identity<R>) {
        Get<R>();
        // A fault already contained in the collected text is skipped, so an unreadable resource,
        // which fails each table with the same message, is listed once.
        if (const std::string& error = SlotFor<R>().error;
            !error.empty() && faults.find(error) == std::string::npos) {
            faults += faults.empty() ? "" : "\n";
            faults += error;
        }
    };
    // The tuple's values serve only to carry their types: each is turned into a type_identity,
    // from which the lambda deduces R. The comma fold runs the checks in the order of ReadTables.
    std::apply([&check](auto... records) { (check(std::type_identity<decltype(records)>{}), ...); },
               ReadTables{});
    if (!faults.empty()) {
        return Fail(std::move(faults));
    }
    return {};
}

// Drops the text, the sections, all tables and the stored faults, including rows set through
// SetRedPacket and SetRedPacketGlobal. Nothing is read here; the next request loads the resource
// anew. It is also the way to retry a table whose first load failed.
void Configs::Update() {
    // Assigning a fresh state keeps the table objects themselves, so a stale reference reads an
    // empty table rather than freed memory.
    TheState() = State{};
}

// Init is a template defined in this source file, so other files can link only against the
// versions instantiated here. A new record type needs a line in this list as well as its Schema,
// its place in State's slots and its accessor.
template Result<void> Configs::Init(Table<comboItem>&, std::string_view);
template Result<void> Configs::Init(Table<dailyRewardItem>&, std::string_view);
template Result<void> Configs::Init(Table<ecpmItem>&, std::string_view);
template Result<void> Configs::Init(Table<endlessItem>&, std::string_view);
template Result<void> Configs::Init(Table<globalItem>&, std::string_view);
template Result<void> Configs::Init(Table<itemItem>&, std::string_view);
template Result<void> Configs::Init(Table<miracleItem>&, std::string_view);
template Result<void> Configs::Init(Table<nameItem>&, std::string_view);
template Result<void> Configs::Init(Table<rankRewardItem>&, std::string_view);
template Result<void> Configs::Init(Table<redPacketItem>&, std::string_view);
template Result<void> Configs::Init(Table<redPacketGlobalItem>&, std::string_view);
template Result<void> Configs::Init(Table<shopItem>&, std::string_view);
template Result<void> Configs::Init(Table<signInItem>&, std::string_view);
template Result<void> Configs::Init(Table<stageItem>&, std::string_view);
template Result<void> Configs::Init(Table<starBoxItem>&, std::string_view);
template Result<void> Configs::Init(Table<taskItem>&, std::string_view);
template Result<void> Configs::Init(Table<toiesItem>&, std::string_view);
template Result<void> Configs::Init(Table<turntableItem>&, std::string_view);

}  // namespace game
