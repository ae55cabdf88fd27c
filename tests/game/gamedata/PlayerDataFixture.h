// PlayerDataFixture: what the player data tests share. An empty in-memory store, a headless world
// (for the sound of AddCoin; it also fixes the wall clock at 2027-01-01 00:00 UTC and the random
// seed), small design tables served as "Configs/base", and one ordered list of the calls that
// reached a seam or an event, so a test can check what happened and in which order.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/AudioManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/NotBuiltYet.h"

namespace game::testing_support {

// Stage rows lo..hi (theme 1 for rows 1-10, 2 for 11-20, 3 for 21-30, then round again), and one
// small version of every other table the store reads.
inline std::string TablesText(int lo = 1, int hi = 100) {
    std::string text = "########\nglobal\nid-variable\n1&5\n2&20\n########\nstage\nid-theme\n";
    for (int id = lo; id <= hi; ++id) {
        text += fmt::format("{}&{}\n", id, 1 + (id - 1) / 10 % 3);
    }
    text +=
        "########\ntoies\nid-group\n2001&1\n2308&99\n2002&2\n2309&99\n"
        "########\nmiracle\nid-level-stage\n101001&1&5\n101002&2&10\n102001&1&30\n"
        "########\nname\nid-before-middle-after\n1&赵&小&明\n2&钱&阿&红\n"
        "########\ndailyReward\nid-amount-exp\n1&0.3&10\n2&0.5&20\n3&1&40\n"
        "########\nredPacket\nlevel-money-stage\n1&0.3&2\n2&0.5&5\n"
        "########\nredPacketGlobal\nid-parm\n1&0.3\n";
    return text;
}

// A server reply: the given members plus the "_id" every player record carries.
inline std::string Reply(nlohmann::json members = nlohmann::json::object()) {
    members["_id"] = "player-7f3a9c";
    return members.dump();
}

// A server record with this stage, as if a reply had been taken in.
inline void GiveServerRecord(int stage) {
    PlayerData::serverData() = protocol::RedPacketServerData{};
    PlayerData::serverData()->stage = stage;
}

class PlayerDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        Serve(TablesText());
        NotBuiltYet::SetObserver([this](const std::string& call) { calls_.push_back(call); });
        // The floating message is built now; its text is recorded where its seam call used to be.
        connections_.push_back(EventCenter::ShowMessage.Subscribe(
            [this](const std::string& text) { calls_.push_back("UIManager::ShowMessage(" + text + ")"); }));
    }
    void TearDown() override {
        eng::ProcessReset::All();
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
        eng::PlayerPrefs::Close();
    }

    static void Serve(std::string text) {
        eng::Resources::RegisterText("Configs/base", std::move(text));
        Configs::Update();
    }

    // Adds `name` to calls_ each time the event is raised, after running `check` (which sees the
    // state the listeners see) if given. Listens while the test lives.
    template <typename... Args>
    void Record(eng::Event<Args...>& event, std::string name, std::function<void()> check = {}) {
        connections_.push_back(event.Subscribe([this, name, check](Args...) {
            if (check) {
                check();
            }
            calls_.push_back(name);
        }));
    }

    // Whether an effect channel is playing the clip now.
    static bool IsPlaying(const std::string& clip) {
        for (int i = 0; i < AudioManager::kEffectChannels; ++i) {
            eng::AudioSource* channel = AudioManager::sound(i);
            if (channel->IsPlaying() && channel->Clip() != nullptr && channel->Clip()->Name() == clip) {
                return true;
            }
        }
        return false;
    }

    eng::LogCapture log_;  // Quiet: the tests provoke warnings on purpose.
    eng::Headless app_;
    std::vector<std::string> calls_;  // Seam calls and recorded events, in order.
    std::vector<eng::Connection> connections_;
};

}  // namespace game::testing_support
