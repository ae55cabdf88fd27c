// FakePaymentService: the payment service's answers, on FakeHttpsService.
#include "tests/backend/support/FakePaymentService.h"

#include <csignal>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/routes/HttpPayoutGateway.h"

namespace srv::test {

// Plays a payment provider: a request with a good signature takes the next scripted behaviour, or
// Pay when the script is empty, and is answered from that and what is remembered of its id. Answer
// runs on the HTTPS service's connection threads while the test thread sets the script and reads
// the counts, so one mutex covers both. A delay is only handed back in the answer and waited out
// by the HTTPS service, after the mutex is released.
FakePaymentService::FakePaymentService(const std::string& certDir, std::string secret, double lateSec)
    : secret_(std::move(secret)), lateSec_(lateSec) {
    // A late answer goes to a client that has given up and closed: the write must fail, not
    // kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    eng::Result<std::unique_ptr<FakeHttpsService>> started =
        FakeHttpsService::Start(certDir, [this](const FakeRequest& request) { return Answer(request); });
    EXPECT_TRUE(started.has_value()) << started.error().message;
    if (started) {
        service_ = std::move(*started);
    }
}

FakeAnswer FakePaymentService::Answer(const FakeRequest& request) {
    std::lock_guard lock(mutex_);
    // With exceptions off, bad JSON gives a discarded value, which is no object and so ends in the
    // 403 below.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (request.Header("x-brightlake-signature") != PayoutSignature(secret_, request.body) ||
        !body.is_object()) {
        badSignatures_ += 1;
        return {.status = 403, .body = R"({"error":"bad signature"})"};
    }
    std::string id = body.value("id", "");
    requests_[id] += 1;
    PayBehaviour behaviour = PayBehaviour::Pay;
    // Reached only by requests that passed the check, so a forged one uses up no step of the
    // script.
    if (!script_.empty()) {
        behaviour = script_.front();
        script_.pop_front();
    }
    // A refusal sticks to the id: after one Refuse, the same id is refused again even when its
    // turn says Pay.
    if (refused_[id] || behaviour == PayBehaviour::Refuse) {
        refused_[id] = true;
        return {.body = R"({"status":"refused","reason":"payee unknown"})", .delaySec = delaySec_};
    }
    if (behaviour == PayBehaviour::Garbled) {
        return {.body = R"({"ok":tru)", .delaySec = delaySec_};
    }
    if (behaviour == PayBehaviour::Down) {
        return {.status = 503, .body = "{}", .delaySec = delaySec_};
    }
    // Keeps the first amount: a repeat of the id, even with another amount, adds nothing.
    paid_.try_emplace(id, body.value("amountFen", int64_t{0}));
    return {.body = R"({"status":"paid"})",
            .delaySec = behaviour == PayBehaviour::Late ? lateSec_ : delaySec_};
}

std::string FakePaymentService::Url() const {
    return service_ ? service_->BaseUrl() + "/pay" : "";
}

void FakePaymentService::Then(PayBehaviour behaviour, int times) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) {
        script_.push_back(behaviour);
    }
}

void FakePaymentService::SetDelaySec(double sec) {
    std::lock_guard lock(mutex_);
    delaySec_ = sec;
}

int FakePaymentService::PaidTimes(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return paid_.contains(id) ? 1 : 0;
}

int FakePaymentService::RequestsFor(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(id);
    return it == requests_.end() ? 0 : it->second;
}

std::map<std::string, int64_t> FakePaymentService::Paid() const {
    std::lock_guard lock(mutex_);
    return paid_;
}

int FakePaymentService::BadSignatures() const {
    std::lock_guard lock(mutex_);
    return badSignatures_;
}

}  // namespace srv::test
