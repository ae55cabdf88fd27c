// Router dispatch, the catch at its edge, and the one log line per request.
#include "backend/http/Router.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <random>

#include <fmt/format.h>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"

namespace srv {
namespace {

// The words used as the log line's code when a request has no CloudError code. "?" covers a value
// that no case names.
std::string_view OutcomeCode(Outcome outcome) {
    switch (outcome) {
        case Outcome::Ok:
            return "ok";
        case Outcome::Refused:
            return "refused";
        case Outcome::ClientError:
            return "client_error";
        case Outcome::ServerError:
            return "server_error";
    }
    return "?";
}

// For answers in plain HTTP terms (401, 404, 405), as opposed to the CloudError bodies that cloud
// functions answer with.
HttpReply TextReply(int status, std::string body) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(body);
    return reply;
}

HttpReply MethodNotAllowed(std::string allow) {
    HttpReply reply = TextReply(405, "method not allowed\n");
    reply.allow = std::move(allow);
    return reply;
}

// Drawn once, by the constructor; Handle puts it before the request count to form request ids.
uint32_t NewRunTag() {
    std::random_device device;
    return device();
}

// True when the header is "Bearer TOKEN" with this token (never for an empty token). Compares
// every byte whatever the first difference, so the time taken tells nothing of the token.
bool HoldsBearer(std::string_view authorization, std::string_view token) {
    constexpr std::string_view kScheme = "Bearer ";
    if (token.empty() || !authorization.starts_with(kScheme)) {
        return false;
    }
    std::string_view given = authorization.substr(kScheme.size());
    // A difference in length is recorded up front, since the loop covers only the token's length.
    // With token "abc" and given "abcd" every compared byte matches, and this 1 alone refuses it.
    unsigned char difference = given.size() == token.size() ? 0 : 1;
    for (size_t i = 0; i < token.size(); ++i) {
        // Where given is too short, the token's byte is compared with its own complement, which
        // sets every bit. The loop thus runs its full length without reading past given.
        difference |= static_cast<unsigned char>(token[i] ^ (i < given.size() ? given[i] : ~token[i]));
    }
    return difference == 0;
}

}  // namespace

// Filled by Dispatch and CallFunction and consumed by Handle. The defaults are what the log shows
// for a request that failed before a field was known, and an empty code is replaced by the
// outcome's word.
struct Router::Routed {
    HttpReply reply;
    std::string series = std::string(Metrics::kOther);  // Metrics series and the log's first field.
    std::string type = "-";
    std::string player = "-";  // ShortId only.
    std::string code;          // The CloudError code, or the outcome.
    Outcome outcome = Outcome::Ok;
    MustFetch::Start fetch;  // Set instead of a reply: read the player first (PrefetchPlayer).
};

std::string_view HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The sizes must be compared first: this form of std::equal reads as many characters of
        // name as key has, and would run past a shorter name.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                // tolower is undefined for negative values other than EOF, which a plain char
                // above 0x7f can be, hence the casts.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

HttpReply JsonReply(std::string body) {
    HttpReply reply;
    reply.body = std::move(body);
    return reply;
}

// Setting refusalCode is what lets CallFunction count the reply as a refusal when a handler
// returns it instead of throwing.
HttpReply CloudErrorReply(CloudErrorCode code, std::string_view message) {
    HttpReply reply = JsonReply(CloudErrorJson(code, message));
    reply.refusalCode = CloudErrorCodeName(code);
    return reply;
}

Router::Router() : runTag_(NewRunTag()) {}

// Adding the same type again replaces its handler. Once a function has one typed handler,
// CallFunction requires "type" and no longer uses the untyped one.
void Router::AddTyped(std::string_view function, int type, CloudHandler handler) {
    Function& entry = functions_[std::string(function)];
    entry.typed[type] = std::move(handler);
    metrics_.AddSeries(function);
}

void Router::Add(std::string_view function, CloudHandler handler) {
    functions_[std::string(function)].untyped = std::move(handler);
    metrics_.AddSeries(function);
}

