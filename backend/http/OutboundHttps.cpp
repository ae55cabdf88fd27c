// OutboundHttps on libcurl's easy interface, one handle per thread.
#include "backend/http/OutboundHttps.h"

#include <cmath>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

namespace srv {
namespace {

// Makes one blocking HTTPS call per SendOutbound. The URL is checked, the calling thread's curl
// handle is reset and set up again, and Append gathers the body into the reply through a Sink, up
// to this limit. The result is either a reply with its status or a failure text that starts with
// the host from HostOf, not the full URL. The handle outlives the call, while the buffers and
// lists it is given do not.
constexpr size_t kMaxReplyBytes = 1 << 20;

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// body points into the reply being built; overflow tells Append's own stop apart from other curl
// failures.
struct Sink {
    std::string* body;
    bool overflow = false;
};

size_t Append(char* data, size_t size, size_t count, void* out) {
    auto* sink = static_cast<Sink*>(out);
    // A chunk that would pass the limit is dropped whole: with 1048000 bytes held, 1000 more would
    // make 1049000, over 1048576. A body of exactly the limit is accepted.
    if (sink->body->size() + size * count > kMaxReplyBytes) {
        sink->overflow = true;
        return 0;  // Makes curl stop with a write error.
    }
    sink->body->append(data, size * count);
    return size * count;
}

// The global set-up runs once, before the first handle exists. Each thread's handle is freed when
// the thread ends; if creating it failed, that thread keeps getting null.
CURL* ThreadHandle() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    thread_local std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
    return handle.get();
}

struct SlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::string HostOf(std::string_view url) {
    size_t start = url.find("://");
    if (start == std::string_view::npos) {
        return "?";
    }
    start += 3;
    size_t end = url.find_first_of("/?#", start);
    std::string_view host =
        url.substr(start, end == std::string_view::npos ? url.size() - start : end - start);
    if (size_t at = host.rfind('@'); at != std::string_view::npos) {
        host = host.substr(at + 1);  // Never a user name or password from the URL.
    }
    return host.empty() ? "?" : std::string(host);
}

// Works byte by byte, so a space becomes %20 and a UTF-8 "é" becomes %C3%A9. The unsigned type
// keeps bytes above 127 from turning negative.
std::string QueryEncode(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

eng::Result<OutboundReply> SendOutbound(const OutboundDef& def, const OutboundRequest& request) {
    std::string host = HostOf(request.url);
    if (!request.url.starts_with("https://")) {
        return eng::Fail(fmt::format("{}: only https:// addresses are called", host));
    }
    CURL* curl = ThreadHandle();
    if (curl == nullptr) {
        return eng::Fail("libcurl: no handle");
    }
    // Clears the options of the thread's previous call, such as POST, but keeps open connections
    // for reuse.
    curl_easy_reset(curl);
    OutboundReply reply;
    Sink sink{&reply.body};
    // Rounds up because curl reads 0 as no time limit: 0.0004 s becomes 1 ms.
    auto timeoutMs = static_cast<long>(std::ceil(def.timeoutSec * 1000.0));
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect is not followed; its 3xx status goes back to the caller.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!def.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, def.caFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // Threads: no SIGALRM for DNS time-outs.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    std::unique_ptr<curl_slist, SlistCleanup> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    if (headers) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    }
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps only the pointer, so request.body must stay unchanged until the call ends.
        // The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);  // Both point into this call.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return eng::Fail(fmt::format("{}: no answer within {} s", host, def.timeoutSec));
    }
    // Has to come before the general check, which would report an oversized reply as a plain write
    // error.
    if (sink.overflow) {
        return eng::Fail(fmt::format("{}: reply larger than {} bytes", host, kMaxReplyBytes));
    }
    if (code != CURLE_OK) {
        return eng::Fail(fmt::format("{}: {}", host, error[0] != '\0' ? error : curl_easy_strerror(code)));
    }
    // Any HTTP status counts as success here, 404 and 500 included; the caller must look at
    // status.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace srv
