// CloudError bodies.
#include "backend/http/CloudError.h"

#include <nlohmann/json.hpp>

namespace srv {

std::string_view CloudErrorCodeName(CloudErrorCode code) {
    switch (code) {
        case CloudErrorCode::UnknownFunction:
            return "unknown_function";
        case CloudErrorCode::UnknownType:
            return "unknown_type";
        case CloudErrorCode::BadParameter:
            return "bad_parameter";
        case CloudErrorCode::UnknownPlayer:
            return "unknown_player";
        case CloudErrorCode::Refused:
            return "refused";
        case CloudErrorCode::NotBuilt:
            return "not_built";
        case CloudErrorCode::Internal:
            return "internal";
    }
    return "internal";
}

std::string CloudErrorJson(CloudErrorCode code, std::string_view message) {
    // Invalid UTF-8 cannot reach a message through Query, but a handler's own text might carry it;
    // replace rather than throw from the one place that answers errors.
    nlohmann::json body = {{"code", CloudErrorCodeName(code)}, {"message", message}};
    std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (size_t at = text.find("_id"); at != std::string::npos; at = text.find("_id", at)) {
        text.replace(at, 1, "\\u005f");
    }
    return text;
}

}  // namespace srv
