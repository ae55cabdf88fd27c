// Player id generation.
#include "backend/store/PlayerId.h"

#include <array>

#include <openssl/rand.h>

namespace srv {

// Makes and checks player ids: 16 random bytes become 32 hex digits, and the check tests only that
// form, not whether the player exists.
eng::Result<std::string> NewPlayerId() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return eng::Fail("NewPlayerId: OpenSSL RAND_bytes failed; no player can be created");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (unsigned char b : bytes) {
        // High half first: byte 0x3f gives '3', then 'f'.
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 15]);
    }
    return id;
}

bool IsPlayerId(std::string_view text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        // Uppercase is refused, so an id has one spelling.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace srv
