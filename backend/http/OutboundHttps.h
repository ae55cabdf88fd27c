// OutboundHttps: the server's own HTTPS calls to the outside services (WeChat's code exchange,
// the identity provider). Blocking: call it only after ExpectWait, on a thread that may wait.
// HTTPS only, TLS 1.2 or later, the peer's chain and host name verified, no redirects, the
// reply's size bounded, and every call over within its time-out. Each thread keeps its own
// connection cache, so a wait thread reuses its connection to a provider. Error messages name
// the host and the cause, never the path or query (which may carry a secret).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Result.h"

namespace srv {

struct OutboundDef {
    std::string caFile;       // Trusted CAs (PEM) instead of the system's; empty: the system's.
    double timeoutSec = 5.0;  // Connecting, the handshake and the whole reply together.
};

struct OutboundRequest {
    std::string method = "GET";                                     // "GET" or "POST".
    std::string url;                                                // https:// only.
    std::vector<std::pair<std::string, std::string>> headers = {};  // Sent in order.
    std::string body = {};                                          // POST only.
};

struct OutboundReply {
    long status = 0;
    std::string body;
};

// Sends the request and waits for the whole reply (any HTTP status); fails on a transport fault,
// a time-out or a reply larger than 1 MiB.
[[nodiscard]] eng::Result<OutboundReply> SendOutbound(const OutboundDef& def, const OutboundRequest& request);

// The host of an https:// URL, for log lines: "api.weixin.qq.com" ("?" when there is none).
std::string HostOf(std::string_view url);

// RFC 3986 percent-encoding of a query value.
std::string QueryEncode(std::string_view text);

}  // namespace srv
