// PlatformFixture: what the platform tests share: the player data fixture (an in-memory store, a
// headless world with fixed clocks and seed, seam calls in order), a fresh adapter and analytics
// SDK per test, and an events file in a temporary folder that a test reads back line by line.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Settings.h"
#include "engine/core/World.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "tests/game/gamedata/PlayerDataFixture.h"
#include "tests/support/TempDir.h"

namespace game::testing_support {

class PlatformTest : public PlayerDataTest {
protected:
    void SetUp() override {
        PlayerDataTest::SetUp();
        eng::Settings::Set("analyticsEventsFile", EventsFile());
        Record(EventCenter::RefreshTaskStatus, "RefreshTaskStatus");
    }
    void TearDown() override {
        eng::World::Get().Reset();  // Persistent objects report as they go; the file is still there.
        connections_.clear();
        PlayerDataTest::TearDown();
    }

    std::string EventsFile() const { return (dir_ / "events.jsonl").string(); }

    // Every line of the events file, parsed keeping the order of members.
    std::vector<nlohmann::ordered_json> EventLines() const {
        std::vector<nlohmann::ordered_json> lines;
        std::ifstream in(EventsFile());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(nlohmann::ordered_json::parse(line));
        }
        return lines;
    }

    // The "#event_name" of each tracked line, in order.
    std::vector<std::string> TrackedEvents() const {
        std::vector<std::string> names;
        for (const auto& line : EventLines()) {
            if (line["#type"] == "track") {
                names.push_back(line["#event_name"].get<std::string>());
            }
        }
        return names;
    }

    // The keys of a line's properties, in their order.
    static std::vector<std::string> Keys(const nlohmann::ordered_json& line) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : line["properties"].items()) {
            keys.push_back(key);
        }
        return keys;
    }

    eng::test::TempDir temp_{"brightlake-platform"};
    const std::filesystem::path dir_{temp_.Path()};
};

}  // namespace game::testing_support
