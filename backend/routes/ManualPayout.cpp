#include "backend/routes/ManualPayout.h"

#include <fmt/format.h>

#include "backend/ServerLog.h"

namespace srv {

eng::Result<void> ManualPayoutGateway::Pay(std::string_view payoutKey, int64_t amountFen) {
    // The key is "PLAYER_ID:WITHDRAWAL"; a whole player id never goes to the log.
    size_t colon = payoutKey.find(':');
    std::string_view player = payoutKey.substr(0, colon);
    std::string_view withdrawal = colon == std::string_view::npos ? "" : payoutKey.substr(colon + 1);
    LogInfo("payout", "due by hand: {} fen to player={} for {}", amountFen, ShortId(player),
            SanitizeForLog(withdrawal, 80));
    return eng::Fail("payout provider manual: left unpaid for an operator");
}

}  // namespace srv
