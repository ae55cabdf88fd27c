// LogMask: masking of URLs and JSON replies for the log.
#include "game/server/LogMask.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/PercentDecoding.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kIdShownChars = 6;

// Asks the decoder to keep malformed escapes instead of rejecting them; value() is then read
// without a check, so this relies on that mode giving a result for whatever text the URL holds.
std::string PercentDecode(std::string_view text) {
    return protocol::PercentDecode(text, protocol::BadEscape::Keep).value();
}

// Rewrites the tree in place and calls itself for values under other keys and for array elements.
// Numbers, booleans, null and strings under other keys match neither branch and end the recursion
// unchanged.
void MaskJson(Json& j) {
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            // The is_string test guards get<std::string>(), which throws on another type. An
            // object or array under one of these keys goes to the recursion below instead.
            if ((key == "_id" || key == "openId") && value.is_string()) {
                value = MaskId(value.get<std::string>());
            } else if (key == "userName" && value.is_string()) {
                value = MaskName(value.get<std::string>());
            } else {
                MaskJson(value);
            }
        }
    } else if (j.is_array()) {
        for (Json& element : j) {
            MaskJson(element);
        }
    }
}

}  // namespace

std::string MaskId(std::string_view id) {
    if (id.empty()) {
        return "";
    }
    // A prefix of six would show such an id whole, so "abcdef" gives "…" while "abcdefgh" gives
    // "abcdef…".
    if (id.size() <= kIdShownChars) {
        return "…";
    }
    return std::string(id.substr(0, kIdShownChars)) + "…";
}

std::string MaskIdNumber(std::string_view number) {
    size_t shown = 0;
    // The size test comes first so that both index reads stay in range. "110101" becomes "11****"
    // and "A10101" becomes "******"; the length is kept.
    if (number.size() >= 2 && number[0] >= '0' && number[0] <= '9' && number[1] >= '0' && number[1] <= '9') {
        shown = 2;
    }
    return std::string(number.substr(0, shown)) + std::string(number.size() - shown, '*');
}

std::string MaskName(std::string_view name) {
    return name.empty() ? "" : "***";
}

std::string MaskUrl(std::string_view url) {
    size_t query = url.find('?');
    if (query == std::string_view::npos) {
        return std::string(url);
    }
    struct Param {
        std::string_view key, value;
        bool hasValue;
    };
    // Parameters are collected before any is written, because "type=10" may follow the id it
    // affects, as in "?id=110101&type=10". The views point into url, so nothing is copied until
    // the output is built.
    std::vector<Param> params;
    bool identityCheck = false;
    // The bound is <= so that an empty last parameter survives: in "u?a=1&" the second pass starts
    // at 6, the size, stores an empty pair, and the trailing '&' is written back.
    for (size_t at = query + 1; at <= url.size();) {
        size_t end = url.find('&', at);
        if (end == std::string_view::npos) {
            end = url.size();
        }
        std::string_view pair = url.substr(at, end - at);
        size_t eq = pair.find('=');
        bool hasValue = eq != std::string_view::npos;
        // Without '=' eq is npos and the key is the entire pair. hasValue keeps "a" and "a=" apart
        // in the output; only the first '=' splits, so "a=b=c" has the value "b=c".
        Param p{pair.substr(0, eq), hasValue ? pair.substr(eq + 1) : std::string_view(), hasValue};
        identityCheck = identityCheck || (p.key == "type" && p.value == "10");
        params.push_back(p);
        at = end + 1;
    }
    std::string out(url.substr(0, query + 1));
    for (size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        if (i > 0) {
            out += '&';
        }
        out += p.key;
        if (!p.hasValue) {
            continue;
        }
        out += '=';
        if (p.key == "_id" || p.key == "userid" || p.key == "code") {
            // Decoding comes before the cut so that an escape counts as the character it stands
            // for: "%41bcdefgh" gives "Abcdef…". MaskName below needs no decoding, as it only
            // tests for emptiness.
            out += MaskId(PercentDecode(p.value));
        } else if (p.key == "name") {
            out += MaskName(p.value);
        } else if (p.key == "id" && identityCheck) {
            out += MaskIdNumber(PercentDecode(p.value));
        } else {
            out += p.value;
        }
    }
    return out;
}

std::string MaskReply(std::string_view reply) {
    Json j = Json::parse(reply, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        return std::string(reply);
    }
    MaskJson(j);
    // MaskId cuts by bytes and can split a multi-byte character; the default error handler would
    // throw on that, while replace writes a substitute character. The ordered JSON type keeps the
    // keys in the reply's order.
    return j.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace game
