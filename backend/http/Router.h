// Router: turns one whole HTTP request into one whole reply. Cloud functions are found by path
// ("/Login_VOR") and, for functions with typed requests, by the "type" parameter; operator pages
// ("/health", "/metrics") by path alone. Knows nothing of sockets or TLS (HttpsServer feeds it),
// so tests and the fuzz target drive it directly. Routes are added before serving starts; after
// that Handle is safe from every worker thread and never throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "backend/Waiting.h"
#include "backend/http/CloudError.h"
#include "backend/http/Metrics.h"
#include "backend/http/Query.h"

namespace srv {

enum class HttpMethod { Get, Post, Other };

struct HttpRequest {
    HttpMethod method = HttpMethod::Post;
    std::string_view target;  // Path and query as sent: "/Login_VOR?_id=...&type=1". Borrowed for Handle.
    std::string_view authorization;  // The Authorization header as sent ("" for none). Borrowed too.
    std::string_view clientAddress;  // The client's IP address as text ("" when not over the network).
    // Every header as sent, in order (name as sent, value); borrowed like target.
    std::vector<std::pair<std::string_view, std::string_view>> headers = {};
    std::string_view body = {};  // Borrowed too; the protocol sends none, forms do.

    // The first header of this name, any case; "" when there is none.
    std::string_view Header(std::string_view name) const;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::string allow;            // The Allow header of a 405, else empty.
    std::string wwwAuthenticate;  // The WWW-Authenticate header of a 401, else empty.
    // Further headers, written in order after the server's own (Set-Cookie, Location, the CSP).
    std::vector<std::pair<std::string, std::string>> headers = {};
    std::string refusalCode;  // Set by CloudErrorReply: the CloudError code, for logs and metrics.
    // Not an answer: the request met ExpectWait inside a WaitFreeScope, changed nothing, and must
    // be handled again where it may wait. Neither logged nor counted.
    bool mustWait = false;
    // Not an answer either: the request needs a read that the loop can do without waiting
    // (MustFetch's start, backend/Waiting.h); neither logged nor counted.
    std::function<void(const boost::asio::any_io_executor&, std::function<void()>)> fetch;
};

// What a cloud function's handler gets. Borrowed for the call.
struct Call {
    std::string_view function;  // "Login_VOR"
    int type = 0;               // The "type" parameter; 0 for functions without types.
    const Query& query;
    std::string_view requestId;           // Unique per process run; goes into the ledger and the log line.
    std::string_view clientAddress = {};  // HttpRequest's.
};

// A handler answers or throws (Refusal for a refusal; anything else is logged as a fault). Either
// way the router writes one whole reply, and a throw leaves no store transaction half done.
using CloudHandler = std::function<HttpReply(const Call& call)>;
using PageHandler = std::function<HttpReply()>;
// An operator endpoint gets the request (its method) and its query text.
using OperatorHandler = std::function<HttpReply(const HttpRequest& request, std::string_view queryText)>;
// Starts reading a player on the calling worker's loop (MustFetch's start); an empty function where
// that read cannot be made there (the store has no such read, or this is not a worker).
using PlayerPrefetch = std::function<MustFetch::Start(std::string_view playerId)>;

class Router {
public:
    Router();

    // Adds the handler of one type of a function ("Login_VOR", 1). A function with typed handlers
    // is dispatched by its "type" parameter; one without takes no "type".
    void AddTyped(std::string_view function, int type, CloudHandler handler);
    void Add(std::string_view function, CloudHandler handler);
    // A request of this function and type that names a player (_id or userid) starts reading
    // that player on the worker's loop before its handler runs, so the handler finds the row
    // already read instead of stopping at its first read to ask for it. For the types whose
    // handler reads the named player first, nearly always without writing.
    void PrefetchPlayer(std::string_view function, int type, PlayerPrefetch prefetch);
    // Adds an operator page at an exact path ("/health"); GET and POST, query ignored. A guarded
    // page answers only a request with "Authorization: Bearer TOKEN" of SetPageToken's token, and
    // 401 to every other (all of them while no token is set).
    void AddPage(std::string_view path, PageHandler handler, bool guarded = false);
    // The guarded pages' token; before serving starts.
    void SetPageToken(std::string token) { pageToken_ = std::move(token); }
    // Adds an operator endpoint at an exact path: guarded as a guarded page, and given the request
    // (its method) and its query text.
    void AddOperator(std::string_view path, OperatorHandler handler);
    // Adds an endpoint another service calls (GET or POST, at an exact path), without the token:
    // the handler checks its caller (a signature).
    void AddCallback(std::string_view path, OperatorHandler handler);

    // Answers one request; logs one line and counts it in Metrics. Thread-safe, never throws.
    HttpReply Handle(const HttpRequest& request);
    // Logs and counts a request the HTTP layer refused before routing (414, 413, 503, ...).
    void RecordRejected(int status, std::string_view reason, double seconds);

    Metrics& GetMetrics() { return metrics_; }

private:
    struct Function {
        CloudHandler untyped;                    // Set for functions without types.
        std::map<int, CloudHandler> typed;       // Set for functions dispatched by "type".
        std::map<int, PlayerPrefetch> prefetch;  // By type (0 for functions without types).
    };
    struct Routed;  // The reply and what the log line says about it.
    Routed Dispatch(const HttpRequest& request, const std::string& requestId);
    Routed CallFunction(const std::string& name, const Function& function, std::string_view queryText,
                        const std::string& requestId, std::string_view clientAddress);

    std::map<std::string, Function, std::less<>> functions_;  // By name: "Login_VOR".
    struct Page {
        PageHandler handler;
        bool guarded = false;
    };
    std::map<std::string, Page, std::less<>> pages_;  // By path: "/health".
    std::string pageToken_;
    struct Endpoint {
        OperatorHandler handler;
        bool guarded = true;
    };
    std::map<std::string, Endpoint, std::less<>> endpoints_;  // Operator endpoints and callbacks, by path.
    Metrics metrics_;
    const uint32_t runTag_;  // Random per process, so request ids of two runs differ.
    std::atomic<uint64_t> requestCount_{0};
};

// A 200 reply with this JSON body.
HttpReply JsonReply(std::string body);
// A 200 reply with a CloudError body.
HttpReply CloudErrorReply(CloudErrorCode code, std::string_view message);

}  // namespace srv
