// RedPacketServerData: the player's record as the game server keeps it, and its JSON form. Every
// server reply that holds "_id" is one; the client keeps the latest copy (PlayerData) and the
// server reads and writes the same struct, so both sides share this one mapping.
// Members are matched by name; a missing (or null) member keeps its initial value, a member of
// the wrong type makes the whole text fail, naming the member ("redPacket.3.money: expected a
// number, got string"). Header-only and free of engine and game code. Any thread.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/RedPacketItems.h"

namespace protocol {

// Progress towards one daily reward slot; `id` is the slot's row in the dailyReward table.
struct DailyRewardData {
    int id = 0;
    float exp = 0;  // Experience collected towards the slot.
};

struct RedPacketServerData {
    std::string _id;     // The player's server id, also their bearer credential: never log it.
    std::string openId;  // Not read.
    bool isNew = false;
    bool hasSignInToday = false;
    std::string userName, regTime, lastSignDate, lastLoginDate;  // Not read.
    std::string starFinishDate;  // End of the star-box period, milliseconds since 1970 as decimal text.
    int stage = 0;
    int signInDays = 0;    // Counted for the withdrawal ladder.
    int lxSignInDays = 0;  // Consecutive.
    float starMoney = 0;   // Yuan in the star box.
    float redPacketMoney = 0;
    float tixianTotal = 0;  // Yuan withdrawn in total.
    int ecpmLevel = 0;      // Not read.
    int regularLevel = 0;   // The player's level on the withdrawal ladder (a redPacket key).
    int adTimesToday = 0, adTimesTotal = 0;
    bool firstLoginToday = false;  // This reply is the first of the day.
    int freeWheelTime = 0;
    int adTimesTotalTask = 0, adTimesTodayTask = 0;  // Video targets of the current ladder level.
    bool miaoShaFree = false;
    bool isIn1Xian = false;
    bool firstRedFree = false, firstGiveUpFree = false;
    bool redOpen = false;  // Cash displays on; the client clears it on every record it takes in.
    bool starOpen = false;
    bool certificated = false;  // Identity check passed.
    float dailyExp = 0;
    int dailyTiXianAds = 0;  // Remaining daily-withdrawal videos.
    int adInterval = 5;      // Fewest seconds between two rewarded videos.
    int ChaPingRate = 0;     // Interstitial chance when a level red packet is given up.
    // The server's copies of the two cash tables; absent when the reply did not carry them.
    std::optional<std::map<int, redPacketItem>> redPacket;
    std::optional<std::map<int, redPacketGlobalItem>> redPacketGlobal;
    std::map<int, DailyRewardData> dailyRewardDatas;  // By slot id.
    std::string extra;  // Free JSON text for one feature at a time (the wheel's pending spin).

