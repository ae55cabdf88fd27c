// RedPackageManager: the one place where a press of a cash button becomes a server request. It
// plays the rewarded video that gates a grant, sends the grant or the withdrawal, takes the reply
// (the player's whole record) into PlayerData and shows the result. The balance is never changed
// here: only a record from the server moves it. It lives on a scene object "RedPackageManager"
// made on first use and keeps no state: each request carries what it needs in its own callbacks,
// so several may be in flight. Game thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "game/platform/PlatformTypes.h"
#include "protocol/RedPacketItems.h"

namespace game {

class RedPackageManager final : public eng::Component {
public:
    using Callback = std::function<void()>;  // May be empty.

    // The one manager; a new scene object when there is none (or it was destroyed). Never null.
    static RedPackageManager* Instance();

    // The ladder step of serverData's regularLevel in Configs::redPacket, or none: no record yet,
    // level 0, or a level past the table's top step.
    static std::optional<protocol::redPacketItem> CurrentStep();
    int TargetStage() const;     // The step's stage; 0 without a step.
    float TargertMoney() const;  // The step's money; 0 without a step.

    // Grants cash for `type`, after a rewarded video when `video`. A record reply: with `notice`
    // GainMoneyUI shows the balance's growth (also 0.00Y), then callback, then the loading mask
    // closes. A refused or unwatched video, a failed request, or a reply that is not a record:
    // the mask closes and failed runs, so the window that asked can offer its button again.
    void AddMoneyByAds(VideoType type, Callback callback, Callback failed, bool notice, bool video);
    // Withdraws without a video behind the loading mask. A record: "成功提现<amount>元",
    // TiXianSuccessUI, EventCenter::LampMessage(name, amount), succ. Anything else: fail.
    void TiXianMoney(VideoType type, Callback succ, Callback fail);
    // The withdrawal of a won flash prize, after a video of `type` when hasVideo; callback gets
    // any reply text (the flash window reads it). A failed request or video runs nothing.
    void ZhengDianTiXianMoney(VideoType type, int level, bool hasVideo,
                              std::function<void(const std::string&)> callback);

    // Takes a grant's reply in; false (logged "数据异常 " + the masked reply) when it is not a
    // record. The level-clear give-up and the star box send their own grants and use it too.
    static bool TakeGrantReply(const std::string& reply, bool notice);

protected:
    void Awake() override;
};

}  // namespace game
