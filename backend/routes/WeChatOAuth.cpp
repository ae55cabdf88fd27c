// WeChatOAuth over OutboundHttps.
#include "backend/routes/WeChatOAuth.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"

namespace srv {
namespace {

// Codes that say the player's code is bad (wrong, used, missing); every other errcode is WeChat's
// fault or ours (a wrong app id or secret, an address not on the allow list) and needs an operator.
bool IsCodeFault(int64_t errcode) {
    return errcode == 40029 || errcode == 40163 || errcode == 41008;
}

// WeChat's openids are 28 characters of [A-Za-z0-9_-]; allow some room, nothing else.
bool IsPlausibleOpenId(std::string_view openid) {
    if (openid.empty() || openid.size() > 128) {
        return false;
    }
    for (char c : openid) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// WeChat's errmsg for one log line: printable ASCII and spaces, at most 160 bytes.
std::string ErrmsgForLog(std::string_view errmsg) {
    std::string out;
    // substr clamps to the text's length, so a short message is fine. The loop works by byte: a
    // three-byte Chinese character becomes three question marks, and a line break becomes one, so
    // the message stays on its log line.
    for (char c : errmsg.substr(0, 160)) {
        out += c >= ' ' && c <= '~' ? c : '?';
    }
    return out;
}

// The player's side of a failure that is not blamed on the login code; the cause goes to the log.
constexpr std::string_view kUnavailable = "WeChat login is unavailable just now; try again";

}  // namespace

eng::Result<std::string> ReadSecretFile(const std::string& path, std::string_view setting) {
    if (path.empty()) {
        return eng::Fail(fmt::format("{}: not set", setting));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return eng::Fail(fmt::format("{} '{}': cannot read it", setting, path));
    }
    std::string secret;
    // getline drops the newline but leaves the carriage return of a Windows line end, which would
    // otherwise become part of the secret and go out in the request.
    std::getline(in, secret);
    if (!secret.empty() && secret.back() == '\r') {
        secret.pop_back();
    }
    // Checked after the strip, so a line holding only a carriage return also counts as empty.
    if (secret.empty()) {
        return eng::Fail(fmt::format("{} '{}': the first line is empty", setting, path));
    }
    return secret;
}

// Checks the plain settings before it reads the file, and builds the object only when all of them
// pass, so a caller never gets an exchange without a secret.
eng::Result<std::unique_ptr<WeChatOAuthExchange>> WeChatOAuthExchange::Open(const WeChatOAuthDef& def) {
    // The request's URL carries the secret, so a base without TLS is refused at once.
    if (!def.baseUrl.starts_with("https://")) {
        return eng::Fail(fmt::format("wechatBaseUrl: expected an https:// address, got '{}'", def.baseUrl));
    }
    if (def.appId.empty()) {
        return eng::Fail("wechatAppId: not set");
    }
    eng::Result<std::string> secret = ReadSecretFile(def.secretFile, "wechatSecretFile");
    if (!secret) {
        return secret.error();
    }
    // The constructor is private and std::make_unique cannot reach it, so new is called here,
    // inside the class.
    std::unique_ptr<WeChatOAuthExchange> exchange(new WeChatOAuthExchange());
    exchange->def_ = def;
    // Exchange puts its own slash before the path, so a base that ends in one or more slashes
    // loses them here.
    while (exchange->def_.baseUrl.ends_with('/')) {
        exchange->def_.baseUrl.pop_back();
    }
    exchange->secret_ = std::move(*secret);
    return exchange;
}

eng::Result<std::string> WeChatOAuthExchange::Exchange(std::string_view code) {
    // The URL carries the secret: it goes to WeChat and nowhere else (no log line shows it).
    OutboundRequest request;
    // The values are encoded because an & or = inside one would be read as the query's own syntax.
    request.url =
        fmt::format("{}/sns/oauth2/access_token?appid={}&secret={}&code={}&grant_type=authorization_code",
                    def_.baseUrl, QueryEncode(def_.appId), QueryEncode(secret_), QueryEncode(code));
    // From here the reply is tested in layers: transport, HTTP status, JSON shape, errcode,
    // openid. Each layer relies on the ones before it.
    eng::Result<OutboundReply> reply = SendOutbound(def_.outbound, request);
    if (!reply) {
        LogWarn("wechat", "code exchange failed: {}", reply.error().message);
        return eng::Fail(std::string(kUnavailable));
    }
    if (reply->status != 200) {
        LogWarn("wechat", "code exchange failed: {} answered HTTP {}", HostOf(def_.baseUrl), reply->status);
        return eng::Fail(std::string(kUnavailable));
    }
    // With exceptions turned off, a malformed body parses to a discarded value, which is not an
    // object, so the next check covers both cases.
    nlohmann::json json = nlohmann::json::parse(reply->body, nullptr, false);
    if (!json.is_object()) {
        LogWarn("wechat", "code exchange failed: the reply is not a JSON object");
        return eng::Fail(std::string(kUnavailable));
    }
    // An errcode of 0 is not an error, and one that is missing or not an integer is passed over
    // too; the openid check below then decides.
    if (auto errcode = json.find("errcode");
        errcode != json.end() && errcode->is_number_integer() && errcode->get<int64_t>() != 0) {
        int64_t value = errcode->get<int64_t>();
        auto errmsg = json.find("errmsg");
        std::string message = errmsg != json.end() && errmsg->is_string()
                                  ? ErrmsgForLog(errmsg->get<std::string>())
                                  : std::string("(none)");
        if (IsCodeFault(value)) {
            LogWarn("wechat", "code exchange refused: errcode {}, errmsg {}", value, message);
            return eng::Fail(
                fmt::format("WeChat did not accept the login code (errcode {}); log in again", value));
        }
        LogError("wechat",
                 "code exchange refused: errcode {}, errmsg {} (check wechatAppId and wechatSecretFile)",
                 value, message);
        return eng::Fail(fmt::format("{} (errcode {})", kUnavailable, value));
    }
    auto openid = json.find("openid");
    // The type is tested before the value is read, because get throws on a member that is not a
    // string.
    if (openid == json.end() || !openid->is_string() || !IsPlausibleOpenId(openid->get<std::string>())) {
        LogWarn("wechat", "code exchange failed: the reply has no usable openid");
        return eng::Fail(std::string(kUnavailable));
    }
    return openid->get<std::string>();
}

}  // namespace srv
