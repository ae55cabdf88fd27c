// AdReward: server-side reward verification, as ad networks offer it. With the rules'
// videos.rewardVerification "callback", the ad network's server calls
//   GET or POST /AdReward?user_id=KEY&trans_id=ID&purpose=FROM&sign=HEX
// for each rewarded video it showed: KEY is AdUserKey of the player (the game hands it to the ad
// SDK; the id itself never leaves the game and the server), FROM the video purpose (0 for the
// flash prize's withdrawal), and HEX the HMAC-SHA256, under the network's secret, of the query
// before "&sign=". Each transaction id counts once. A video request then spends one such reward
// of its player and purpose, waiting callbackWaitSec for a callback that comes late, and is
// refused without one. Answers {"isValid": true | false}, the form ad networks read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/http/Router.h"
#include "backend/rules/Clock.h"
#include "backend/store/Store.h"

namespace srv {

// 32 hex digits of SHA-256 over "brightlake-ad-user:" and the id: names the player to the ad
// network without the credential, and does not lead back to it.
std::string AdUserKey(std::string_view playerId);

// The sign parameter of a callback whose query before "&sign=" is signedPart.
std::string AdRewardSignature(std::string_view secret, std::string_view signedPart);

// Adds /AdReward. An empty secret adds nothing (404): no callback can be checked without one.
void AddAdRewardRoute(Router& router, Store& store, const Clock& clock, std::string secret);

// Thrown out of a video request's transaction when no verified reward waits for it; the request
// waits for a late callback outside the transaction (holding no lock), then runs once more.
struct AwaitingAdReward {
    std::string userKey;
    int64_t purpose = 0;
};

// Waits up to waitSec for an unspent reward; true once one is there.
bool WaitForAdReward(Store& store, const AwaitingAdReward& awaited, double waitSec);

}  // namespace srv
