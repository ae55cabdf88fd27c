/*
 * Logs each payout as due and answers Held, on which PayoutSender stops sending it by itself.
 */
#include "backend/routes/ManualPayout.h"

#include <fmt/format.h>

#include "backend/ServerLog.h"

namespace srv {

PayoutReply ManualPayoutGateway::Pay(const PayoutOrder& order) {
    LogInfo("payout", "due by hand: payout {} of {} fen", order.id, order.amountFen);
    return {PayoutAnswer::Held, "left for an operator to pay by hand"};
}

}  // namespace srv
