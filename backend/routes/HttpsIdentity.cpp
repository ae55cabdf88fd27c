// HttpsIdentity over OutboundHttps.
#include "backend/routes/HttpsIdentity.h"

#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "backend/ServerLog.h"
#include "backend/routes/WeChatOAuth.h"

namespace srv {
namespace {

// Two lower-case digits per byte, leading zero kept: the 16 nonce bytes give 32 characters, a
// SHA-256 digest 64.
std::string Hex(const unsigned char* bytes, size_t size) {
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += fmt::format("{:02x}", bytes[i]);
    }
    return hex;
}

// "/v1/check" of "https://host:port/v1/check?x" ("/" when the URL has no path).
std::string PathOf(std::string_view url) {
    size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : start + 3;
    size_t slash = url.find('/', start);
    if (slash == std::string_view::npos) {
        return "/";
    }
    // The path ends before a query or fragment, so neither is part of the signed text.
    size_t end = url.find_first_of("?#", slash);
    return std::string(url.substr(slash, end == std::string_view::npos ? url.size() - slash : end - slash));
}

}  // namespace

std::string IdentitySignature(std::string_view secret, std::string_view path, std::string_view timestamp,
                              std::string_view nonce, std::string_view body) {
    // The order of the parts and the single line breaks between them are fixed by the protocol:
    // the provider rebuilds the same text, and one byte of difference gives another signature.
    std::string text = fmt::format("POST\n{}\n{}\n{}\n{}", path, timestamp, nonce, body);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    return Hex(digest, length);
}

// Fails on the first bad setting, each message naming the setting at fault, so a service that
// exists has an https URL, an app id and a secret that could be read.
eng::Result<std::unique_ptr<HttpsIdentityService>> HttpsIdentityService::Open(const HttpsIdentityDef& def) {
    if (!def.url.starts_with("https://")) {
        return eng::Fail(fmt::format("identityUrl: expected an https:// address, got '{}'", def.url));
    }
    if (def.appId.empty()) {
        return eng::Fail("identityAppId: not set");
    }
    eng::Result<std::string> secret = ReadSecretFile(def.secretFile, "identitySecretFile");
    if (!secret) {
        return secret.error();
    }
    std::unique_ptr<HttpsIdentityService> service(new HttpsIdentityService());
    service->def_ = def;
    // Worked out once here, since def_ doesn't change afterwards and Verify signs the same path
    // for each check.
    service->path_ = PathOf(def.url);
    service->secret_ = std::move(*secret);
    return service;
}

// False is the provider's verdict that name and number don't match. A failure means there was no
// verdict, and callers must keep the two apart.
eng::Result<bool> HttpsIdentityService::Verify(std::string_view name, std::string_view number) {
    unsigned char nonceBytes[16];
    // On failure the buffer holds no usable random bytes, so the check stops before anything is
    // sent.
    if (RAND_bytes(nonceBytes, sizeof nonceBytes) != 1) {
        return eng::Fail("identity provider: OpenSSL gave no random bytes");
    }
    std::string nonce = Hex(nonceBytes, sizeof nonceBytes);
    std::string timestamp = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // The check character goes out as GB 11643 writes it, 'X', however the player typed it.
    std::string standard(number);
    for (char& c : standard) {
        c = c == 'x' ? 'X' : c;
    }
    // Name and number come from a validated query; dump() escapes them as JSON.
    std::string body = nlohmann::json{{"name", name}, {"idNumber", standard}}.dump();
    // The strings that are signed are the ones sent: body, timestamp and nonce are each built once
    // above and used for both. Building one of them again for the request could make it differ
    // from what the signature covers.
    OutboundRequest request;
    request.method = "POST";
    request.url = def_.url;
    request.body = body;
    request.headers = {{"Content-Type", "application/json"},
                       {"X-Brightlake-App", def_.appId},
                       {"X-Brightlake-Timestamp", timestamp},
                       {"X-Brightlake-Nonce", nonce},
                       {"X-Brightlake-Signature", IdentitySignature(secret_, path_, timestamp, nonce, body)}};
    eng::Result<OutboundReply> reply = SendOutbound(def_.outbound, request);
    if (!reply) {
        LogWarn("identity", "identity provider: {}", reply.error().message);
        return eng::Fail(fmt::format("identity provider: {}", reply.error().message));
    }
    if (reply->status != 200) {
        LogWarn("identity", "identity provider {} answered HTTP {}", HostOf(def_.url), reply->status);
        return eng::Fail(fmt::format("identity provider answered HTTP {}", reply->status));
    }
    // Malformed JSON gives a discarded value here instead of an exception, and the is_object()
    // tests below turn it into a failure.
    nlohmann::json json = nlohmann::json::parse(reply->body, nullptr, false);
    auto match = json.is_object() ? json.find("match") : json.end();
    // The type is checked before get<bool>(), which would throw on another one. {"match": "true"}
    // holds a string and so counts as a failure, not as a match. The log line names only the host,
    // since the reply may echo personal data.
    if (!json.is_object() || match == json.end() || !match->is_boolean()) {
        LogWarn("identity", "identity provider {}: the reply has no boolean \"match\"", HostOf(def_.url));
        return eng::Fail("identity provider: the reply has no boolean \"match\"");
    }
    return match->get<bool>();
}

}  // namespace srv
