// SideWindowFixture: the menu's side windows headless on small design tables served as
// "Configs/base" (the templates and sprites are the shipped ones): an empty in-memory store, a
// player record at a stage of the test's choice, the wall clock at 2027-01-01 08:00 China time,
// the floating messages recorded, and taps at a control's screen position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleComponents.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game::features_test {

// Stages 1 and 2 earn 10 a minute offline and pay 100 gold; stages 3 to 12 (the last ten, which
// stages past the table play over and over) earn 7 and pay 3000. Offline cap 480 minutes unless told; the
// video gold is 150 % of the stage's gold. Tasks: the main line 1005 / 1010 / 1020, and daily
// targets of 3.
inline std::string SideTables(int capMinutes = 480) {
    std::string t = "########\nglobal\nid-variable\n2&20\n3&150\n4&" + std::to_string(capMinutes) +
                    "\n########\nstage\nid-gold-offline\n";
    for (int id = 1; id <= 12; ++id) {
        t += std::to_string(id) + (id <= 2 ? "&100&10\n" : "&3000&7\n");
    }
    t +=
        "########\ntask\nid-type-conditions-parm-reward-number\n"
        "1&1&1&1005&4001&100\n2&1&1&1010&4001&200\n3&1&1&1020&4001&300\n"
        "4&2&2&3&4001&50\n5&2&3&3&3003&2\n6&2&4&3&3001&2\n"
        "########\nshop\nid-relativeId-tabId-type-interval-buyLimit\n"
        "1&4001&1&2&300&5\n2&3001&1&1&0&0\n3&3002&2&1&0&0\n"
        "########\nitem\nid-effect-number-parameter-buyGold\n3001&3&1&0&300\n3002&1&1&0&800\n3003&4&1&0&300\n"
        "########\nname\nid-before-middle-after\n1&赵&小&明\n2&钱&阿&红\n3&孙&大&伟\n";
    return t;
}

class SideWindowFixture : public ::testing::Test {
protected:
    static constexpr int64_t kStartMs = 1798761600000;  // 2027-01-01 00:00 UTC, 08:00 in China.

    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        eng::Resources::RegisterText("Configs/base", SideTables());
        Configs::Update();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = 1;
        messages_ = EventCenter::ShowMessage.Subscribe([this](const std::string& m) { said_.push_back(m); });
    }
    void TearDown() override {
        if (UIManager* ui = UIManager::existing()) {
            ui->CloseAll();
        }
        app_.StepFrames(1);
        messages_.Disconnect();
        eng::ProcessReset::All();
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
        eng::PlayerPrefs::Close();
    }

    static void ServeTables(int capMinutes) {
        eng::Resources::RegisterText("Configs/base", SideTables(capMinutes));
        Configs::Update();
    }
    template <typename T>
    T* Open(eUIType type) {
        T* w = UIManager::instance()->Show<T>(type);
        app_.StepSeconds(0.4f);  // The pop-in.
        return w;
    }
    void Tap(const eng::Component* c) {
        ASSERT_NE(c, nullptr);
        app_.Tap(c->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    // The local time `sec` seconds before now, in the stored form.
    static std::string Ago(int64_t sec) {
        return Utils::ConverDT2Secs(
            Utils::LocalDateTime(Utils::LocalSeconds(eng::WallClock::NowLocal()) - sec));
    }
    // Time passes on both clocks, as it does between two videos of a player.
    void Wait(double sec) {
        eng::WallClock::AdvanceFake(sec);
        app_.StepSeconds(1.0f);
    }
    static std::string TextOf(const eng::ObjRef<eng::Text>& t) { return t ? t->text : "<none>"; }

    eng::Headless app_{{.wallUtcMs = kStartMs}};
    eng::LogCapture quiet_;
    eng::Connection messages_;
    std::vector<std::string> said_;
};

}  // namespace game::features_test
