// Player ids: 128 bits from OpenSSL's generator, in lowercase hex. An id is the player's only
// credential, so it never comes from a seedable source and never appears whole in a log.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace srv {

// 32 lowercase hex digits; fails only when OpenSSL cannot give random bytes.
[[nodiscard]] eng::Result<std::string> NewPlayerId();
// 32 lowercase hex digits: what NewPlayerId makes, and the only id a request may name.
bool IsPlayerId(std::string_view text);

}  // namespace srv
