// AudioNames: the name of every sound clip the game plays; each is the resource "clips/" + name,
// made by tools/sfx. Pass them to AudioManager::PlaySound / PlayBgm.
#pragma once

#include <array>
#include <string_view>

namespace game {

struct AudioNames {
    static constexpr const char* mainBGM = "main";      // Main menu music (loops).
    static constexpr const char* battleBgm = "battle";  // Battle music (loops).
    static constexpr const char* win = "win";
    static constexpr const char* lose = "lose";
    static constexpr const char* click = "click";
    static constexpr const char* reward = "reward";
    static constexpr const char* rocket = "rocket";
    static constexpr const char* bomb = "bomb";
    static constexpr const char* ice = "ice";
    static constexpr const char* gold = "gold";
    static constexpr const char* star = "star";
    static constexpr const char* horn = "horn";
    static constexpr const char* train = "train";
    static constexpr const char* wind = "wind";
    static constexpr const char* magnet = "magnet";
    static constexpr const char* combo = "combo";
    static constexpr const char* explosion = "explosion";
    static constexpr const char* openview = "openview";
    static constexpr const char* closeview = "closeview";
    static constexpr const char* buy = "buy";
    static constexpr const char* birth = "birth";
    static constexpr const char* yanhua = "yanhua";
    static constexpr const char* coindrop = "coindrop";
    static constexpr const char* timeout = "timeout";
    static constexpr const char* clickToy = "clicktoy";
    static constexpr const char* caixing = "caixing";
    static constexpr const char* hongbao = "hongbao";
    static constexpr const char* dailyreward = "dailyreward";
    static constexpr const char* miaosha = "miaosha";
    static constexpr const char* signin = "signin";
    static constexpr const char* starbox = "starbox";
    static constexpr const char* tixian = "tixian";
    static constexpr const char* wheel = "wheel";

    // Every name above, music first; the clip generator and the clip checks walk this list.
    static constexpr std::array<std::string_view, 33> kAll = {
        mainBGM,     battleBgm, win,    lose,    click,    reward,  rocket,   bomb,      ice,
        gold,        star,      horn,   train,   wind,     magnet,  combo,    explosion, openview,
        closeview,   buy,       birth,  yanhua,  coindrop, timeout, clickToy, caixing,   hongbao,
        dailyreward, miaosha,   signin, starbox, tixian,   wheel,
    };
};

}  // namespace game
