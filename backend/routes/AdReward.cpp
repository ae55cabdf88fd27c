// AdReward: the callback endpoint and the wait for a late callback.
#include "backend/routes/AdReward.h"

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"
#include "backend/http/Query.h"

namespace srv {
namespace {

// Two lowercase digits per byte, with a leading zero where needed: the bytes 10 and 255 give
// "0aff".
std::string Hex(const unsigned char* bytes, size_t size) {
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += fmt::format("{:02x}", bytes[i]);
    }
    return hex;
}

HttpReply Valid(bool valid) {
    return JsonReply(nlohmann::json{{"isValid", valid}}.dump());
}

}  // namespace

std::string AdUserKey(std::string_view playerId) {
    std::string text = "brightlake-ad-user:" + std::string(playerId);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // Keeps the first 16 of the digest's 32 bytes, which makes 32 hex digits. The callback handler
    // refuses a user_id of any other length, so the two must change together.
    return Hex(digest, 16);
}

std::string AdRewardSignature(std::string_view secret, std::string_view signedPart) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), digest, &length);
    // HMAC sets length to 32 for SHA-256, so a signature is 64 digits, in lowercase. A sign in
    // uppercase does not match.
    return Hex(digest, length);
}

void AddAdRewardRoute(Router& router, Store& store, const Clock& clock, std::string secret) {
    if (secret.empty()) {
        return;
    }
    // Shared, so copies of the handler use one secret. The store and clock are held by reference
    // and must outlive the router.
    auto key = std::make_shared<std::string>(std::move(secret));
    router.AddCallback("/AdReward", [key, &store, &clock](const HttpRequest&, std::string_view queryText) {
        // Splits at the last "&sign=", 6 characters long. From "user_id=K&trans_id=7&sign=ab" the
        // signed part is "user_id=K&trans_id=7". Parameters after sign become part of it and fail
        // the comparison.
        size_t mark = queryText.rfind("&sign=");
        if (mark == std::string_view::npos) {
            LogWarn("adreward", "a callback without its signature");
            return Valid(false);
        }
        std::string_view signedPart = queryText.substr(0, mark);
        std::string_view sign = queryText.substr(mark + 6);
        std::string expected = AdRewardSignature(*key, signedPart);
        // Sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both
        // sides. It takes the same time wherever they differ, so timing doesn't reveal a partly
        // right signature.
        if (sign.size() != expected.size() ||
            CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) != 0) {
            LogWarn("adreward", "a callback whose signature is wrong");
            return Valid(false);
        }
        // Parsed only after the signature matches, and only the signed part, so every value used
        // below is covered by it. A parse error is passed on into all three results.
        eng::Result<Query> query = Query::Parse(signedPart);
        eng::Result<std::string> user =
            query ? query->Text("user_id", 64) : eng::Result<std::string>(query.error());
        eng::Result<std::string> trans =
            query ? query->Text("trans_id", 128) : eng::Result<std::string>(query.error());
        eng::Result<int64_t> purpose =
            query ? query->Int("purpose", 0, 1000) : eng::Result<int64_t>(query.error());
        if (!user || !trans || !purpose || user->size() != 32 || trans->empty()) {
            LogWarn("adreward", "a signed callback without user_id, trans_id or purpose");
            return Valid(false);
        }
        ExpectWait();
        eng::Result<bool> added = store.AddAdReward(*trans, *user, *purpose, clock.NowMs());
        if (!added) {
            LogError("adreward", "{}", added.error().message);
            HttpReply failed = Valid(false);
            failed.status = 503;  // The network sends it again.
            return failed;
        }
        // A repeat is answered with isValid false but the normal status, unlike the 503 for a
        // store error.
        if (!*added) {
            LogInfo("adreward", "transaction {} came again; counted once", SanitizeForLog(*trans, 64));
        }
        return Valid(*added);
    });
}

// Looks before it checks the time, so a waitSec of 0 still gets one look. A store error counts as
// no reward yet and is tried again until the deadline. With 0.2 seconds it looks about five times,
// 50 ms apart, and holds its thread throughout.
bool WaitForAdReward(Store& store, const AwaitingAdReward& awaited, double waitSec) {
    ExpectWait();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSec);
    for (;;) {
        eng::Result<bool> has = store.HasAdReward(awaited.userKey, awaited.purpose);
        if (has && *has) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace srv
