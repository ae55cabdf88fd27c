// eMiracleType: the four miracle upgrades (the miracle table's id / 1000) and their two texts, the
// current level's and the next level's (its amount green); "num" stands for the row's variable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

enum class eMiracleType : int32_t {
    Time = 101,
    Gold = 102,
    Star = 103,
    Item = 104,
};

struct MiracleTexts {
    std::string_view name;  // The table names it too, but the game does not read that column.
    std::string_view descNormal;
    std::string_view desc;
};

// Empty texts for a type outside the four.
inline MiracleTexts MiracleTextsOf(int type) {
    switch (static_cast<eMiracleType>(type)) {
        case eMiracleType::Time:
            return {"时光沙漏", "闯关时间+num秒", "闯关时间+<color='#05F500'>num</color>秒"};
        case eMiracleType::Gold:
            return {"招财金币", "闯关成功金币+num%", "闯关成功金币<color='#05F500'>+num%</color>"};
        case eMiracleType::Star:
            return {"幸运星星", "闯关成功星星+num", "闯关成功星星<color='#05F500'>+num</color>"};
        case eMiracleType::Item:
            return {"神奇磁铁", "开局消除玩具num", "开局消除玩具<color='#05F500'>num</color>"};
    }
    return {};
}

// The text with every "num" replaced by the amount.
inline std::string MiracleText(std::string_view text, int variable) {
    std::string out(text);
    const std::string num = std::to_string(variable);
    for (size_t at = out.find("num"); at != std::string::npos; at = out.find("num", at + num.size())) {
        out.replace(at, 3, num);
    }
    return out;
}

}  // namespace game
