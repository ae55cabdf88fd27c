// GameSuite: the game's requests against the real binary over HTTPS, written once and run on
// every store: a test binary instantiates it with a GameBackend (SQLite in backend_tests,
// PostgreSQL in pg_tests). Checks replies and, through its own Store on the same database, the
// rows behind them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/store/Store.h"

namespace srv::test {

struct GameBackend {
    std::string name;
    // Server options that put a fresh database under dataDir (or make one), and a way to open it.
    std::function<std::vector<std::string>(const std::string& dataDir)> serverArgs;
    std::function<std::unique_ptr<Store>(const std::vector<std::string>& serverArgs)> openStore;
};

class GameSuite : public ::testing::TestWithParam<GameBackend> {};

}  // namespace srv::test
