#include "backend/routes/DisplayName.h"

#include <cstdint>

#include <fmt/format.h>

namespace srv {
namespace {

// Characters that change how text around them shows without showing themselves.
bool IsRemoved(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) ||  // C0 and C1 controls.
           cp == 0x061c ||                             // Arabic letter mark.
           cp == 0x00ad ||                             // Soft hyphen.
           (cp >= 0x200b && cp <= 0x200f) ||           // Zero-width space, joiners, LRM, RLM.
           (cp >= 0x2028 && cp <= 0x202e) ||  // Line and paragraph separators, embeddings, overrides.
           (cp >= 0x2060 && cp <= 0x206f) ||  // Word joiner, isolates, deprecated format controls.
           cp == 0xfeff ||                    // Byte order mark.
           (cp >= 0xfff9 && cp <= 0xfffb);    // Interlinear annotation controls.
}

}  // namespace

eng::Result<std::string> CleanDisplayName(std::string_view raw, size_t maxChars) {
    auto refuse = [&] {
        return eng::Fail(fmt::format(
            "name: expected 1 to {} characters of UTF-8 without quotes, '\\', '<' or '>'", maxChars));
    };
    std::string clean;
    size_t chars = 0;
    size_t i = 0;
    while (i < raw.size()) {
        auto b0 = static_cast<unsigned char>(raw[i]);
        size_t len = b0 < 0x80                  ? 1
                     : b0 >= 0xc2 && b0 <= 0xdf ? 2
                     : b0 >= 0xe0 && b0 <= 0xef ? 3
                     : b0 >= 0xf0 && b0 <= 0xf4 ? 4
                                                : 0;
        if (len == 0 || i + len > raw.size()) {
            return refuse();
        }
        uint32_t cp = len == 1 ? b0 : b0 & (0x7f >> len);
        for (size_t k = 1; k < len; ++k) {
            auto b = static_cast<unsigned char>(raw[i + k]);
            if ((b & 0xc0) != 0x80) {
                return refuse();
            }
            cp = (cp << 6) | (b & 0x3f);
        }
        bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
            return refuse();
        }
        if (cp == '"' || cp == '\'' || cp == '\\' || cp == '<' || cp == '>') {
            return refuse();
        }
        if (!IsRemoved(cp) && chars < maxChars) {
            clean.append(raw.substr(i, len));
            ++chars;
        }
        i += len;
    }
    // Spaces at either end show as nothing, and a name of spaces alone as no name.
    size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) {
        return refuse();
    }
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

}  // namespace srv
