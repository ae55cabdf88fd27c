// LoopbackRelay: a FakeHttpsService whose handler passes each request on with an HttpsClient.
#include "tests/backend/support/LoopbackRelay.h"

#include <mutex>

#include "tests/backend/support/FakeHttpsService.h"
#include "tests/backend/support/HttpsClient.h"

namespace srv::test {

// Stands between a client and an upstream server and can lose or delay the replies. The fake
// service calls Pass for a request; Pass takes the upstream and a rule under the mutex, sends the
// request on with the mutex free, records it and shapes the answer by the rule. The test's side
// changes the rules and the upstream and reads the record under the same mutex, so it can do so
// while requests are running. Start fills in the upstream before it starts the service, because a
// request may arrive as soon as that listens.
struct LoopbackRelay::Impl {
    struct Rule {
        std::string pathPrefix;
        int count = 0;
        bool drop = false;
        double delaySec = 0;
    };

    mutable std::mutex mutex;
    std::string upstreamUrl;
    std::string upstreamCaFile;
    std::vector<Rule> rules;
    std::vector<Passed> passed;
    std::unique_ptr<FakeHttpsService> service;  // Last: its threads stop before the rest goes.

    // The oldest rule that still applies to this target, used up by one; none: pass it as it is.
    Rule Take(const std::string& target) {
        for (auto it = rules.begin(); it != rules.end(); ++it) {
            if (target.starts_with(it->pathPrefix)) {
                Rule rule = *it;
                // A rule with count 2 serves two matching requests: the first leaves 1, the second
                // brings it to 0 and removes the rule. The copy above is taken first because the
                // erase ends the life of *it. The caller must hold the mutex.
                if (--it->count <= 0) {
                    rules.erase(it);
                }
                return rule;
            }
        }
        return {};
    }

    FakeAnswer Pass(const FakeRequest& request) {
        std::string url;
        std::string caFile;
        Rule rule;
        {
            // Held only for the copies: keeping it during the upstream call would make relayed
            // requests wait for each other and block the test's own calls.
            std::lock_guard lock(mutex);
            url = upstreamUrl + request.target;
            caFile = upstreamCaFile;
            rule = Take(request.target);
        }
        HttpsClient client(caFile);
        for (const auto& [name, value] : request.headers) {
            // curl writes its own framing headers; the rest go on as the client sent them.
            if (name != "host" && name != "content-length" && name != "connection" && name != "expect" &&
                name != "transfer-encoding") {
                client.AddHeader(name + ": " + value);
            }
        }
        HttpsReply reply = client.Send(request.method, url, request.body);
        {
            std::lock_guard lock(mutex);
            // Recorded before the answer goes back, so a test that has its reply finds the request
            // in the list, delayed or not.
            passed.push_back({request.target, reply.status, rule.drop});
        }
        FakeAnswer answer;
        answer.delaySec = rule.delaySec;
        if (rule.drop || reply.status == 0) {
            answer.hangUp = true;  // An unreachable server looks the same to the client: no reply.
        } else {
            answer.status = static_cast<int>(reply.status);
            answer.body = std::move(reply.body);
        }
        return answer;
    }
};

LoopbackRelay::LoopbackRelay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackRelay::~LoopbackRelay() {
    impl_->service.reset();
}

eng::Result<std::unique_ptr<LoopbackRelay>> LoopbackRelay::Start(const std::string& certDir,
                                                                 std::string upstreamUrl,
                                                                 std::string upstreamCaFile) {
    auto impl = std::make_unique<Impl>();
    impl->upstreamUrl = std::move(upstreamUrl);
    impl->upstreamCaFile = std::move(upstreamCaFile);
    // The handler keeps a raw pointer to Impl. It stays valid when the unique_ptr is moved below,
    // since only the pointer moves, not the object.
    auto service = FakeHttpsService::Start(
        certDir, [raw = impl.get()](const FakeRequest& request) { return raw->Pass(request); });
    if (!service) {
        return service.error();
    }
    impl->service = std::move(*service);
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<LoopbackRelay>(new LoopbackRelay(std::move(impl)));
}

std::string LoopbackRelay::Url(const std::string& pathAndQuery) const {
    return impl_->service->BaseUrl() + pathAndQuery;
}

const std::string& LoopbackRelay::CaFile() const {
    return impl_->service->CaFile();
}

void LoopbackRelay::DropReplies(const std::string& pathPrefix, int count) {
    // Take uses a rule before it looks at what is left of the count, so a stored rule with count 0
    // would still catch one request.
    if (count <= 0) {
        return;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->rules.push_back({pathPrefix, count, true, 0});
}

void LoopbackRelay::DelayReplies(const std::string& pathPrefix, int count, double seconds) {
    if (count <= 0) {
        return;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->rules.push_back({pathPrefix, count, false, seconds});
}

void LoopbackRelay::SetUpstream(std::string upstreamUrl, std::string upstreamCaFile) {
    std::lock_guard lock(impl_->mutex);
    impl_->upstreamUrl = std::move(upstreamUrl);
    impl_->upstreamCaFile = std::move(upstreamCaFile);
}

std::vector<LoopbackRelay::Passed> LoopbackRelay::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->passed;
}

}  // namespace srv::test
