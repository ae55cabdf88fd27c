// FakePaymentService: the operator's payment service as the server's https payouts expect it
// (HttpPayoutGateway.h), on a FakeHttpsService. It checks each POST's signature, pays each id
// once however often it comes, counts what it paid, and answers the next requests as told:
// refuse, pay but answer late, answer garbage, be down.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tests/backend/support/FakeHttpsService.h"

namespace srv::test {

enum class PayBehaviour {
    Pay,      // Pays (once per id) and answers {"status":"paid"}.
    Refuse,   // Pays nothing and answers {"status":"refused"}; the id stays refused.
    Late,     // Pays, then answers after lateSec: later than the server waits.
    Garbled,  // Pays nothing and answers 200 with a body that is no answer.
    Down,     // Pays nothing and answers 503.
};

class FakePaymentService {
public:
    FakePaymentService(const std::string& certDir, std::string secret, double lateSec = 1.5);

    std::string Url() const;  // "https://127.0.0.1:PORT/pay"
    const std::string& CaFile() const { return service_->CaFile(); }
    // The next requests' answers, in order; then Pay.
    void Then(PayBehaviour behaviour, int times = 1);
    // Each answer waits this long (a slow provider).
    void SetDelaySec(double sec);

    int PaidTimes(const std::string& id) const;    // Payments made for the id: 0 or 1.
    int RequestsFor(const std::string& id) const;  // Requests that named the id.
    std::map<std::string, int64_t> Paid() const;   // id -> fen.
    int BadSignatures() const;                     // Requests refused as forged.

private:
    FakeAnswer Answer(const FakeRequest& request);

    std::string secret_;
    double lateSec_;
    mutable std::mutex mutex_;
    double delaySec_ = 0;
    std::deque<PayBehaviour> script_;
    std::map<std::string, int64_t> paid_;
    std::map<std::string, int> requests_;
    std::map<std::string, bool> refused_;
    int badSignatures_ = 0;
    std::unique_ptr<FakeHttpsService> service_;  // Last: stopped first, while the rest still lives.
};

}  // namespace srv::test
