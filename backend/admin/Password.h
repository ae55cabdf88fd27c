// Password: the operators' password hashes, scrypt from OpenSSL with a random salt and the cost
// in the text: "scrypt:N:r:p:SALT:KEY" (hex). Settings hold only these; no password is built in.
// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace srv {

struct ScryptCost {
    uint64_t n = 16384;  // 16 MiB and ~50 ms a check: slow for a guesser, quick for a login.
    uint64_t r = 8;
    uint64_t p = 1;
};

// A new hash of the password with a fresh 16-byte salt.
[[nodiscard]] eng::Result<std::string> HashPassword(std::string_view password, ScryptCost cost = {});
// True when the password is the one the hash was made from. Fails on a hash that is not of
// HashPassword's form (a setting typed wrong), so that never reads as a wrong password.
[[nodiscard]] eng::Result<bool> CheckPassword(std::string_view hash, std::string_view password);
// Checks the form of a hash without a password (settings are checked at start-up).
[[nodiscard]] eng::Result<void> CheckHashForm(std::string_view hash);

}  // namespace srv
