// HttpPayoutGateway over OutboundHttps.
#include "backend/routes/HttpPayoutGateway.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "backend/routes/WeChatOAuth.h"

namespace srv {

// The digest covers the exact bytes of body, so the caller must send the very string it signed.
// Each byte becomes two lower-case digits with its leading zero kept: 0x0a gives "0a", and the 32
// bytes of SHA-256 give 64 characters.
std::string PayoutSignature(std::string_view secret, std::string_view body) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += fmt::format("{:02x}", digest[i]);
    }
    return hex;
}

eng::Result<std::unique_ptr<HttpPayoutGateway>> HttpPayoutGateway::Open(const HttpPayoutDef& def) {
    if (!def.url.starts_with("https://")) {
        return eng::Fail("payoutUrl: expected an https:// address");
    }
    eng::Result<std::string> secret = ReadSecretFile(def.secretFile, "payoutSecretFile");
    if (!secret) {
        return secret.error();
    }
    // The constructor is private, so std::make_unique can't reach it.
    std::unique_ptr<HttpPayoutGateway> gateway(new HttpPayoutGateway());
    gateway->def_ = def;
    gateway->secret_ = std::move(*secret);
    return gateway;
}

// Only an explicit "paid" or "refused" is final. The rest must come back as Unsure, because
// PayoutSender refunds the player on Refused, and a payout that did go through would then count
// twice.
PayoutReply HttpPayoutGateway::Pay(const PayoutOrder& order) {
    // The row id goes out in both the body and the Idempotency-Key header, and stays the same on
    // each resend.
    std::string id = std::to_string(order.id);
    std::string body =
        nlohmann::json{{"id", id}, {"payee", order.payee}, {"amountFen", order.amountFen}}.dump();
    OutboundRequest request;
    request.method = "POST";
    request.url = def_.url;
    request.headers = {{"Content-Type", "application/json"},
                       {"Idempotency-Key", id},
                       {"X-Brightlake-Signature", PayoutSignature(secret_, body)}};
    request.body = body;
    eng::Result<OutboundReply> reply = SendOutbound(def_.outbound, request);
    if (!reply) {
        return {PayoutAnswer::Unsure, reply.error().message};
    }
    if (reply->status != 200) {
        return {PayoutAnswer::Unsure, fmt::format("{} answered {}", HostOf(def_.url), reply->status)};
    }
    // With exceptions off, malformed JSON parses to a discarded value. That is no object, so
    // status stays empty and the answer ends as Unsure.
    nlohmann::json answer = nlohmann::json::parse(reply->body, nullptr, false);
    std::string status = answer.is_object() ? answer.value("status", "") : "";
    if (status == "paid") {
        return {PayoutAnswer::Paid, "paid"};
    }
    if (status == "refused") {
        std::string reason = answer.value("reason", std::string());
        return {PayoutAnswer::Refused, "refused: " + reason.substr(0, 200)};
    }
    return {PayoutAnswer::Unsure, fmt::format("{} answered without a status", HostOf(def_.url))};
}

}  // namespace srv
