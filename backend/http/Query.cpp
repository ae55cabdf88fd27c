// Query parsing. Strict on purpose: the only client is ours and it escapes every byte outside
// RFC 3986's unreserved set, so anything looser is a forged or broken request.
#include "backend/http/Query.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "backend/store/PlayerId.h"
#include "protocol/PercentDecoding.h"

namespace srv {
namespace {

using eng::Fail;

// Spelled out as ASCII ranges, so the answer does not depend on the locale as isalnum's would, and
// a byte above 0x7f is refused.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// RFC 3986 query characters that may appear unescaped, less the separators '&' and '='.
bool IsPlainQueryChar(char c) {
    if (IsNameChar(c)) {
        return true;
    }
    switch (c) {
        case '-':
        case '.':
        case '~':
        case '!':
        case '$':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case ':':
        case '@':
        case '/':
        case '?':
            return true;
        // '%' lands here too; Decode admits it on its own. So does '=', which means that in
        // "a=b=c" the value "b=c" is refused until its '=' is sent as %3D.
        default:
            return false;
    }
}

// `what` names the part in messages: a parameter's name, or "a parameter name".
eng::Result<std::string> Decode(std::string_view raw, std::string_view what) {
    // The check runs on the raw bytes, because after decoding a bare '&' and an escaped %26 would
    // look the same.
    for (char c : raw) {
        if (c != '%' && !IsPlainQueryChar(c)) {
            return Fail(fmt::format("{}: byte 0x{:02x} must be percent-encoded", what,
                                    static_cast<unsigned char>(c)));
        }
    }
    std::optional<std::string> decoded = protocol::PercentDecode(raw, protocol::BadEscape::Refuse);
    if (!decoded) {
        return Fail(fmt::format("{}: '%' must be followed by two hex digits", what));
    }
    return std::move(*decoded);
}

std::string Missing(std::string_view name) {
    return fmt::format("{}: missing", name);
}

}  // namespace

// Walks the text one sequence at a time: the lead byte gives the length and the top bits, each
// continuation byte adds six bits, and the finished code point is checked before it counts. Empty
// text gives 0.
int64_t CountUtf8Chars(std::string_view text) {
    int64_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (b0 < 0x80) {
            cp = b0;
            len = 1;
        } else if (b0 >= 0xc2 && b0 <= 0xdf) {
            // The mask keeps the lead byte's payload bits. For 0xc3 0xa9, cp starts as 3 and
            // becomes (3 << 6) | 0x29 = 0xe9.
            cp = b0 & 0x1f;
            len = 2;
        } else if (b0 >= 0xe0 && b0 <= 0xef) {
            cp = b0 & 0x0f;
            len = 3;
        } else if (b0 >= 0xf0 && b0 <= 0xf4) {
            cp = b0 & 0x07;
            len = 4;
        } else {
            return -1;  // A continuation byte first, 0xc0/0xc1 (always overlong) or beyond U+10FFFF.
        }
        // A sequence cut off by the end of the text. This must come before the loop below, which
        // reads text[i + k] without a bound of its own.
        if (i + len > text.size()) {
            return -1;
        }
        for (size_t k = 1; k < len; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) {
                return -1;
            }
            cp = (cp << 6) | (b & 0x3f);
        }
        // Two-byte forms need no test, since leads 0xc0 and 0xc1 were refused above. A three-byte
        // example is 0xe0 0x80 0xaf, which yields 0x2f, below 0x800.
        bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
        // Tab and newline are controls here, so text of several lines is refused.
        bool control = cp < 0x20 || (cp >= 0x7f && cp <= 0x9f);
        // The upper bound is still needed after the lead byte check: 0xf4 0x90 0x80 0x80 yields
        // 0x110000.
        if (overlong || surrogate || cp > 0x10ffff || control) {
            return -1;
        }
        i += len;
        ++count;
    }
    return count;
}

