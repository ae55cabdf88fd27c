// Payouts: what sends the outbox's payouts and settles them. A withdrawal commits its payout row
// with its ledger rows (PlayerRoutes); a PayoutSender claims due rows with a lease (several
// processes may share a PostgreSQL database), sends each with its row id as the idempotency key,
// and settles it in the player's transaction. Only a definite refusal or an operator's mark
// fails a payout; then what the withdrawal took from the balance returns with a ledger row of its
// own and tixianTotal is reversed. A failed payout is final. An unsure answer (a time-out, a late
// reply) is sent again later, with back-off. Nothing is lost to a crash: a row whose sender died
// is claimed again once its lease has passed, also at start-up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend/routes/Services.h"
#include "backend/rules/Clock.h"
#include "backend/store/Store.h"

namespace srv {

struct PayoutSenderDef {
    std::string owner;             // This process, in the leases it takes; unique per run.
    int64_t leaseMs = 60'000;      // A claimed row is this sender's for so long.
    int64_t firstRetryMs = 5'000;  // After the first unsure answer; doubled each time.
    int64_t maxRetryMs = 600'000;
    int batch = 20;
};

class PayoutSender {
public:
    PayoutSender(Store& store, PayoutGateway& gateway, const Clock& clock, PayoutSenderDef def);
    // Claims what is due and sends it; the number of rows claimed (batch or more: call again).
    int SendDue();

private:
    void Send(const PayoutRow& row);

    Store& store_;
    PayoutGateway& gateway_;
    const Clock& clock_;
    PayoutSenderDef def_;
};

// Settles a pending payout: paid marks its withdrawal paid; failed returns what the withdrawal
// took. The row as it was, or nullopt when it was not pending. requestId goes into the ledger.
[[nodiscard]] eng::Result<std::optional<PayoutRow>> SettlePayout(Store& store, const PayoutRow& row,
                                                                 bool paid, std::string_view note,
                                                                 int64_t nowMs, std::string_view requestId);

// An operator's mark of a pending payout by id ("mark-paid", "mark-failed"): the settled row, or
// a failure naming why (no such payout, not pending).
[[nodiscard]] eng::Result<PayoutRow> MarkPayout(Store& store, int64_t id, bool paid, int64_t nowMs);

// Runs a sender on a thread of its own: at once (what an earlier run left pending), whenever
// woken (a withdrawal committed), and every `every` (retries, expired leases). Stops and joins on
// destruction.
class PayoutWorker final : public PayoutNotice {
public:
    PayoutWorker(PayoutSender& sender, std::chrono::milliseconds every);
    ~PayoutWorker();
    PayoutWorker(const PayoutWorker&) = delete;
    PayoutWorker& operator=(const PayoutWorker&) = delete;
    void PayoutsAdded() override;

private:
    void Run();

    PayoutSender& sender_;
    std::chrono::milliseconds every_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace srv
