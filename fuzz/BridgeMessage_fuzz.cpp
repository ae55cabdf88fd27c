// Fuzz target for the Android side's two advertisement messages, "RewardCallBack" and
// "IADRewardCallBack", read by the game's own code. The first byte picks the message (even:
// RewardCallBack, odd: IADRewardCallBack) and the current ecpm level; the rest is the message.
// Besides no crash and no undefined behaviour, it checks each field against a second, plainer
// reading of the same rules, so a fault in the splitting or in the level's number shows up.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "game/platform/BridgeMessages.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "bridge message fuzz: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '~') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The level rule read plainly: drop "level" left to right, trim, strtoll, must fit an int.
int ExpectedLevel(const std::string& field, int current) {
    std::string rest;
    for (size_t i = 0; i < field.size();) {
        if (field.compare(i, 5, "level") == 0) {
            i += 5;
        } else {
            rest += field[i++];
        }
    }
    const char* blanks = " \t\n\r\v\f";
    const size_t first = rest.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return current;
    }
    const std::string number = rest.substr(first, rest.find_last_not_of(blanks) - first + 1);
    if (number.find('\0') != std::string::npos) {
        return current;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(number.c_str(), &end, 10);
    const bool digitsFollowSign =
        number.find_first_of("0123456789") == (number[0] == '+' || number[0] == '-' ? 1u : 0u);
    if (errno != 0 || end != number.c_str() + number.size() || !digitsFollowSign || value < INT_MIN ||
        value > INT_MAX) {
        return current;
    }
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::Log::SetStderrEnabled(false);  // Every message is logged; millions of lines help nobody.
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool reward = (data[0] & 1) == 0;
    const int current = 1 + data[0] / 2;
    const std::string args(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> fields = Fields(args);
    const int level = fields.size() > 1 ? ExpectedLevel(fields[1], current) : 0;

    if (reward) {
        const game::RewardCallBackArgs got = game::ParseRewardCallBack(args, current);
        Check(got.finished == (fields[0] == "true"), "finished");
        Check(got.level == level, "level");
        Check(got.clicked == (fields.size() > 2 && fields[2] == "true"), "clicked");
        Check(got.type == (fields.size() > 3 ? fields[3] : std::string("rewardVideo")), "type");
    } else {
        const game::IADRewardCallBackArgs got = game::ParseIADRewardCallBack(args, current);
        Check(got.finished == (fields[0] == "true"), "finished");
        Check(got.level == level, "level");
    }
    return 0;
}
