// BridgeMessages: the field rules of the two advertisement messages, as the Android side sends them.
#include "game/platform/BridgeMessages.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace game {
namespace {

// Every field, empty ones included: "a~~b" is three fields and "" is one.
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tilde = text.find('~', start);
        if (tilde == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, tilde - start));
        start = tilde + 1;
    }
}

// The white space the Android side's number reader skips around a number.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int ParseEcpmLevel(std::string_view intStr, int defaultValue) {
    // One pass, as the Android side's Replace does: "lelevelvel3" leaves "level3", which does not read.
    std::string rest;
    rest.reserve(intStr.size());
    constexpr std::string_view kWord = "level";
    for (size_t i = 0; i < intStr.size();) {
        if (intStr.substr(i, kWord.size()) == kWord) {
            i += kWord.size();
        } else {
            rest += intStr[i++];
        }
    }
    eng::Log::Info("EcpmLevel= " + rest);

    std::string_view number = rest;
    while (!number.empty() && IsBlank(number.front())) {
        number.remove_prefix(1);
    }
    while (!number.empty() && IsBlank(number.back())) {
        number.remove_suffix(1);
    }
    // from_chars takes "-" but not "+"; a "+" followed by another sign must still fail.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') {
        number.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || ec != std::errc{} || end != number.data() + number.size()) {
        return defaultValue;
    }
    return value;
}

RewardCallBackArgs ParseRewardCallBack(std::string_view args, int currentLevel) {
    const std::vector<std::string_view> fields = SplitFields(args);
    RewardCallBackArgs out;
    out.finished = fields[0] == "true";
    if (fields.size() > 1) {
        out.level = ParseEcpmLevel(fields[1], currentLevel);
    }
    if (fields.size() > 2) {
        out.clicked = fields[2] == "true";
    }
    if (fields.size() > 3) {
        out.type = std::string(fields[3]);
    }
    return out;
}

IADRewardCallBackArgs ParseIADRewardCallBack(std::string_view args, int currentLevel) {
    const std::vector<std::string_view> fields = SplitFields(args);
    IADRewardCallBackArgs out;
    out.finished = fields[0] == "true";
    if (fields.size() > 1) {
        out.level = ParseEcpmLevel(fields[1], currentLevel);
    }
    return out;
}

}  // namespace game
