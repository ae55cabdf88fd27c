/*
 * Carries cash actions to the server and brings their outcome back to the caller. A grant or a
 * withdrawal of a won prize may first wait for a video. Grants and plain withdrawals store the
 * returned record in PlayerData, then compare the balance from before the request with the new one
 * to find the amount to show. The caller's success callback runs after that, so it can redraw from
 * the new record.
 */
#include "game/cash/RedPackageManager.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"
#include "game/cash/Money.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/server/LogMask.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

eng::ObjRef<RedPackageManager>& Current() {
    static eng::ObjRef<RedPackageManager> current;
    return current;
}

float Balance() {
    const auto& record = PlayerData::serverData();
    return record ? record->redPacketMoney : 0.0f;
}

void CloseMask() {
    // With no UIManager there is no mask to close.
    if (UIManager* ui = UIManager::existing()) {
        ui->Close(eUIType::LoadingMaskUI);
    }
}

void ShowMask() {
    UIManager::instance()->Show(eUIType::LoadingMaskUI);
}

void Run(const RedPackageManager::Callback& cb) {
    if (cb) {
        cb();
    }
}

// Only a record counts as an answer; a reply that merely mentions "_id" but does not parse is as
// much a failure as one without it.
bool IsRecord(const std::string& reply) {
    // A plain text search; both callers pair it with SetServerData, whose result has the last
    // word.
    return reply.find("_id") != std::string::npos;
}

}  // namespace

RedPackageManager* RedPackageManager::Instance() {
    // A manager that is being destroyed counts as absent, so callers don't receive one that is
    // about to vanish.
    if (RedPackageManager* m = Current().Get(); m != nullptr && !m->IsDestroying()) {
        return m;
    }
    eng::GameObject* obj = eng::GameObject::Create("RedPackageManager");
    auto* m = obj->GetComponent<RedPackageManager>();
    if (m == nullptr) {
        m = obj->AddComponent<RedPackageManager>();
    }
    Current() = m;
    return m;
}

void RedPackageManager::Awake() {
    // Registers the component however it was created, so Instance finds it and makes no second
    // one.
    Current() = this;
}

std::optional<protocol::redPacketItem> RedPackageManager::CurrentStep() {
    const auto& record = PlayerData::serverData();
    if (!record) {
        return std::nullopt;
    }
    const auto& table = Configs::redPacket();
    auto it = table.find(record->regularLevel);
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->second;
}

int RedPackageManager::TargetStage() const {
    auto step = CurrentStep();
    return step ? step->stage : 0;
}

float RedPackageManager::TargertMoney() const {
    auto step = CurrentStep();
    return step ? step->money : 0.0f;
}

bool RedPackageManager::TakeGrantReply(const std::string& reply, bool notice) {
    // The text test comes first, so a reply without "_id" does not reach PlayerData.
    if (IsRecord(reply) && PlayerData::SetServerData(reply, notice)) {
        return true;
    }
    eng::Log::Warning("数据异常 " + MaskReply(reply));
    return false;
}

void RedPackageManager::AddMoneyByAds(VideoType type, Callback callback, Callback failed, bool notice,
                                      bool video) {
    // Packed into a closure so that the routes with and without a video share one request. failed
    // is copied here, not moved, because the video branch below needs it too.
    auto grant = [type, callback = std::move(callback), failed, notice] {
        // Read when the grant is sent, after any video, so a balance change during the video is
        // not counted as gain.
        const float before = Balance();
        HttpAdapter::instance().AddMoney(
            type,
            [callback, failed, notice, before](const std::string& reply) {
                if (!TakeGrantReply(reply, notice)) {
                    CloseMask();
                    Run(failed);
                    return;
                }
                if (notice) {
                    UIManager::ShowGainMoneyUI(Balance() - before);
                }
                Run(callback);
                CloseMask();
            },
            [failed](const std::string& /*message*/) {
                CloseMask();
                Run(failed);
            });
    };
    if (!video) {
        grant();
        return;
    }
    SDKManager::instance().WatchVideo(
        type,
        [grant = std::move(grant), failed = std::move(failed)](bool watched) {
            if (watched) {
                grant();
            } else {
                Run(failed);
            }
        },
        {}, true, true);
}

void RedPackageManager::TiXianMoney(VideoType type, Callback succ, Callback fail) {
    ShowMask();
    // Must be read before the reply is stored, which overwrites the balance.
    const float before = Balance();
    HttpAdapter::instance().TiXianMoney(
        type,
        [succ = std::move(succ), fail, before](const std::string& reply) {
            if (!IsRecord(reply) || !PlayerData::SetServerData(reply, true)) {
                CloseMask();
                Run(fail);
                return;
            }
            // The payout is the drop in balance. With 1.5 before and 1.2 after, the float
            // difference is 0.29999995, and MoneyValue turns it into 0.3 for the event.
            const float amount = MoneyValue(before - Balance());
            UIManager::ShowRedPacketMessage("成功提现" + MoneyText(amount) + "元");
            UIManager::instance()->Show(eUIType::TiXianSuccessUI);
            EventCenter::LampMessage.Invoke(PlayerData::Name(), amount);
            Run(succ);
            CloseMask();
        },
        [fail](const std::string& /*message*/) {
            CloseMask();
            Run(fail);
        });
}

void RedPackageManager::ZhengDianTiXianMoney(VideoType type, int level, bool hasVideo,
                                             std::function<void(const std::string&)> callback) {
    auto send = [level, hasVideo, callback = std::move(callback)] {
        // The mask goes up here and not before the video, so an unwatched video leaves no mask
        // behind.
        ShowMask();
        HttpAdapter::instance().ZhengDianTiXian(
            level, hasVideo,
            [callback](const std::string& reply) {
                if (callback) {
                    // The reply is handed over unread: unlike TiXianMoney, this path does not
                    // store it in PlayerData, so that is left to the callback.
                    callback(reply);
                }
                CloseMask();
            },
            [](const std::string& /*message*/) { CloseMask(); });
    };
    if (!hasVideo) {
        send();
        return;
    }
    SDKManager::instance().WatchVideo(
        type,
        [send = std::move(send)](bool watched) {
            if (watched) {
                send();
            }
        },
        {}, true, true);
}

}  // namespace game
