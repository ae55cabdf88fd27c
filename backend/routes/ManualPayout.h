// ManualPayout: the payout provider for an operator who pays by hand. It pays nothing and says
// so, so every withdrawal stays recorded and unpaid in the store under its payout key, where the
// operator finds it, pays it, and marks it paid.
#pragma once

#include "backend/routes/Services.h"

namespace srv {

class ManualPayoutGateway final : public PayoutGateway {
public:
    eng::Result<void> Pay(std::string_view payoutKey, int64_t amountFen) override;
};

}  // namespace srv
