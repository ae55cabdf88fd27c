// The first steps of a new player against the real local server, as the scenarios need them
// before what they are about: the agreement ticked, the loading window's login tapped, and the
// identity check passed.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "game/gamedata/PlayerData.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/LoadingUI.h"
#include "tests/support/StepUntilReal.h"

namespace game::test {

// The name and identity number a new player certifies unless a test gives its own.
inline constexpr const char* kNewPlayerName = "王 小明";
inline constexpr const char* kNewPlayerNumber = "11010519900307005X";

// From the loading window: logs in as a new player and certifies the name and number. `serverLog`
// is what the server wrote, shown when a step does not arrive. Records a fatal failure otherwise.
inline void LogInNewPlayer(eng::Headless& app, const std::function<std::string()>& serverLog,
                           const std::string& name = kNewPlayerName,
                           const std::string& number = kNewPlayerNumber) {
    constexpr double kMaxRealSec = 60;
    PlayerData::SetAgree(true);
    eng::Transform* login = LoadingUI::Current()->GetTransform()->Find("loginButton");
    ASSERT_NE(login, nullptr);
    app.Tap(login->GetComponent<eng::RectTransform>()->ScreenCenter());
    ASSERT_TRUE(eng::test::StepUntilReal(
        app, [] { return PlayerData::serverData().has_value(); }, kMaxRealSec))
        << serverLog();
    bool certified = false;
    HttpAdapter::instance().DoCertificate(
        name, number, [&](const std::string&) { certified = true; },
        [](const std::string& why) { ADD_FAILURE() << why; });
    ASSERT_TRUE(eng::test::StepUntilReal(
        app, [&] { return certified; }, kMaxRealSec))
        << serverLog();
}

}  // namespace game::test
