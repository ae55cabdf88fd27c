// HttpClient over curl's multi interface. Every easy handle lives in one multi handle; Poll drives
// them with curl_multi_perform (which never waits) and collects the finished ones.
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"

namespace eng {
namespace {

// A reply this large is not one of ours (records are tens of kilobytes, icons a few hundred);
// stopping it keeps a broken or hostile server from filling the phone's memory.
constexpr size_t kMaxReplyBytes = 16u << 20;
// In seconds. Serves both as the fallback for a missing setting and as the replacement for an
// unusable one.
constexpr double kDefaultTimeoutSec = 15.0;

bool HasScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size() + 3) {
        return false;
    }
    for (size_t i = 0; i < scheme.size(); ++i) {
        // The cast matters because std::tolower is undefined for negative values, which a plain
        // char above 0x7F can be.
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) {
            return false;
        }
    }
    return url.substr(scheme.size(), 3) == "://";
}

// An unreadable file and an empty one both give "", so callers treat them alike.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "";
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double TimeoutFromSettings() {
    float sec = Settings::GetFloat("httpTimeoutSec", static_cast<float>(kDefaultTimeoutSec));
    // Written as !(sec > 0) rather than sec <= 0 so that NaN is caught too; isfinite then rejects
    // infinity.
    if (!(sec > 0) || !std::isfinite(sec)) {
        ENG_LOG_WARN_EVERY(60.0, "net", "httpTimeoutSec {} is not a positive number; using {} s", sec,
                           kDefaultTimeoutSec);
        return kDefaultTimeoutSec;
    }
    return sec;
}

}  // namespace

struct HttpClient::Impl {
    // curl holds raw pointers into this object (the private pointer, body sink, error buffer, URL
    // and POST data setup), so it stays at one heap address from Start until Release.
    struct Transfer {
        uint64_t id = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        HttpRequest request;
        Completion done;
        std::string body;
        bool tooLarge = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };
    // An outcome detached from any curl handle, so its completion can run after the transfer has
    // been destroyed.
    struct Finished {
        uint64_t id;
        Completion done;
        HttpResponse response;
    };

    CURLM* multi = nullptr;
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
    std::vector<Finished> failedAtStart;  // Completed on the next Poll, never inside Send.
    // Ids passed to Cancel that were in neither container; Poll checks it before each completion,
    // as its finished batch is a local list that Cancel can't reach.
    std::set<uint64_t> cancelledWhilePolling;
    uint64_t nextId = 0;
    // Lets Poll notice that a completion called Reset and drop the rest of its batch.
    uint64_t resetCount = 0;
    std::function<void(const HttpRequest&)> sendObserver;

    // The CA bundle handed to curl: the system's plus the caFile setting's, rebuilt when it changes.
    std::string caFileRead;
    std::string caBundle;
    // Once this is true, an empty caBundle means that no extra CA applies, so a failed read isn't
    // retried until the path changes.
    bool caBundleReady = false;

