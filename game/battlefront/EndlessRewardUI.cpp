// EndlessRewardUI: the previous period's rank, its stars paid at once, and their flight.
#include "game/battlefront/EndlessRewardUI.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/RoutineHost.h"

namespace game {

namespace {

constexpr float kFlightSec = 2;
// Launch i waits i * 0.03 s, so with 20 flights the last starts 0.57 s after the first.
constexpr double kStaggerSec = 0.03;
// Range leaves out its upper bound for integers, so offsets run from -150 to 149 across and from
// -50 to 49 up.
constexpr int kSpreadX = 150, kSpreadY = 50;

// A null node, or one without a RectTransform, gives (0, 0) instead of failing.
eng::Vec2 ScreenOf(const eng::Transform* t) {
    const auto* rt = t != nullptr ? t->GetGameObject()->GetComponent<eng::RectTransform>() : nullptr;
    return rt != nullptr ? rt->ScreenCenter() : eng::Vec2{};
}

// Parameters are taken by value because the coroutine suspends and resumes after the caller's
// locals are gone.
eng::Routine FlyLater(double delay, eng::Vec2 from, eng::Vec2 to, std::function<void()> landed) {
    co_await eng::Wait::Seconds(delay);
    Utils::EffectCreate("star", from, to, {}, kFlightSec, 0, 1, std::move(landed));
}

}  // namespace

void EndlessRewardUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    starNum = FindPart<eng::Text>(root, "starNum");
    rankText = FindPart<eng::Text>(root, "rankText");
    rewardBtn = FindPart<eng::Button>(root, "rewardBtn");
    const eng::ObjRef<EndlessRewardUI> self(this);
    if (eng::Button* b = rewardBtn.Get()) {
        b->onClick.AddListener([self] {
            if (EndlessRewardUI* ui = self.Get()) {
                ui->OnReward();
            }
        });
    }
}

// Each call with a positive rank adds the stars again, so call it once per reward. With rank <= 0
// nothing is paid and `done` is dropped without running.
void EndlessRewardUI::SetRank(int rank, eng::Transform* goldTarget, std::function<void()> done) {
    if (rank <= 0) {
        DestroySelf();
        return;
    }
    // Rank 100 reads row 100; ranks 101 and 5000 both read row 101. A row absent from the table
    // pays 0 and shows "+0".
    const int row = rank > 100 ? kLastRank : rank;
    const auto& table = Configs::rankReward();
    const auto it = table.find(row);
    star = it != table.end() ? it->second.stars : 0;
    if (eng::Text* t = starNum.Get()) {
        t->text = fmt::format("+{}", star);
    }
    if (eng::Text* t = rankText.Get()) {
        t->text = "无尽排名:" + (row == kLastRank ? std::string("100+") : std::to_string(row));
    }
    PlayerData::SetStarNum(PlayerData::StarNum() + star);
    gold = goldTarget;
    callback = std::move(done);
}

void EndlessRewardUI::OnReward() {
    // Without a target there is no flight and callback does not run; the window just closes.
    if (eng::Transform* target = gold.Get()) {
        const eng::Transform* row = starNum ? starNum->GetTransform() : GetTransform();
        const eng::Vec2 from = ScreenOf(row);
        const eng::Vec2 to = ScreenOf(target);
        // The callback moves into storage shared by all the flights, since this window is
        // destroyed before any star lands.
        auto pending = std::make_shared<std::function<void()>>(std::move(callback));
        for (int i = 0; i < kFlights; ++i) {
            const eng::Vec2 offset{static_cast<float>(eng::Random::Range(-kSpreadX, kSpreadX)),
                                   static_cast<float>(eng::Random::Range(-kSpreadY, kSpreadY))};
            // RoutineHost runs the flights so that they don't depend on this window, which closes
            // right after the loop.
            RoutineHost::instance()->StartRoutine(FlyLater(kStaggerSec * i, from + offset, to, [pending] {
                AudioManager::PlaySound(AudioNames::star);
                // The exchange empties the shared slot before the call, so later landings find it
                // empty and only play the sound.
                if (auto first = std::exchange(*pending, {})) {
                    first();
                }
            }));
        }
    }
    DestroySelf();
}

}  // namespace game
