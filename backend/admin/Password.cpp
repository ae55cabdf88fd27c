// scrypt through OpenSSL's EVP_PBE_scrypt; the comparison takes the same time wherever it differs.
#include "backend/admin/Password.h"

#include <vector>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace srv {
namespace {

using eng::Fail;
using eng::Result;

// Makes and checks password hashes as colon-separated text that carries its own cost and salt.
// HashPassword draws a salt, derives a key and formats both as hex; CheckPassword parses such
// text, derives again with the stored cost and salt, and compares the keys. CheckHashForm stops
// after the parse, so it spends no scrypt work. Nothing is shared between calls, and failures come
// back as a Result.
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr uint64_t kMaxMemory = 256ull << 20;

std::string Hex(const std::vector<unsigned char>& bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

// Takes lowercase digits only, in pairs, as Hex writes them: "0aff" gives the bytes 0x0a and 0xff.
// The digits are checked first, so stoi cannot throw.
bool FromHex(std::string_view text, std::vector<unsigned char>& bytes) {
    if (text.empty() || text.size() % 2 != 0 ||
        text.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return true;
}

bool ToCount(std::string_view text, uint64_t& value) {
    // Nine digits at most keep the value under 10^9, so stoull cannot throw; zero is refused
    // below.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    value = std::stoull(std::string(text));
    return value > 0;
}

struct Parsed {
    ScryptCost cost;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> key;
};

Result<Parsed> Parse(std::string_view hash) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t colon = hash.find(':', start);
        // For the last part colon is npos, which substr takes as "to the end". A trailing colon
        // therefore adds an empty part.
        parts.push_back(hash.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    Parsed parsed;
    // The part count comes first because the later terms index parts. N must be a power of two:
    // 16384 & 16383 is 0, but so is 1 & 0, hence the separate test for N > 1. The default cost
    // needs 16384 * 8 * 128 bytes = 16 MiB, within the 128 MiB allowed.
    bool ok = parts.size() == 6 && parts[0] == "scrypt" && ToCount(parts[1], parsed.cost.n) &&
              ToCount(parts[2], parsed.cost.r) && ToCount(parts[3], parsed.cost.p) &&
              FromHex(parts[4], parsed.salt) && FromHex(parts[5], parsed.key) &&
              (parsed.cost.n & (parsed.cost.n - 1)) == 0 && parsed.cost.n > 1 &&
              parsed.cost.n * parsed.cost.r * 128 <= kMaxMemory / 2;
    if (!ok) {
        return Fail(
            "a password hash reads scrypt:N:r:p:SALT:KEY (brightlake-server --hash-admin-password makes "
            "one)");
    }
    return parsed;
}

// Reads only the cost and salt of `with`, so HashPassword can pass a Parsed whose key is still
// empty.
Result<std::vector<unsigned char>> Derive(std::string_view password, const Parsed& with, size_t keyBytes) {
    std::vector<unsigned char> key(keyBytes);
    if (EVP_PBE_scrypt(password.data(), password.size(), with.salt.data(), with.salt.size(), with.cost.n,
                       with.cost.r, with.cost.p, kMaxMemory, key.data(), key.size()) != 1) {
        return Fail("scrypt failed (cost too high for this machine?)");
    }
    return key;
}

}  // namespace

Result<std::string> HashPassword(std::string_view password, ScryptCost cost) {
    Parsed made;
    made.cost = cost;
    made.salt.resize(kSaltBytes);
    if (RAND_bytes(made.salt.data(), static_cast<int>(made.salt.size())) != 1) {
        return Fail("no secure random bytes for a salt");
    }
    Result<std::vector<unsigned char>> key = Derive(password, made, kKeyBytes);
    if (!key) {
        return key.error();
    }
    return fmt::format("scrypt:{}:{}:{}:{}:{}", cost.n, cost.r, cost.p, Hex(made.salt), Hex(*key));
}

Result<bool> CheckPassword(std::string_view hash, std::string_view password) {
    Result<Parsed> parsed = Parse(hash);
    if (!parsed) {
        return parsed.error();
    }
    // Deriving as many bytes as the stored key has keeps the comparison below within both buffers.
    Result<std::vector<unsigned char>> key = Derive(password, *parsed, parsed->key.size());
    if (!key) {
        return key.error();
    }
    return CRYPTO_memcmp(key->data(), parsed->key.data(), key->size()) == 0;
}

Result<void> CheckHashForm(std::string_view hash) {
    Result<Parsed> parsed = Parse(hash);
    if (!parsed) {
        return parsed.error();
    }
    return {};
}

}  // namespace srv