    // `extra` read as a T (found through T's from_json). Nothing when `extra` is empty or does not
    // read as a T; in the second case `error`, when given, says why.
    template <typename T>
    std::optional<T> GetExtraData(std::string* error = nullptr) const;
    void ClearExtra() { extra.clear(); }
    // When dailyRewardDatas is empty, fills it with {id, 0} for every key of `dailyRewardRows`
    // (any map from a dailyReward row id to its row).
    template <typename Rows>
    void SetDefault(const Rows& dailyRewardRows);
    bool HasRedPacket() const { return true; }
};

// Reads a record from JSON text. On failure returns nothing and, when `error` is given, names the
// member or the position at fault. The text itself is never quoted: it carries the player's id.
inline std::optional<RedPacketServerData> ParseRedPacketServerData(std::string_view text,
                                                                   std::string* error = nullptr);
// Compact JSON with every member (the two tables only when present).
inline std::string ToJson(const RedPacketServerData& data);

// nlohmann/json hooks, so that json.get<redPacketItem>() and friends follow the rules above.
inline void from_json(const nlohmann::json& j, redPacketItem& out);
inline void to_json(nlohmann::json& j, const redPacketItem& in);
inline void from_json(const nlohmann::json& j, redPacketGlobalItem& out);
inline void to_json(nlohmann::json& j, const redPacketGlobalItem& in);
inline void from_json(const nlohmann::json& j, DailyRewardData& out);
inline void to_json(nlohmann::json& j, const DailyRewardData& in);
inline void from_json(const nlohmann::json& j, RedPacketServerData& out);
inline void to_json(nlohmann::json& j, const RedPacketServerData& in);

// ---- implementation ----------------------------------------------------------------------------

// One list of (name, member) per record, walked by both reading and writing, so the two cannot
// drift apart. r is the record or the const record.
template <typename T, typename R>
concept RecordOf = std::is_same_v<std::remove_const_t<T>, R>;

template <typename Visit>
void VisitFields(RecordOf<redPacketItem> auto& r, Visit&& visit) {
    visit("level", r.level);
    visit("money", r.money);
    visit("stage", r.stage);
    visit("adToday", r.adToday);
    visit("adTotal", r.adTotal);
    visit("signInDays", r.signInDays);
}

template <typename Visit>
void VisitFields(RecordOf<redPacketGlobalItem> auto& r, Visit&& visit) {
    visit("id", r.id);
    visit("parm", r.parm);
}

template <typename Visit>
void VisitFields(RecordOf<DailyRewardData> auto& r, Visit&& visit) {
    visit("id", r.id);
    visit("exp", r.exp);
}

template <typename Visit>
void VisitFields(RecordOf<RedPacketServerData> auto& r, Visit&& visit) {
    visit("_id", r._id);
    visit("openId", r.openId);
    visit("isNew", r.isNew);
    visit("hasSignInToday", r.hasSignInToday);
    visit("userName", r.userName);
    visit("regTime", r.regTime);
    visit("lastSignDate", r.lastSignDate);
    visit("lastLoginDate", r.lastLoginDate);
    visit("starFinishDate", r.starFinishDate);
    visit("stage", r.stage);
    visit("signInDays", r.signInDays);
    visit("lxSignInDays", r.lxSignInDays);
    visit("starMoney", r.starMoney);
    visit("redPacketMoney", r.redPacketMoney);
    visit("tixianTotal", r.tixianTotal);
    visit("ecpmLevel", r.ecpmLevel);
    visit("regularLevel", r.regularLevel);
    visit("adTimesToday", r.adTimesToday);
    visit("adTimesTotal", r.adTimesTotal);
    visit("firstLoginToday", r.firstLoginToday);
    visit("freeWheelTime", r.freeWheelTime);
    visit("adTimesTotalTask", r.adTimesTotalTask);
    visit("adTimesTodayTask", r.adTimesTodayTask);
    visit("miaoShaFree", r.miaoShaFree);
    visit("isIn1Xian", r.isIn1Xian);
    visit("firstRedFree", r.firstRedFree);
    visit("firstGiveUpFree", r.firstGiveUpFree);
    visit("redOpen", r.redOpen);
    visit("starOpen", r.starOpen);
    visit("certificated", r.certificated);
    visit("dailyExp", r.dailyExp);
    visit("dailyTiXianAds", r.dailyTiXianAds);
    visit("adInterval", r.adInterval);
    visit("ChaPingRate", r.ChaPingRate);
    visit("redPacket", r.redPacket);
    visit("redPacketGlobal", r.redPacketGlobal);
    visit("dailyRewardDatas", r.dailyRewardDatas);
    visit("extra", r.extra);
}

namespace detail {

using nlohmann::json;

template <typename T>
concept Record = requires(T& r) {
    VisitFields(r, [](const char*, auto&) {});
};

// A member of the wrong type. `path` grows as the error travels out of nested objects.
struct FieldError {
    std::string path;
    std::string problem;
    std::string Message() const { return path.empty() ? problem : path + ": " + problem; }
};

[[noreturn]] inline void Expected(const char* what, const json& got) {
    throw FieldError{"", std::string("expected ") + what + ", got " + got.type_name()};
}

inline void Read(const json& j, std::string& out) {
    if (!j.is_string()) {
        Expected("a string", j);
    }
    out = j.get<std::string>();
}

inline void Read(const json& j, bool& out) {
    if (!j.is_boolean()) {
        Expected("true or false", j);
    }
    out = j.get<bool>();
}

inline void Read(const json& j, int& out) {
    constexpr int64_t kMin = std::numeric_limits<int>::min();
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(kMax)) {
            throw FieldError{"", "expected a 32-bit int, got " + j.dump()};
        }
        out = static_cast<int>(j.get<uint64_t>());
        return;
    }
    if (j.is_number_integer()) {
        if (j.get<int64_t>() < kMin || j.get<int64_t>() > kMax) {
            throw FieldError{"", "expected a 32-bit int, got " + j.dump()};
        }
        out = static_cast<int>(j.get<int64_t>());
        return;
    }
    if (!j.is_number_float()) {
        Expected("an int", j);
    }
    // JSON writers that only know doubles send 5 as 5.0; a whole number that fits is still an int.
    const double value = j.get<double>();
    if (value != std::trunc(value) || value < static_cast<double>(kMin) ||
        value > static_cast<double>(kMax)) {
        throw FieldError{"", "expected a 32-bit int, got " + j.dump()};
    }
    out = static_cast<int>(value);
}

inline void Read(const json& j, float& out) {
    if (!j.is_number()) {
        Expected("a number", j);
    }
    out = j.get<float>();
}

template <Record T>
void Read(const json& j, T& out);
template <typename T>
void Read(const json& j, std::map<int, T>& out);
template <typename T>
void Read(const json& j, std::optional<T>& out);

template <typename T>
void ReadMember(const json& object, const char* name, T& field) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return;
    }
    try {
        Read(*it, field);
    } catch (FieldError& e) {
        e.path = e.path.empty() ? std::string(name) : std::string(name) + "." + e.path;
        throw;
    }
}