// Creates the function's entry if needed, so it may be called before or after the handler is
// added. Use type 0 for a function without types, as that is the key CallFunction looks up.
void Router::PrefetchPlayer(std::string_view function, int type, PlayerPrefetch prefetch) {
    functions_[std::string(function)].prefetch[type] = std::move(prefetch);
}

void Router::AddPage(std::string_view path, PageHandler handler, bool guarded) {
    pages_[std::string(path)] = Page{std::move(handler), guarded};
    // "/health" becomes the series "health", the name Dispatch records the page under.
    metrics_.AddSeries(path.substr(path.find_first_not_of('/')));
}

void Router::AddOperator(std::string_view path, OperatorHandler handler) {
    endpoints_[std::string(path)] = Endpoint{std::move(handler), true};
    // All operator endpoints share this one series, and Dispatch records every guarded endpoint
    // under it.
    metrics_.AddSeries("operator");
}

void Router::AddCallback(std::string_view path, OperatorHandler handler) {
    endpoints_[std::string(path)] = Endpoint{std::move(handler), false};
    if (path.size() > 1) {  // "/" itself counts under Metrics::kOther.
        metrics_.AddSeries(path.substr(1));
    }
}

HttpReply Router::Handle(const HttpRequest& request) {
    // The steady clock does not jump when the system time is set, so the duration cannot come out
    // negative.
    auto started = std::chrono::steady_clock::now();
    // fetch_add returns the old count, so the first request of a run ends in "-1". A request that
    // is handed back and handled again takes a new number, which leaves gaps in the logged ids.
    std::string requestId = fmt::format("{:08x}-{}", runTag_, requestCount_.fetch_add(1) + 1);
    Routed routed;
    try {
        routed = Dispatch(request, requestId);
    } catch (const MustWait&) {
        // Returns before the metrics and the log line, so the request is counted once, when it is
        // really answered.
        HttpReply again;
        again.mustWait = true;
        return again;
    } catch (MustFetch& fetch) {
        // Caught by non-const reference so that the start function can be moved out into the
        // reply.
        HttpReply again;
        again.fetch = std::move(fetch.start);
        return again;
    } catch (const std::exception& e) {
        // Dispatch catches the handlers' throws itself; this is for what throws around them
        // (bad_alloc while building a reply), so the worker thread never sees an exception.
        LogError("route", "req={}: {}", requestId, e.what());
        routed.reply = CloudErrorReply(CloudErrorCode::Internal, "the server failed; request " + requestId);
        // Refused, not ServerError, because the client gets a 200 whose body carries the error, as
        // with every CloudErrorReply.
        routed.outcome = Outcome::Refused;
        routed.code = CloudErrorCodeName(CloudErrorCode::Internal);
    }
    // CallFunction's prefetch asks for a read by returning it, where a handler throws MustFetch;
    // both leave here as the same kind of reply.
    if (routed.fetch) {
        HttpReply again;
        again.fetch = std::move(routed.fetch);
        return again;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (routed.code.empty()) {
        routed.code = OutcomeCode(routed.outcome);
    }
    metrics_.Record(routed.series, routed.outcome, seconds);
    LogInfo("route", "{} type={} status={} code={} {:.2f}ms player={} req={}", routed.series, routed.type,
            routed.reply.status, routed.code, seconds * 1e3, routed.player, requestId);
    // The move is needed: reply is a member of a local, which a plain return would copy.
    return std::move(routed.reply);
}

// Uses the same line layout as Handle, with "-" for what was not yet known. A 503 counts as a
// server error, a 413 as a client error.
void Router::RecordRejected(int status, std::string_view reason, double seconds) {
    metrics_.Record(Metrics::kRejected, status >= 500 ? Outcome::ServerError : Outcome::ClientError, seconds);
    LogInfo("route", "{} type=- status={} code={} {:.2f}ms player=- req=-", Metrics::kRejected, status,
            reason, seconds * 1e3);
}

// Looks the path up among endpoints, then pages, then functions, and the first match wins. A path
// registered in two of these maps is therefore answered by the earlier one.
Router::Routed Router::Dispatch(const HttpRequest& request, const std::string& requestId) {
    // For "/Login_VOR?_id=&type=1" mark is 10, the path is "/Login_VOR" and the query text
    // "_id=&type=1". Both are views into the request's target and must not outlive it.
    size_t mark = request.target.find('?');
    std::string_view path = request.target.substr(0, mark);
    std::string_view queryText = mark == std::string_view::npos ? "" : request.target.substr(mark + 1);
    Routed routed;

    if (auto op = endpoints_.find(path); op != endpoints_.end()) {
        routed.series = op->second.guarded ? std::string("operator") : std::string(path.substr(1));
        // The method is checked before the token, so an unsupported method gets 405 with or
        // without one.
        if (request.method == HttpMethod::Other) {
            routed.reply = MethodNotAllowed("GET, POST");
            routed.outcome = Outcome::ClientError;
            return routed;
        }
        if (op->second.guarded && !HoldsBearer(request.authorization, pageToken_)) {
            routed.reply = TextReply(401, "this endpoint needs the operator's bearer token\n");
            routed.reply.wwwAuthenticate = "Bearer";
            routed.outcome = Outcome::ClientError;
            return routed;
        }
        // A standard exception thrown here passes to Handle, which answers Internal. The series
        // set above is lost with this Routed, so that request counts under Metrics::kOther.
        routed.reply = op->second.handler(request, queryText);
        // The handler's status alone decides the outcome: 302 is Ok, 404 a client error, 503 a
        // server error.
        routed.outcome = routed.reply.status < 400   ? Outcome::Ok
                         : routed.reply.status < 500 ? Outcome::ClientError
                                                     : Outcome::ServerError;
        return routed;
    }
    if (auto page = pages_.find(path); page != pages_.end()) {
        routed.series = path.substr(1);
        if (request.method == HttpMethod::Other) {
            routed.reply = MethodNotAllowed("GET, POST");
            routed.outcome = Outcome::ClientError;
            return routed;
        }
        if (page->second.guarded && !HoldsBearer(request.authorization, pageToken_)) {
            routed.reply = TextReply(401, "this page needs the operator's bearer token\n");
            routed.reply.wwwAuthenticate = "Bearer";
            routed.outcome = Outcome::ClientError;
            return routed;
        }
        routed.reply = page->second.handler();
        routed.outcome = routed.reply.status < 400   ? Outcome::Ok
                         : routed.reply.status < 500 ? Outcome::ClientError
                                                     : Outcome::ServerError;
        return routed;
    }

    // substr(1) throws on an empty view, so an empty path is kept as it is.
    std::string_view name = path.empty() ? path : path.substr(1);
    // The slash must be tested, because name has dropped the first character whatever it was:
    // "xLogin_VOR" would otherwise find "Login_VOR".
    auto function = path.starts_with('/') ? functions_.find(name) : functions_.end();
    if (function == functions_.end()) {
        routed.series = std::string(Metrics::kOther);
        if (request.method != HttpMethod::Post) {
            // Not a request of the protocol at all (a browser, a scanner): plain HTTP answers.
            routed.reply = TextReply(404, "not found\n");
            routed.outcome = Outcome::ClientError;
            return routed;
        }
        // A POST is taken as a call by the protocol's client, so it gets a CloudError body. The
        // name is the sender's own bytes and goes through SanitizeForLog before it is quoted.
        routed.reply = CloudErrorReply(CloudErrorCode::UnknownFunction,
                                       fmt::format("no cloud function is called '{}'", SanitizeForLog(name)));
        routed.outcome = Outcome::Refused;
        routed.code = CloudErrorCodeName(CloudErrorCode::UnknownFunction);
        return routed;
    }
    if (request.method != HttpMethod::Post) {
        // The series comes from the registered key, not from the request.
        routed.series = function->first;
        routed.reply = MethodNotAllowed("POST");
        routed.outcome = Outcome::ClientError;
        return routed;
    }
    return CallFunction(function->first, function->second, queryText, requestId, request.clientAddress);
}

// Works in a fixed order: parse the query, note the player for the log, choose the handler by
// type, offer a prefetch, run the handler. Each failure becomes a CloudError reply, while MustWait
// and MustFetch pass on to Handle.
Router::Routed Router::CallFunction(const std::string& name, const Function& function,
                                    std::string_view queryText, const std::string& requestId,
                                    std::string_view clientAddress) {
    Routed routed;
    routed.series = name;
    // Fills in the shared routed and returns a copy, so the player and type found so far still
    // reach the log line.
    auto refuse = [&](CloudErrorCode code, std::string_view message) {
        routed.reply = CloudErrorReply(code, message);
        routed.outcome = Outcome::Refused;
        routed.code = CloudErrorCodeName(code);
        return routed;
    };

    eng::Result<Query> query = Query::Parse(queryText);
    if (!query) {
        return refuse(CloudErrorCode::BadParameter, query.error().message);
    }
    // A view into a string held by query, so query must stay alive and unchanged while it is used.
    std::string_view playerId;
    // When both are present and not empty the later one wins: with "_id=A&userid=B" the player is
    // B, whatever their order in the query. An empty id, as a new player sends, leaves the log's
    // "-".
    for (std::string_view idName : {"_id", "userid"}) {
        if (const std::string* id = query->Find(idName); id != nullptr && !id->empty()) {
            routed.player = ShortId(*id);
            playerId = *id;
        }
    }

    const CloudHandler* handler = &function.untyped;
    int type = 0;
    if (!function.typed.empty()) {
        // The range makes the cast below lossless: 4294967297 is refused here, where a cast to a
        // 32-bit int would turn it into type 1.
        eng::Result<int64_t> typeValue = query->Int("type", INT_MIN, INT_MAX);
        if (!typeValue) {
            return refuse(CloudErrorCode::BadParameter, typeValue.error().message);
        }
        type = static_cast<int>(*typeValue);
        // Set only after parsing, so a missing or bad type is logged as "-".
        routed.type = std::to_string(type);
        auto typed = function.typed.find(type);
        if (typed == function.typed.end()) {
            return refuse(CloudErrorCode::UnknownType,
                          fmt::format("{} has no request of type {}", name, type));
        }
        handler = &typed->second;
    }
    // The prefetch is skipped for a request that names no player and for one that is not running
    // on a wait-free loop.
    if (auto prefetch = function.prefetch.find(type);
        prefetch != function.prefetch.end() && !playerId.empty() && OnWaitFreeLoop()) {
        // A start function ends this attempt before the handler has run; an empty one means no
        // read can be made here, and the handler runs as usual.
        if (MustFetch::Start start = prefetch->second(playerId)) {
            routed.fetch = std::move(start);
            return routed;
        }
    }

    // Call holds references and views to these locals and arguments, so a handler must not keep it
    // after returning.
    Call call{name, type, *query, requestId, clientAddress};
    try {
        routed.reply = (*handler)(call);
    } catch (const Refusal& refusal) {
        // A refusal's own message is sent to the client, unlike the text of other exceptions,
        // which goes to the log.
        return refuse(refusal.Code(), refusal.what());
    } catch (const MustWait&) {
        throw;  // Handle's: not a failure of the handler.
    } catch (const MustFetch&) {
        // Rethrown ahead of the general handlers below, since catch (...) would turn a request for
        // a retry into an Internal error.
        throw;
    } catch (const std::exception& e) {
        LogError("route", "{} type={} player={} req={}: {}", name, routed.type, routed.player, requestId,
                 e.what());
        // The client gets only the request id, which leads to the logged line with the cause.
        return refuse(CloudErrorCode::Internal, "the server failed; request " + requestId);
    } catch (...) {
        LogError("route", "{} type={} player={} req={}: a non-standard exception", name, routed.type,
                 routed.player, requestId);
        return refuse(CloudErrorCode::Internal, "the server failed; request " + requestId);
    }
    // A handler may answer a refusal itself instead of throwing; count it as one.
    if (!routed.reply.refusalCode.empty()) {
        routed.outcome = Outcome::Refused;
        routed.code = routed.reply.refusalCode;
    }
    // Without a refusalCode the outcome stays Ok whatever status the handler set; the status rules
    // for pages and endpoints do not apply to functions.
    return routed;
}

}  // namespace srv
