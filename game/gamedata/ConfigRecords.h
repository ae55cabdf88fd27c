// ConfigRecords: the row types of the design tables in "Configs/base", one plain struct per table.
// Field names are the header names of the resource, so they keep the tables' camelCase spelling.
// Configs (Configs.h) derives from ConfigRecords, which is how the game reads them as
// Configs::stageItem and so on; this header exists only to keep Configs.h on one screen.
// A record starts empty (numbers 0, strings and arrays empty) and the loader fills it.
#pragma once

#include <string>
#include <vector>

#include "protocol/RedPacketItems.h"

namespace game {

struct ConfigRecords {
    // Key = combo count; readers look up min(count, 100).
    struct comboItem {
        int id = 0;
        int interval = 0;   // Seconds a full combo bar lasts at this count.
        int gold = 0;       // Percent of the stage's gold paid when a run of this count ends.
        int trophy = 0;     // Not read.
        int maxTrophy = 0;  // Endless trophies for a best combo of this count.
    };

    struct dailyRewardItem {
        int id = 0;
        float amount = 0;  // Yuan shown for the slot.
        int exp = 0;       // Experience needed.
        int percent = 0;   // Not read.
    };

    // Never loaded by the game; parsed only when asked for.
    struct ecpmItem {
        int id = 0;
        int credit = 0, wheel1 = 0, wheel2 = 0, wheel3 = 0, seckill1 = 0, seckill2 = 0, seckill3 = 0, exp = 0;
    };

    // Endless mode; the game always reads row 1.
    struct endlessItem {
        int id = 0;
        int times = 0;                 // Seconds on the wave clock.
        std::vector<int> ignoreToies;  // Toy ids that never appear in endless mode.
        int cycle = 0;                 // Waves per growth step.
        int toyNumber = 0;             // Kinds of the first wave.
        int addToies = 0;              // Kinds added per growth step.
        std::vector<int> items;        // Battle item ids on the buttons.
        std::vector<int> useNumber;    // Uses per item, same order as items.
        int combo = 0;                 // A bonus skill fires at every multiple of this combo count.
        int reset = 0;                 // Not read.
        int maxToy = 0;                // Cap of a wave's kinds; more than maxToy * 3 toys loses.
        int comboNum = 0;              // Combo count that earns one combo reward.
        int comboTrophy = 0;           // Trophies per combo reward.
        int specialToy = 0;            // Trophies per special toy; also special kinds dealt first.
    };

    struct globalItem {
        int id = 0;
        int variable = 0;
    };

    // Battle items 3001..3005.
    struct itemItem {
        int id = 0;
        int effect = 0;     // Skill kind (ComposeSkill).
        int number = 0;     // Count argument of the skill.
        int parameter = 0;  // Value argument of the skill.
        int buyGold = 0;    // Shop price in gold.
        int buyLimit = 0;   // Not read.
    };

    // Key = type * 1000 + level; type is 101 time, 102 gold, 103 star, 104 item.
    struct miracleItem {
        int id = 0;
        std::string name;  // Not read.
        int level = 0;     // From 1.
        int stage = 0;     // Stage that unlocks this level.
        int gold = 0;      // Price of the next level; 0 on the last level.
        int toies = 0;     // Toy row whose skill the upgrade grants.
        int number = 0;    // Count argument of that skill.
        int variable = 0;  // Strength at this level.
    };

    // Parts of generated player names; keys 1..n without gaps.
    struct nameItem {
        int id = 0;
        std::string before, middle, after;
    };

    // Key = ranking place 1..100, and 101 for every place beyond.
    struct rankRewardItem {
        int rank = 0;
        int gold = 0;   // Not read.
        int stars = 0;  // Stars paid for the place.
    };

    // Withdrawal ladder (key = ladder level) and cash parameters. The server may send its own
    // copies in the player record, so the rows are the protocol's types, one definition for both.
    using redPacketItem = protocol::redPacketItem;
    using redPacketGlobalItem = protocol::redPacketGlobalItem;

    struct shopItem {
        int id = 0;
        int relativeId = 0;  // Item sold; 4001 = gold.
        int tabId = 0;       // 1 = the item tab (the only one listed).
        int type = 0;        // 1 = bought with gold, 2 = by watching a video.
        int interval = 0;    // Seconds before a video row can be used again.
        int buyLimit = 0;    // Uses per day; reset at every day change when > 0.
    };

    struct signInItem {
        int id = 0;        // Day 1..7.
        float money = 0;   // Yuan shown for the day.
        std::string item;  // Not read.
    };

    // Key = stage number; keys are contiguous.
    struct stageItem {
        int id = 0;
        int stageType = 0;                // 1 = gold stage.
        int conditions = 0;               // Gold stage: kinds replaced by the gold toy 2005.
        int theme = 0;                    // Scene theme.
        int toyNumber = 0;                // Toy kinds, three toys each.
        std::vector<int> especialNumber;  // [min, maxExclusive) of the special kinds dealt first.
        std::vector<int> toyGroup;        // Toy groups that may appear.
        int times = 0;                    // Time limit, seconds.
        int gold = 0;                     // Base gold.
        std::vector<int> items;           // Battle item ids on the buttons.
        std::vector<int> useNumber;       // Uses per item, same order as items.
        int offline = 0;                  // Offline gold per minute.
        int scale = 0;                    // Percent size of the spawned toys.
    };

    // Never read by the game; parsed only when asked for.
    struct starBoxItem {
        int id = 0;
        int item = 0, number = 0, weight = 0;
    };

    struct taskItem {
        int id = 0;
        int type = 0;        // Not read.
        int conditions = 0;  // Task kind: 1 main line, 2 levels started, 3 videos, 4 items used.
        int parm = 0;        // Target; main line: 1000 + the level to reach.
        int reward = 0;      // Item id; 4001 = gold.
        int number = 0;      // Reward count.
    };

    // Toys; a toy's template and object are named by its id in decimal.
    struct toiesItem {
        int id = 0;
        int group = 0;      // 99 = special toys.
        int effect = 0;     // 0 = plain toy, else the skill kind fired when it merges.
        int number = 0;     // Count argument of the skill.
        int parameter = 0;  // Value argument of the skill.
        int scale = 0;      // Percent size.
    };

    // Lucky wheel sectors 1..8.
    struct turntableItem {
        int id = 0;
        int type = 0;     // Sector look.
        float money = 0;  // Yuan shown on the sector.
    };
};

}  // namespace game
