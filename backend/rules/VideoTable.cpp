// VideoTable: the cases, as the game's screens send them.
#include "backend/rules/VideoTable.h"

namespace srv {
namespace {

using protocol::RequestType;

constexpr int64_t kFreeDailySlotFen = 30;

// clang-format off
constexpr VideoCase kCases[] = {
    // AddMoney: the ladder's four top-ups, sign-in, wheel, star box, flash registrations, the
    // in-battle packet; the level-clear packet (19) only once its first free one is taken. The
    // give-up packet (31) follows an interstitial, never a video.
    {RequestType::AddMoney, 15, VideoWhen::Always}, {RequestType::AddMoney, 16, VideoWhen::Always},
    {RequestType::AddMoney, 17, VideoWhen::Always}, {RequestType::AddMoney, 18, VideoWhen::Always},
    {RequestType::AddMoney, 19, VideoWhen::WhileFirstRedFreeClear},
    {RequestType::AddMoney, 20, VideoWhen::Always}, {RequestType::AddMoney, 21, VideoWhen::Always},
    {RequestType::AddMoney, 22, VideoWhen::Always}, {RequestType::AddMoney, 26, VideoWhen::Always},
    {RequestType::AddMoney, 27, VideoWhen::Always}, {RequestType::AddMoney, 28, VideoWhen::Always},
    {RequestType::AddMoney, 29, VideoWhen::Always},
    // Videos that pay no cash (reward bonus, extra slot, continue, level-end reward, endless).
    {RequestType::AddVedioTime, 0, VideoWhen::Always},
    // The flash prize's withdrawal, when the player chose the video.
    {RequestType::ZhengDianTiXian, 0, VideoWhen::WithHasVideo},
    // The daily reward: each experience video, and each withdrawal but the 0.30 yuan one.
    {RequestType::DailyTiXianAds, 0, VideoWhen::Always},
    {RequestType::ZhiJieTiXian, 0, VideoWhen::UnlessSlotIsFree},
};
// clang-format on

}  // namespace

std::span<const VideoCase> VideoCases() {
    return kCases;
}

bool IsVideoRequest(RequestType type, int64_t from, const VideoFacts& facts) {
    for (const VideoCase& c : kCases) {
        if (c.type != type || (c.from != 0 && c.from != from)) {
            continue;
        }
        switch (c.when) {
            case VideoWhen::Always:
                return true;
            case VideoWhen::WhileFirstRedFreeClear:
                return !facts.firstRedFree;
            case VideoWhen::WithHasVideo:
                return facts.hasVideo;
            case VideoWhen::UnlessSlotIsFree:
                return facts.slotFen != kFreeDailySlotFen;
        }
    }
    return false;
}

}  // namespace srv