template <Record T>
void Read(const json& j, T& out) {
    if (!j.is_object()) {
        Expected("an object", j);
    }
    VisitFields(out, [&j](const char* name, auto& field) { ReadMember(j, name, field); });
}

// A JSON object whose member names are the int keys in decimal ({"1": {...}, "2": {...}}).
template <typename T>
void Read(const json& j, std::map<int, T>& out) {
    if (!j.is_object()) {
        Expected("an object keyed by number", j);
    }
    std::map<int, T> rows;
    for (const auto& [name, value] : j.items()) {
        int key = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), key);
        if (ec != std::errc{} || end != name.data() + name.size() || name.empty()) {
            throw FieldError{"", "expected keys that are whole numbers, got '" + name + "'"};
        }
        try {
            Read(value, rows[key]);
        } catch (FieldError& e) {
            e.path = e.path.empty() ? name : name + "." + e.path;
            throw;
        }
    }
    out = std::move(rows);
}

template <typename T>
void Read(const json& j, std::optional<T>& out) {
    T value{};
    Read(j, value);
    out = std::move(value);
}

inline json Write(const std::string& in) {
    return in;
}
inline json Write(bool in) {
    return in;
}
inline json Write(int in) {
    return in;
}
// The float's shortest decimal form ("0.3", not 0.30000001192092896): the same float reads back,
// and a person reading a reply sees the amount the server meant.
inline json Write(float in) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, in);
    double shortest = 0;
    std::from_chars(text, end, shortest);
    return ec == std::errc{} && std::isfinite(in) ? json(shortest) : json(nullptr);
}

template <Record T>
json Write(const T& in);
template <typename T>
json Write(const std::map<int, T>& in);

template <Record T>
json Write(const T& in) {
    json j = json::object();
    VisitFields(in, [&j](const char* name, const auto& field) {
        if constexpr (requires { field.has_value(); }) {
            if (field.has_value()) {
                j[name] = Write(*field);
            }
        } else {
            j[name] = Write(field);
        }
    });
    return j;
}

template <typename T>
json Write(const std::map<int, T>& in) {
    json j = json::object();
    for (const auto& [key, value] : in) {
        j[std::to_string(key)] = Write(value);
    }
    return j;
}

template <typename T>
void FromJson(const json& j, T& out) {
    try {
        Read(j, out);
    } catch (const FieldError& e) {
        // Inside nlohmann's get<T>() the library's own exception type is what callers catch.
        throw json::other_error::create(501, e.Message(), &j);
    }
}

}  // namespace detail

template <typename T>
std::optional<T> RedPacketServerData::GetExtraData(std::string* error) const {
    if (extra.empty()) {
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(extra).get<T>();
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) {
            *error = std::string("extra: ") + e.what();
        }
    } catch (const detail::FieldError& e) {
        if (error != nullptr) {
            *error = "extra: " + e.Message();
        }
    }
    return std::nullopt;
}

template <typename Rows>
void RedPacketServerData::SetDefault(const Rows& dailyRewardRows) {
    if (!dailyRewardDatas.empty()) {
        return;
    }
    for (const auto& [id, row] : dailyRewardRows) {
        dailyRewardDatas[id] = DailyRewardData{id, 0};
    }
}

inline std::optional<RedPacketServerData> ParseRedPacketServerData(std::string_view text,
                                                                   std::string* error) {
    RedPacketServerData data;
    try {
        detail::Read(nlohmann::json::parse(text), data);
        return data;
    } catch (const nlohmann::json::parse_error& e) {
        // The library's message quotes the text it last read, which may be the player's id.
        if (error != nullptr) {
            *error = "not JSON (syntax error at byte " + std::to_string(e.byte) + ")";
        }
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
    } catch (const detail::FieldError& e) {
        if (error != nullptr) {
            *error = e.Message();
        }
    }
    return std::nullopt;
}

inline std::string ToJson(const RedPacketServerData& data) {
    return detail::Write(data).dump();
}

inline void from_json(const nlohmann::json& j, redPacketItem& out) {
    detail::FromJson(j, out);
}
inline void to_json(nlohmann::json& j, const redPacketItem& in) {
    j = detail::Write(in);
}
inline void from_json(const nlohmann::json& j, redPacketGlobalItem& out) {
    detail::FromJson(j, out);
}
inline void to_json(nlohmann::json& j, const redPacketGlobalItem& in) {
    j = detail::Write(in);
}
inline void from_json(const nlohmann::json& j, DailyRewardData& out) {
    detail::FromJson(j, out);
}
inline void to_json(nlohmann::json& j, const DailyRewardData& in) {
    j = detail::Write(in);
}
inline void from_json(const nlohmann::json& j, RedPacketServerData& out) {
    detail::FromJson(j, out);
}
inline void to_json(nlohmann::json& j, const RedPacketServerData& in) {
    j = detail::Write(in);
}

}  // namespace protocol
