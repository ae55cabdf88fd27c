// DevLoginCode: the WeChat authorization code that the desktop game host makes up in place of
// WeChat, "dev:" followed by 32 lowercase hex digits. The host produces it and the server's local
// WeChat stand-in accepts it, so both sides check it here. Header-only; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace protocol {

inline constexpr std::string_view kDevLoginCodePrefix = "dev:";
inline constexpr size_t kDevLoginCodeHexDigits = 32;

// True for "dev:" and exactly 32 characters of [0-9a-f]; anything else (upper case, padding) is false.
constexpr bool IsValidDevLoginCode(std::string_view code) {
    if (code.size() != kDevLoginCodePrefix.size() + kDevLoginCodeHexDigits ||
        code.substr(0, kDevLoginCodePrefix.size()) != kDevLoginCodePrefix) {
        return false;
    }
    for (char c : code.substr(kDevLoginCodePrefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace protocol
