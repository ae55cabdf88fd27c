// HttpsIdentity: the identity check at a provider over HTTPS. One signed POST per check:
//   POST {url}   Content-Type: application/json   body {"name": NAME, "idNumber": NUMBER}
//   X-Brightlake-App: APP_ID
//   X-Brightlake-Timestamp: Unix seconds          X-Brightlake-Nonce: 32 random hex digits
//   X-Brightlake-Signature: hex HMAC-SHA256 under the app secret of
//                           "POST\n" PATH "\n" TIMESTAMP "\n" NONCE "\n" BODY
// answered with HTTP 200 and {"match": true | false}. Anything else is a failure (the check is
// asked again on the player's next try). Neither the name nor the number is ever logged, nor the
// reply (a provider may echo them). Safe from every thread.
#pragma once

#include <memory>
#include <string>

#include "backend/http/OutboundHttps.h"
#include "backend/routes/Services.h"

namespace srv {

struct HttpsIdentityDef {
    std::string url;         // https://...
    std::string appId;       // Sent as X-Brightlake-App.
    std::string secretFile;  // The signing secret, alone in the file.
    OutboundDef outbound;
};

class HttpsIdentityService final : public IdentityService {
public:
    [[nodiscard]] static eng::Result<std::unique_ptr<HttpsIdentityService>> Open(const HttpsIdentityDef& def);
    eng::Result<bool> Verify(std::string_view name, std::string_view number) override;

private:
    HttpsIdentityService() = default;
    HttpsIdentityDef def_;
    std::string path_;  // Of def_.url, as signed.
    std::string secret_;
};

// The signature above, in lower-case hex; the provider's side computes the same.
std::string IdentitySignature(std::string_view secret, std::string_view path, std::string_view timestamp,
                              std::string_view nonce, std::string_view body);

}  // namespace srv
