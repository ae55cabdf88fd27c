// HttpPayoutGateway: payouts sent to the operator's payment service as one signed JSON POST each.
//   POST {payoutUrl}   Content-Type: application/json   Idempotency-Key: ID
//   X-Brightlake-Signature: hex HMAC-SHA256 of the body under the payout secret
//   body {"id": "ID", "payee": WECHAT_ACCOUNT_KEY, "amountFen": N}
// The service pays each id once, however often it is sent, and answers 200 with
// {"status": "paid"} or, for a payout it will never make, {"status": "refused", "reason": ...}.
// Anything else (a time-out, another status, a body without either) is no answer: the payout is
// sent again later. Blocking; called from the payout worker's thread only.
#pragma once

#include <memory>
#include <string>

#include "backend/http/OutboundHttps.h"
#include "backend/routes/Services.h"

namespace srv {

struct HttpPayoutDef {
    std::string url;         // https://...
    std::string secretFile;  // The signing secret, alone in the file.
    OutboundDef outbound;
};

class HttpPayoutGateway final : public PayoutGateway {
public:
    [[nodiscard]] static eng::Result<std::unique_ptr<HttpPayoutGateway>> Open(const HttpPayoutDef& def);
    PayoutReply Pay(const PayoutOrder& order) override;

private:
    HttpPayoutGateway() = default;
    HttpPayoutDef def_;
    std::string secret_;
};

// The signature header's value for a body: what the payment service checks.
std::string PayoutSignature(std::string_view secret, std::string_view body);

}  // namespace srv
