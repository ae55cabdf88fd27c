// DisplayName: the name a player shows in the ranking (Brightlake_Get's "name"), cleaned before it
// is stored and shown to every other player: control characters, bidirectional controls (which
// can turn the text around, "\u202egnp.exe") and invisible format characters are removed, and the
// rest is cut at maxChars characters. What the game never sends (text that is not UTF-8, quotes,
// '\', '<', '>', a name with nothing visible left) is refused.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace srv {

[[nodiscard]] eng::Result<std::string> CleanDisplayName(std::string_view raw, size_t maxChars);

}  // namespace srv
