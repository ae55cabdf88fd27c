// VideoTable: which requests the game sends after a rewarded video. Only these count as videos
// (adTimesToday, adTimesTotal), and only these are paced and capped (VideoRule): the interstitial
// packet, the withdrawals and the draw result are no videos, whatever purpose they name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/RequestType.h"

namespace srv {

enum class VideoWhen {
    Always,
    WhileFirstRedFreeClear,  // The first level-clear packet is free; later ones need a video.
    WithHasVideo,            // The request says hasVideo=True.
    UnlessSlotIsFree,        // A daily reward slot of exactly 0.30 yuan is withdrawn without one.
};

struct VideoCase {
    protocol::RequestType type;
    int64_t from;  // The video purpose; 0: any.
    VideoWhen when;
};

// Every request not listed here is no video.
std::span<const VideoCase> VideoCases();

// What the table's conditions read of one request and its player.
struct VideoFacts {
    bool firstRedFree = false;
    bool hasVideo = false;
    int64_t slotFen = 0;  // ZhiJieTiXian: the amount of the slot asked for.
};

bool IsVideoRequest(protocol::RequestType type, int64_t from, const VideoFacts& facts);

}  // namespace srv
