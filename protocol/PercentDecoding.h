// PercentDecoding: "%E5%B0%8F" back to its bytes, for the query strings the game sends and the
// server reads. The server refuses a '%' without two hex digits after it (only a forged or broken
// request has one); the game's log masking keeps such a '%' as it stands, so a logged URL still
// shows what was sent. Header-only; pure, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace protocol {

enum class BadEscape {
    Refuse,  // A '%' without two hex digits makes the whole text undecodable.
    Keep,    // Such a '%' is an ordinary character.
};

// 0..15 for [0-9a-fA-F], -1 for anything else.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Every "%XY" (two hex digits, either case) as its byte; every other character as it stands,
// '+' included (RFC 3986: it is not a space). nullopt only under BadEscape::Refuse.
inline std::optional<std::string> PercentDecode(std::string_view text, BadEscape bad) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (bad == BadEscape::Refuse) {
            return std::nullopt;
        } else {
            out.push_back('%');
        }
    }
    return out;
}

}  // namespace protocol
