// WeChatOAuth: the real WeChat code exchange, WeChat's OAuth2 request
//   GET {base}/sns/oauth2/access_token?appid=..&secret=..&code=..&grant_type=authorization_code
// answered with {"openid", "unionid", "access_token", "expires_in", ...} or {"errcode", "errmsg"}.
// The account key is the openid, so one WeChat user is one player. The app secret is read from
// its own file and never logged; a refused code or a transport fault is a failure whose message
// the player may see, with WeChat's reason in the log. Safe from every thread.
#pragma once

#include <string>

#include "backend/http/OutboundHttps.h"
#include "backend/routes/Services.h"

namespace srv {

struct WeChatOAuthDef {
    std::string baseUrl = "https://api.weixin.qq.com";
    std::string appId;
    std::string secretFile;  // The app secret, alone in the file (a final newline is allowed).
    OutboundDef outbound;
};

class WeChatOAuthExchange final : public WeChatExchange {
public:
    // Reads the secret; fails when a setting is missing or the file is empty or unreadable.
    [[nodiscard]] static eng::Result<std::unique_ptr<WeChatOAuthExchange>> Open(const WeChatOAuthDef& def);
    eng::Result<std::string> Exchange(std::string_view code) override;

private:
    WeChatOAuthExchange() = default;
    WeChatOAuthDef def_;
    std::string secret_;
};

// The first line of a secret file without its line end: a secret's only text. Fails when the
// file cannot be read or that line is empty; the message names the file and the setting.
[[nodiscard]] eng::Result<std::string> ReadSecretFile(const std::string& path, std::string_view setting);

}  // namespace srv
