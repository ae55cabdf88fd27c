// ManualPayout: the payout provider for an operator who pays by hand. It sends nothing: each
// payout stays pending in the outbox, where the operator finds it (brightlake-server payouts
// list), pays it, and marks it paid, or marks it failed, which returns what it took.
#pragma once

#include "backend/routes/Services.h"

namespace srv {

class ManualPayoutGateway final : public PayoutGateway {
public:
    PayoutReply Pay(const PayoutOrder& order) override;
};

}  // namespace srv
