// HttpsClient over libcurl.
#include "tests/backend/support/HttpsClient.h"

#include <mutex>

#include <curl/curl.h>

namespace srv::test {
namespace {

// Runs one blocking HTTP transfer per call on a single curl easy handle that lives as long as the
// client. Post and Get are thin fronts for Send, which sets its options afresh from the CA file,
// source address and header list kept in Impl, then turns curl's outcome into an HttpsReply.
// AddHeader and SetSourceAddress only change that kept state, so they affect later sends. Nothing
// here locks, so one client belongs to one thread at a time.
size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

struct SlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct HttpsClient::Impl {
    std::string caFile;
    std::unique_ptr<CURL, CurlCleanup> curl;
    std::unique_ptr<curl_slist, SlistCleanup> headers;
    std::string source;
};

void HttpsClient::SetSourceAddress(std::string address) {
    impl_->source = "host!" + address;
}

void HttpsClient::AddHeader(std::string line) {
    // Appending returns the list's head, so ownership is released for the call and the head it
    // returns is taken back; a plain reset would free the lines added so far.
    impl_->headers.reset(curl_slist_append(impl_->headers.release(), line.c_str()));
}

HttpsClient::HttpsClient(std::string caFile) : impl_(std::make_unique<Impl>()) {
    static std::once_flag once;
    // The global set-up must come before the first easy handle, and call_once keeps it to one run
    // when several threads build clients.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->caFile = std::move(caFile);
    impl_->curl.reset(curl_easy_init());
}

HttpsClient::~HttpsClient() = default;

HttpsReply HttpsClient::Post(const std::string& url, const std::string& body) {
    return Send("POST", url, body);
}
HttpsReply HttpsClient::Get(const std::string& url) {
    return Send("GET", url);
}

HttpsReply HttpsClient::Send(const std::string& method, const std::string& url, const std::string& body) {
    HttpsReply reply;
    CURL* curl = impl_->curl.get();
    // Clears the last request's method, body and pointers but keeps the live connection, so the
    // next request can reuse it.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, impl_->caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (!impl_->source.empty()) {
        curl_easy_setopt(curl, CURLOPT_INTERFACE, impl_->source.c_str());
    }
    if (impl_->headers) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, impl_->headers.get());
    }
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        // The explicit size lets a body with zero bytes go out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    } else if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        // curl may leave the buffer empty, so the general text for the code stands in. The status
        // stays 0, but the body may hold what came before the failure.
        reply.error = error[0] != '\0' ? error : curl_easy_strerror(code);
        return reply;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &reply.newConnections);
    return reply;
}

}  // namespace srv::test
