// BattleEndlessUI: the table gauge, the tips, the plain clock and the run's pause window.
#include "game/battlefront/BattleEndlessUI.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/math/Color.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battle/EndlessBattle.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

constexpr int kThemes = 10000;  // A theme from 1 to 9999.
// The order is the one TipIndex counts in: 0, 1, 2. Adding or moving a sprite here means changing
// its return values too.
constexpr const char* kTipSprites[] = {"ui/sprites/endless/tip_safe", "ui/sprites/endless/tip_warning",
                                       "ui/sprites/endless/tip_over"};
constexpr eng::Color kGaugeEmpty{0.30f, 0.85f, 0.35f, 1};
constexpr eng::Color kGaugeFull{1.0f, 0.25f, 0.2f, 1};

}  // namespace

// Over the limit wins over the wave check and needs strictly more toys than the limit holds. With
// composeNum 3 and m 10, 30 toys still give 0 or 1, and 31 give 2.
int BattleEndlessUI::TipIndex(int n, int m, bool safe) {
    if (m * PlayerData::composeNum < n) {
        return 2;
    }
    return safe ? 0 : 1;
}

void BattleEndlessUI::Awake() {
    BattleUI::Awake();
    eng::Transform* root = GetTransform();
    progress = FindPart<eng::Image>(root, "progress");
    progressText = FindPart<eng::Text>(root, "progressText");
    tipImg = FindPart<eng::Image>(root, "tipImg");
    tipSprites.clear();
    for (const char* path : kTipSprites) {
        auto sprite = eng::LoadTexture(path);
        if (!sprite) {
            ENG_LOG_WARN("game", "BattleEndlessUI: the tip: {}", sprite.error().message);
            // An empty entry holds the place, so the sprites after it keep the index TipIndex
            // gives them.
            tipSprites.emplace_back();
            continue;
        }
        tipSprites.push_back(*sprite);
    }
}

void BattleEndlessUI::OnEnable() {
    BattleUI::OnEnable();
    // BattleUI::OnEnable has already shown the selected theme, so this call has to follow it to
    // replace that look.
    ShowScene(eng::Random::Range(1, kThemes));
}

void BattleEndlessUI::UpdateUI(bool shake) {
    BattleUI::UpdateUI(shake);
    // With no battle, or one that is not an EndlessBattle, the gauge, count and tip keep what they
    // last showed.
    const auto* battle = dynamic_cast<const EndlessBattle*>(battleData.get());
    if (battle == nullptr) {
        return;
    }
    const int n = battle->ToysOnTable();
    const int m = battle->endlessCfg.maxToy;
    const int c = PlayerData::composeNum;
    // A limit of 0 or less counts as a full table, which also avoids dividing by zero. Otherwise
    // 15 toys with m 10 and c 3 give 15 / 10 / 3 = 0.5, a colour halfway between the two ends.
    const float fill = m > 0 ? static_cast<float>(n) / static_cast<float>(m) / static_cast<float>(c) : 1.0f;
    if (eng::Image* bar = progress.Get()) {
        const float f = std::clamp(fill, 0.0f, 1.0f);
        bar->fillAmount = fill;
        bar->color = {kGaugeEmpty.r + (kGaugeFull.r - kGaugeEmpty.r) * f,
                      kGaugeEmpty.g + (kGaugeFull.g - kGaugeEmpty.g) * f,
                      kGaugeEmpty.b + (kGaugeFull.b - kGaugeEmpty.b) * f, 1};
    }
    if (eng::Text* t = progressText.Get()) {
        // Integer division counts complete sets: 14 toys with c 3 show as 4.
        t->text = std::to_string(n / c) + "/" + std::to_string(m);
    }
    if (eng::Image* tip = tipImg.Get()) {
        const auto index = static_cast<size_t>(TipIndex(n, m, battle->Safe()));
        if (index < tipSprites.size()) {
            tip->sprite = tipSprites[index];
        }
    }
}

// Replaces the base version to leave out its red colour and warning sound near the end of the
// time.
void BattleEndlessUI::TimeTextChange() {
    if (eng::Text* t = timeTxt.Get(); t != nullptr && battleData) {
        t->text = battleData->GetTimeStr();
    }
}

void BattleEndlessUI::PauseButtonClicked() {
    if (!GlobalData::InBattle) {
        return;
    }
    UIManager::instance()->Show(eUIType::PauseEndlessUI);
}

}  // namespace game
