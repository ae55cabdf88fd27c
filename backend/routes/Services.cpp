// The local stand-ins and the identity hasher.
#include "backend/routes/Services.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include "backend/ServerLog.h"
#include "backend/http/Query.h"
#include "backend/rules/IdentityNumber.h"
#include "protocol/DevLoginCode.h"

namespace srv {

// Answers the code exchange, payouts and identity checks from inside the process, and hashes
// identity numbers under a secret key. The exchange and the identity check keep no state and judge
// only their arguments, while the payout gateway remembers paid ids in a map whose mutex covers
// both paying and looking up. An IdentityHasher gets its key from one of two factories, a key file
// or fresh random bytes, and its hashes can be compared only with others made under the same key.
eng::Result<std::string> LocalWeChatExchange::Exchange(std::string_view code) {
    if (!protocol::IsValidDevLoginCode(code)) {
        return eng::Fail("code: expected \"dev:\" and 32 lowercase hex digits (the local WeChat stand-in)");
    }
    return std::string(code);
}

PayoutReply LocalPayoutGateway::Pay(const PayoutOrder& order) {
    std::lock_guard lock(mutex_);
    // Only the first order with an id is recorded: if id 7 comes with 500 fen and then comes
    // again, try_emplace leaves the 500, nothing more is logged, and the reply is still Paid.
    if (paid_.try_emplace(order.id, order.amountFen).second) {
        LogInfo("payout", "local stand-in paid {} fen for payout {}", order.amountFen, order.id);
    }
    return {PayoutAnswer::Paid, "local stand-in"};
}

int64_t LocalPayoutGateway::PaidFen(int64_t id) {
    std::lock_guard lock(mutex_);
    auto it = paid_.find(id);
    return it == paid_.end() ? 0 : it->second;
}

eng::Result<bool> LocalIdentityService::Verify(std::string_view name, std::string_view number) {
    int64_t chars = CountUtf8Chars(name);
    return chars >= 2 && chars <= 20 && IsValidIdentityNumber(number);
}

eng::Result<IdentityHasher> IdentityHasher::OpenKeyFile(const std::string& path) {
    IdentityHasher hasher;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        hasher.key_ = text.str();
        if (hasher.key_.size() != 32) {
            return eng::Fail(
                fmt::format("identity key '{}': expected 32 bytes, found {}", path, hasher.key_.size()));
        }
        return hasher;
    }
    unsigned char key[32];
    if (RAND_bytes(key, sizeof key) != 1) {
        return eng::Fail("identity key: OpenSSL gave no random bytes");
    }
    // O_EXCL makes the open fail when something already stands at the path, so a key that could
    // not be read is not overwritten; a new key would give different hashes for the same numbers.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // fsync comes before the key is used, so no hash is made under a key that was not flushed.
    if (fd < 0 || ::write(fd, key, sizeof key) != static_cast<ssize_t>(sizeof key) || ::fsync(fd) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return eng::Fail(fmt::format("identity key '{}': cannot write it", path));
    }
    ::close(fd);
    LogInfo("identity", "made the identity hash key '{}'", path);
    hasher.key_.assign(reinterpret_cast<const char*>(key), sizeof key);
    return hasher;
}

IdentityHasher IdentityHasher::WithEphemeralKey() {
    unsigned char key[32];
    if (RAND_bytes(key, sizeof key) != 1) {
        std::abort();  // No safe fallback for a key.
    }
    IdentityHasher hasher;
    hasher.key_.assign(reinterpret_cast<const char*>(key), sizeof key);
    return hasher;
}

std::string IdentityHasher::Hash(std::string_view number) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
         reinterpret_cast<const unsigned char*>(number.data()), number.size(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += fmt::format("{:02x}", digest[i]);
    }
    return hex;
}

}  // namespace srv