    // curl calls this once per arriving piece. Exactly 16 MiB is still accepted; the piece that
    // would exceed it is not appended, and the flag lets ResponseOf give a clearer reason than
    // curl's write error.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        if (t->body.size() + n > kMaxReplyBytes) {
            t->tooLarge = true;
            return 0;  // Makes curl stop the transfer with CURLE_WRITE_ERROR.
        }
        t->body.append(data, n);
        return n;
    }

    // The system bundle alone is curl's default; an extra CA needs both in one blob, because a
    // CAINFO of its own would replace the system's and break every other server.
    const std::string* CaBundle() {
        std::string caFile = Settings::GetString("caFile");
        // Only the path is compared, so new contents in the same file aren't picked up while the
        // setting stays the same.
        if (caBundleReady && caFile == caFileRead) {
            return caBundle.empty() ? nullptr : &caBundle;
        }
        caBundleReady = true;
        caFileRead = caFile;
        caBundle.clear();
        if (caFile.empty()) {
            return nullptr;
        }
        std::string extra = ReadWholeFile(caFile);
        if (extra.empty()) {
            ENG_LOG_WARN("net", "caFile '{}' cannot be read or is empty; trusting the system CAs only",
                         caFile);
            return nullptr;
        }
        std::string system;
        if (const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
            info->cainfo != nullptr) {
            system = ReadWholeFile(info->cainfo);
        }
        // The newlines keep the last line of one PEM file from running into the first line of the
        // next when a file lacks a final line break.
        caBundle = system + "\n" + extra + "\n";
        return &caBundle;
    }

    // Needs a valid easy handle and a request already in its final place, because curl is given
    // pointers into t here.
    void Start(Transfer& t) {
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (const std::string* bundle = CaBundle()) {
            // curl_blob takes a non-const pointer, hence the cast. CURL_BLOB_COPY gives the handle
            // its own copy, so caBundle can be rebuilt while this transfer is still running.
            curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        double timeoutSec = t.request.timeoutSec > 0 ? t.request.timeoutSec : TimeoutFromSettings();
        // Rounds up because curl reads a total time-out of 0 as no limit: 0.0004 s becomes 1 ms
        // rather than 0.
        long timeoutMs = static_cast<long>(std::ceil(timeoutSec * 1000.0));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);

        if (t.request.method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // curl does not copy POSTFIELDS, so the body must outlive the transfer; t.request owns
            // it. The explicit size lets the body contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
        } else {
            // Pictures may move to a CDN; the move may not leave HTTPS.
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        }
        bool hasContentType = false;
        for (const auto& [name, value] : t.request.headers) {
            // curl_slist_append copies the text, so the temporary string may die at once. The list
            // itself must live until Release.
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
            hasContentType =
                hasContentType || (name.size() == 12 && curl_strequal(name.c_str(), "Content-Type"));
        }
        if (t.request.method == "POST" && !hasContentType) {
            // curl would claim a form body; an empty POST carries no headers of its own.
            t.headers = curl_slist_append(t.headers, "Content-Type:");
        }
        // A name with nothing after the colon removes the header. Without this, curl may send
        // "Expect: 100-continue" for larger POSTs and pause for the server's go-ahead before
        // sending the body.
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        // Only registers the handle; the transfer advances when Poll calls curl_multi_perform.
        curl_multi_add_handle(multi, e);
    }

    // Must run before Release, since the status is read from the easy handle. A curl failure
    // outranks the status: a reply cut off after a 200 keeps status 200 but has ok false. A
    // complete 404 keeps its body and gets the error "HTTP 404".
    static HttpResponse ResponseOf(const Transfer& t, CURLcode code) {
        HttpResponse r;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = static_cast<int>(status);
        r.body = t.body;
        if (code != CURLE_OK) {
            if (t.tooLarge) {
                r.error = fmt::format("the reply is larger than {} MiB", kMaxReplyBytes >> 20);
            } else if (t.errorText[0] != '\0') {
                r.error = fmt::format("{} ({})", curl_easy_strerror(code), t.errorText);
            } else {
                r.error = curl_easy_strerror(code);
            }
            return r;
        }
        if (status < 200 || status > 299) {
            r.error = fmt::format("HTTP {}", status);
            return r;
        }
        r.ok = true;
        return r;
    }

    // The handle leaves the multi handle before it is cleaned up, and the header list is freed
    // only once no handle uses it. The map entry stays; callers erase it.
    void Release(Transfer& t) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        t.easy = nullptr;
        t.headers = nullptr;
    }
};

HttpClient& HttpClient::Get() {
    static HttpClient client;
    return client;
}

namespace {
// Lets PollIfCreated skip Get(), which would otherwise construct the client and initialise curl
// just to poll nothing.
bool gCreated = false;
}

void HttpClient::PollIfCreated() {
    if (gCreated) {
        Get().Poll();
    }
}

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    gCreated = true;
}

HttpClient::~HttpClient() {
    // Easy handles have to be removed and freed before the multi handle they belong to is cleaned
    // up.
    Reset();
    curl_multi_cleanup(impl_->multi);
    gCreated = false;
}

uint64_t HttpClient::Send(HttpRequest request, Completion done) {
    // Incremented before use, so ids start at 1 and 0 can stand for no transfer.
    uint64_t id = ++impl_->nextId;
    // Runs ahead of the checks below, so the observer also sees requests that are then rejected.
    if (impl_->sendObserver) {
        impl_->sendObserver(request);
    }
    if (request.method != "GET" && request.method != "POST") {
        impl_->failedAtStart.push_back(
            {id,
             std::move(done),
             {false, 0, "", fmt::format("method '{}' is not GET or POST", request.method)}});
        return id;
    }
    if (!HasScheme(request.url, "https") && !HasScheme(request.url, "http")) {
        impl_->failedAtStart.push_back(
            {id, std::move(done), {false, 0, "", "the URL is not http:// or https://"}});
        return id;
    }
    auto t = std::make_unique<Impl::Transfer>();
    t->id = id;
    t->easy = curl_easy_init();
    t->request = std::move(request);
    t->done = std::move(done);
    if (t->easy == nullptr) {
        // done has already been moved into the transfer, so it is taken back from there.
        impl_->failedAtStart.push_back({id, std::move(t->done), {false, 0, "", "curl_easy_init failed"}});
        return id;
    }
    // Moving the unique_ptr into the map afterwards leaves the Transfer at the same address, so
    // the pointers given to curl stay valid.
    impl_->Start(*t);
    impl_->transfers.emplace(id, std::move(t));
    return id;
}

