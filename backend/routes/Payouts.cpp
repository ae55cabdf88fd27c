// Payouts: the outbox's sender, its settling and the operator's marks.
#include "backend/routes/Payouts.h"

#include <algorithm>

#include <fmt/format.h>

#include "backend/ServerLog.h"

namespace srv {
namespace {

constexpr std::string_view kTotalAccount = "tixianTotal";

}  // namespace

// The payout's new state and its effect on the player's accounts belong to one transaction. Of
// several callers racing for a row, only the one that finds it pending gets a row back from
// tx.SettlePayout; the others leave the balances alone and return nullopt.
eng::Result<std::optional<PayoutRow>> SettlePayout(Store& store, const PayoutRow& row, bool paid,
                                                   std::string_view note, int64_t nowMs,
                                                   std::string_view requestId) {
    std::optional<PayoutRow> settled;
    TxStamp stamp{nowMs, std::string(requestId)};
    eng::Result<bool> found = store.WithPlayer(
        row.playerId, stamp,
        [&](PlayerTx& tx) -> eng::Result<void> {
            // Cleared on entry so that a repeated run of this callback can't report a row from an
            // earlier run.
            settled.reset();
            eng::Result<std::optional<PayoutRow>> moved =
                tx.SettlePayout(row.id, paid ? "paid" : "failed", note);
            if (!moved) {
                return moved.error();
            }
            if (!*moved) {
                return {};  // Settled already (by another sender or an operator).
            }
            settled = *moved;
            // Nothing moves on the balance here: the withdrawal took the amount when it was made.
            if (paid) {
                eng::Result<bool> marked = tx.MarkWithdrawalPaid(settled->withdrawalKey);
                return marked ? eng::Result<void>{} : eng::Result<void>(marked.error());
            }
            // What the withdrawal took from the balance returns; tixianTotal no longer holds it.
            if (!settled->refundKind.empty()) {
                if (eng::Result<int64_t> back = tx.AddToBalance(settled->refundKind, settled->amount);
                    !back) {
                    return back.error();
                }
            }
            // For a failed payout of 500 the refund kind gets +500 and this account -500. The
            // reversal is also made when refundKind is empty and no balance was credited.
            eng::Result<int64_t> reversed = tx.AddToBalance(kTotalAccount, -settled->amount);
            return reversed ? eng::Result<void>{} : eng::Result<void>(reversed.error());
        },
        TxExpect::Writes);
    if (!found) {
        return found.error();
    }
    if (!*found) {
        return eng::Fail(fmt::format("payout {}: its player is gone", row.id));
    }
    // Logged only after the transaction has succeeded. The note may hold a provider's text, so it
    // is sanitized and cut first.
    if (settled) {
        LogInfo("payout", "payout {} of {} fen {} ({}) player={}", settled->id, settled->amount,
                paid ? "paid" : "failed, refunded", SanitizeForLog(note, 120), ShortId(settled->playerId));
    }
    return settled;
}

// The lookup supplies the player id that the transaction needs. Whether the payout is still
// pending is decided inside SettlePayout, because a sender may settle it between the two calls.
eng::Result<PayoutRow> MarkPayout(Store& store, int64_t id, bool paid, int64_t nowMs) {
    eng::Result<std::optional<PayoutRow>> found = store.FindPayout(id);
    if (!found) {
        return found.error();
    }
    if (!*found) {
        return eng::Fail(fmt::format("no payout {}", id));
    }
    eng::Result<std::optional<PayoutRow>> settled = SettlePayout(
        store, **found, paid, paid ? "marked paid by an operator" : "marked failed by an operator", nowMs,
        fmt::format("operator-{}", id));
    if (!settled) {
        return settled.error();
    }
    if (!*settled) {
        return eng::Fail(fmt::format("payout {} is {}, not pending", id, (*found)->state));
    }
    return **settled;
}

PayoutSender::PayoutSender(Store& store, PayoutGateway& gateway, const Clock& clock, PayoutSenderDef def)
    : store_(store), gateway_(gateway), clock_(clock), def_(std::move(def)) {}

// Counts the rows claimed, whether or not they were settled. A failed claim gives 0, which ends
// the worker's inner loop until its next wake-up.
int PayoutSender::SendDue() {
    eng::Result<std::vector<PayoutRow>> claimed =
        store_.ClaimPayouts(def_.owner, clock_.NowMs(), def_.leaseMs, def_.batch);
    if (!claimed) {
        LogError("payout", "claiming due payouts: {}", claimed.error().message);
        return 0;
    }
    for (const PayoutRow& row : *claimed) {
        Send(row);
    }
    return static_cast<int>(claimed->size());
}

void PayoutSender::Send(const PayoutRow& row) {
    eng::Result<std::optional<PlayerRow>> player = store_.FindPlayer(row.playerId);
    PayoutOrder order{row.id, player && *player ? (*player)->wechatKey : "", row.amount};
    PayoutReply reply = gateway_.Pay(order);
    // Read after Pay, which may block for long, so that a retry waits its full time from the
    // answer.
    int64_t nowMs = clock_.NowMs();
    std::string requestId = fmt::format("payout-{}", row.id);
    switch (reply.answer) {
        case PayoutAnswer::Paid:
        case PayoutAnswer::Refused: {
            bool paid = reply.answer == PayoutAnswer::Paid;
            if (eng::Result<std::optional<PayoutRow>> settled =
                    SettlePayout(store_, row, paid, reply.note, nowMs, requestId);
                !settled) {
                // The lease runs out and the row is sent again: the provider knows its id.
                LogError("payout", "payout {}: settling: {}", row.id, settled.error().message);
            }
            return;
        }
        case PayoutAnswer::Unsure: {
            // The wait doubles with attempts up to the maximum. With the defaults, 3 attempts give
            // 5000 << 3 = 40,000 ms, and 7 give 640,000, cut to 600,000. Capping the shift at 20
            // keeps the product well inside 64 bits: 5000 << 20 is about 5.2 billion.
            int64_t shift = std::min<int64_t>(row.attempts, 20);
            int64_t waitMs = std::min(def_.firstRetryMs << shift, def_.maxRetryMs);
            LogWarn("payout", "payout {}: no definite answer ({}); again in {} ms", row.id,
                    SanitizeForLog(reply.note, 120), waitMs);
            if (eng::Result<void> later =
                    store_.RetryPayoutLater(row.id, def_.owner, nowMs + waitMs, reply.note);
                !later) {
                LogError("payout", "payout {}: {}", row.id, later.error().message);
            }
            return;
        }
        case PayoutAnswer::Held: {
            // Never claimed again; an operator marks it.
            constexpr int64_t kNever = int64_t{1} << 62;
            // The row stays pending, which is what lets MarkPayout settle it later.
            if (eng::Result<void> held = store_.RetryPayoutLater(row.id, def_.owner, kNever, reply.note);
                !held) {
                LogError("payout", "payout {}: {}", row.id, held.error().message);
            }
            return;
        }
    }
}

// The thread runs at once, so thread_ must stay the last member declared, after the mutex and
// flags it uses. The sender must outlive the worker.
PayoutWorker::PayoutWorker(PayoutSender& sender, std::chrono::milliseconds every)
    : sender_(sender), every_(every), thread_([this] { Run(); }) {}

PayoutWorker::~PayoutWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Only sets a flag and wakes the thread, so the caller never waits for a payout to be sent.
// Several calls before the next pass merge into one.
void PayoutWorker::PayoutsAdded() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void PayoutWorker::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Cleared before sending, not after: a payout added during the pass sets it again, and the
        // wait below then returns at once. The mutex is released meanwhile so that PayoutsAdded
        // doesn't block on the provider.
        woken_ = false;
        lock.unlock();
        // Each call takes one batch, so this repeats until none is due: 45 rows at 20 per batch go
        // as 20, 20 and 5, and then 0 ends it.
        while (sender_.SendDue() > 0) {
        }
        lock.lock();
        wake_.wait_for(lock, every_, [this] { return stop_ || woken_; });
    }
}

}  // namespace srv
