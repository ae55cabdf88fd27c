// The first-scene choice.
#include "game/shell/startup/FirstScene.h"

#include "engine/core/Log.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

constexpr int kFirstItem = 3001;
constexpr int kFirstGlobalRow = 13;
constexpr int kTutorialItems = 5;

}  // namespace

std::string_view ChooseFirstScene() {
    if (PlayerData::Stage() >= 2) {
        return SceneNames::main;
    }
    const auto& global = Configs::global();
    for (int i = 0; i < kTutorialItems; ++i) {
        auto row = global.find(kFirstGlobalRow + i);
        if (row == global.end()) {
            // A table without the row keeps the player's count rather than inventing one.
            eng::Log::Warning(fmt::format("【ERROR】global 表缺少第 {} 行", kFirstGlobalRow + i));
            continue;
        }
        ItemsManager::SetItem(kFirstItem + i, row->second.variable);
    }
    return SceneNames::battle;
}

}  // namespace game