void HttpClient::Cancel(uint64_t id) {
    if (auto it = impl_->transfers.find(id); it != impl_->transfers.end()) {
        impl_->Release(*it->second);
        impl_->transfers.erase(it);
        return;
    }
    // Not running: the id may be waiting as a failed start, or sit in the batch Poll is
    // delivering. The set covers the second case; an id recorded outside a Poll has no effect, as
    // the next Poll clears the set before its completions.
    std::erase_if(impl_->failedAtStart, [id](const Impl::Finished& f) { return f.id == id; });
    impl_->cancelledWhilePolling.insert(id);
}

void HttpClient::Poll() {
    // Takes the queue out first, so a bad request sent from a completion waits for the next Poll
    // instead of joining this batch.
    std::vector<Impl::Finished> finished = std::move(impl_->failedAtStart);
    impl_->failedAtStart.clear();
    if (!impl_->transfers.empty()) {
        int running = 0;
        curl_multi_perform(impl_->multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            Impl::Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (t == nullptr) {
                continue;
            }
            CURLcode code = msg->data.result;  // msg dies with the handle's removal below.
            // The response, id and completion are all copied or moved out before Release and
            // erase, because the erase destroys t.
            HttpResponse response = Impl::ResponseOf(*t, code);
            uint64_t id = t->id;
            Completion done = std::move(t->done);
            impl_->Release(*t);
            impl_->transfers.erase(id);
            finished.push_back({id, std::move(done), std::move(response)});
        }
    }
    // Completions run after the bookkeeping, so one may start, cancel or reset transfers freely.
    impl_->cancelledWhilePolling.clear();
    uint64_t resetsBefore = impl_->resetCount;
    for (Impl::Finished& f : finished) {
        // Reset promises that no completion runs afterwards, and that includes the ones already
        // collected here.
        if (impl_->resetCount != resetsBefore) {
            break;
        }
        if (impl_->cancelledWhilePolling.count(f.id) != 0 || !f.done) {
            continue;
        }
        // One failing completion must not swallow the others finished in the same poll: each waits
        // for exactly one call (a login that never hears back would wait for ever).
        try {
            f.done(f.response);
        } catch (const std::exception& e) {
            ENG_LOG_ERROR("net", "a completion threw: {}; the other completions still run", e.what());
        }
    }
    impl_->cancelledWhilePolling.clear();
}

// Counts failed starts still waiting for Poll. While completions run, their own batch is no longer
// included.
int HttpClient::InFlight() const {
    return static_cast<int>(impl_->transfers.size() + impl_->failedAtStart.size());
}

void HttpClient::WaitForActivity(int maxMs) {
    // A queued failure is work the next Poll can deliver at once, so there is no point in waiting
    // for sockets.
    if (!impl_->failedAtStart.empty() || impl_->transfers.empty()) {
        return;
    }
    curl_multi_poll(impl_->multi, nullptr, 0, std::max(0, maxMs), nullptr);
}

void HttpClient::Reset() {
    // Release leaves the map alone, so iterating is fine; the entries go in one step afterwards.
    // The send observer and nextId are kept, so ids aren't reused.
    for (auto& [id, t] : impl_->transfers) {
        impl_->Release(*t);
    }
    impl_->transfers.clear();
    impl_->failedAtStart.clear();
    ++impl_->resetCount;
}

void HttpClient::SetSendObserver(std::function<void(const HttpRequest&)> observer) {
    impl_->sendObserver = std::move(observer);
}

// Works on bytes, not characters: a space becomes %20, and a two-byte UTF-8 letter such as C3 A9
// becomes %C3%A9.
std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte turns into three characters.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Without the unsigned conversion, bytes from 0x80 up could be negative and the shift
        // below would index outside kHex. For 0xC3 the indexes are 12 and 3.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

const ProcessReset::Entry kHttpClientReset("HttpClient", ResetStage::Engine, [] {
    HttpClient::Get().Reset();
    // Reset leaves the observer in place, so it is cleared separately to keep it from seeing the
    // next run's requests.
    HttpClient::Get().SetSendObserver({});
});

}  // namespace eng
