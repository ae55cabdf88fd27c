// LogMask: what the server link writes to the log in place of personal data. The player's id is
// their bearer credential and is shortened; an identity number keeps only its region digits; a
// legal or WeChat name is never shown. Used for every URL and reply the adapter logs. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace game {

// The first 6 characters and "…"; ids of 6 characters or fewer become "…" alone; "" stays "".
std::string MaskId(std::string_view id);
// The first two characters when they are digits, then one "*" per remaining byte: "11****...".
std::string MaskIdNumber(std::string_view number);
// "***" for any non-empty name; "" stays "".
std::string MaskName(std::string_view name);
// The URL with the values of _id, userid and code shortened (MaskId), name masked, and, in an
// identity check ("type=10"), id masked as an identity number. Other values stay as they were.
std::string MaskUrl(std::string_view url);
// A JSON reply with every "_id" and "openId" shortened and "userName" masked, at any depth; text
// that is not JSON is returned unchanged.
std::string MaskReply(std::string_view reply);

}  // namespace game
