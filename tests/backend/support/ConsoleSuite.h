// ConsoleSuite: the operator's console in headless Chromium against the real binary, written once
// and run on every store (SQLite in backend_tests, PostgreSQL in pg_tests), like GameSuite.
#pragma once

#include <gtest/gtest.h>

#include "tests/backend/support/GameSuite.h"

namespace srv::test {

class ConsoleSuite : public ::testing::TestWithParam<GameBackend> {};

}  // namespace srv::test