// Splits first and decodes each part afterwards, so an escaped '&' or '=' stays data. The first
// fault ends the parse and no partial Query is returned.
eng::Result<Query> Query::Parse(std::string_view text) {
    Query query;
    if (text.empty()) {
        return query;
    }
    size_t start = 0;
    // "<=" gives a trailing '&' one more round: in "a=1&" start becomes 4, the text's size, and
    // the empty pair is refused below. For "a=1" start also becomes 4, past the size of 3, and the
    // loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view pair = text.substr(start, end - start);
        size_t eq = pair.find('=');
        // Without '=', eq is npos and the whole pair is the name, so "a" reads the same as "a=".
        std::string_view rawName = pair.substr(0, eq);
        std::string_view rawValue = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);

        eng::Result<std::string> name = Decode(rawName, "a parameter name");
        if (!name) {
            return name.error();
        }
        if (name->empty()) {
            return Fail("the query has an empty parameter name (a stray '&' or '=')");
        }
        // Checked again after decoding, because Decode lets through characters such as '-' and
        // escapes of any byte.
        for (char c : *name) {
            if (!IsNameChar(c)) {
                return Fail("a parameter name may hold only letters, digits and '_'");
            }
        }
        if (query.Has(*name)) {
            return Fail(fmt::format("{}: given twice", *name));
        }
        // Tested before the append, so exactly kMaxQueryParams are accepted and the next one
        // fails. This also bounds the linear search in Has.
        if (query.params_.size() == kMaxQueryParams) {
            return Fail(fmt::format("the query has more than {} parameters", kMaxQueryParams));
        }
        // Must run before the name is moved out below, as messages about the value quote it.
        eng::Result<std::string> value = Decode(rawValue, *name);
        if (!value) {
            return value.error();
        }
        query.params_.emplace_back(std::move(name).value(), std::move(value).value());
        start = end + 1;
    }
    return query;
}

const std::string* Query::Find(std::string_view name) const {
    for (const auto& [key, value] : params_) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

eng::Result<int64_t> Query::Int(std::string_view name, int64_t min, int64_t max) const {
    const std::string* raw = Find(name);
    if (raw == nullptr) {
        return Fail(Missing(name));
    }
    std::string expected = fmt::format("{}: expected an integer in [{}, {}]", name, min, max);
    std::string_view digits = *raw;
    if (!digits.empty() && digits[0] == '-') {
        digits.remove_prefix(1);
    }
    // from_chars alone would take "007" and "-0". A leading zero passes only when the whole text
    // is "0": for "-0" the digits have size 1 but raw has size 2. A lone "-" leaves no digits and
    // fails.
    bool canonical = !digits.empty() && (digits[0] != '0' || (digits.size() == 1 && raw->size() == 1));
    int64_t value = 0;
    auto [end, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
    // The end check refuses trailing text, such as "12x", where from_chars stops at the 'x'; ec
    // reports a number too large for int64_t.
    if (!canonical || ec != std::errc{} || end != raw->data() + raw->size() || value < min || value > max) {
        return Fail(expected);
    }
    return value;
}

eng::Result<int64_t> Query::IntOr(std::string_view name, int64_t fallback, int64_t min, int64_t max) const {
    if (!Has(name)) {
        return fallback;
    }
    return Int(name, min, max);
}

eng::Result<std::string> Query::Text(std::string_view name, size_t maxChars) const {
    const std::string* raw = Find(name);
    if (raw == nullptr) {
        return Fail(Missing(name));
    }
    int64_t chars = CountUtf8Chars(*raw);
    if (chars < 0) {
        return Fail(fmt::format("{}: expected UTF-8 text without control characters", name));
    }
    // The cast is valid because negative counts have returned above; -1 would otherwise turn into
    // a huge length and the wrong message.
    if (static_cast<size_t>(chars) > maxChars) {
        return Fail(fmt::format("{}: longer than {} characters", name, maxChars));
    }
    return *raw;
}

eng::Result<bool> Query::Bool(std::string_view name) const {
    const std::string* raw = Find(name);
    if (raw == nullptr) {
        return Fail(Missing(name));
    }
    if (*raw == "True") {
        return true;
    }
    if (*raw == "False") {
        return false;
    }
    return Fail(fmt::format("{}: expected \"True\" or \"False\"", name));
}

eng::Result<std::string> Query::HexId(std::string_view name, bool allowEmpty) const {
    const std::string* raw = Find(name);
    if (raw == nullptr) {
        return Fail(Missing(name));
    }
    // Comes before IsPlayerId, which an empty id would not pass.
    if (raw->empty() && allowEmpty) {
        return std::string();
    }
    if (!IsPlayerId(*raw)) {
        return Fail(fmt::format("{}: expected 32 lowercase hex digits", name));
    }
    return *raw;
}

}  // namespace srv
