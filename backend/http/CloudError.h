// CloudError: the refusal every cloud function answers with when it will not do what was asked:
// {"code": ..., "message": ...} with HTTP status 200. The client retries any other status as a
// transport failure, so a refusal must be a 200 to stay refused; it tells a refusal from player
// data by the absence of the text "_id", so a refusal must never contain that text.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Result.h"

namespace srv {

enum class CloudErrorCode {
    UnknownFunction,  // The path names no cloud function.
    UnknownType,      // The function has no request of this "type".
    BadParameter,     // A parameter is missing, malformed or out of range.
    UnknownPlayer,    // No player has this id (or not of this release).
    Refused,          // A rule says no (a withdrawal whose conditions are not met, ...).
    NotBuilt,         // Registered, but this server version does not answer it yet.
    Internal,         // The server failed; the log has the details under the request id.
};

// The code's text in replies and metrics: "unknown_function", "bad_parameter", ...
std::string_view CloudErrorCodeName(CloudErrorCode code);

// The JSON body. Every "_id" in the message is written as "\u005fid" (the same text once parsed)
// so the client's substring test cannot take the refusal for player data.
std::string CloudErrorJson(CloudErrorCode code, std::string_view message);

// Thrown by a route handler to refuse the request: the router answers it as a CloudError and logs
// the request line as usual, without an error log (a refusal is not a server fault).
class Refusal : public std::exception {
public:
    Refusal(CloudErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    CloudErrorCode Code() const { return code_; }

private:
    CloudErrorCode code_;
    std::string message_;
};

// The value of a Result, or a Refusal with its message: `int64_t stage = Require(q.Int(...));`.
template <typename T>
T Require(eng::Result<T> result, CloudErrorCode code = CloudErrorCode::BadParameter) {
    if (!result) {
        throw Refusal(code, result.error().message);
    }
    return std::move(result).value();
}

}  // namespace srv
