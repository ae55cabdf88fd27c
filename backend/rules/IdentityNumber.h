// IdentityNumber: the check of an 18-character resident identity number by GB 11643 (region
// prefix, birth date, ISO 7064 MOD 11-2 check character), as the local identity stand-in applies
// it. Never logs or keeps the number. Pure; any thread.
#pragma once

#include <string_view>

namespace srv {

// True for 17 digits (a known region, a real yyyyMMdd date) and the right check character
// ('x' or 'X' for remainder 2).
bool IsValidIdentityNumber(std::string_view number);

}  // namespace srv
