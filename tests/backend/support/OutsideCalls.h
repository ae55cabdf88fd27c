// OutsideCalls: the routes on a real store, counting what they ask of the outside (the identity
// service, the random source). The store runs a request's body twice when it writes (read-only
// first, then under the player's lock); a paid service must still be asked once per request.
// Run against each database: INSTANTIATE_TEST_SUITE_P(Name, OutsideCalls, ::testing::Values(...)).
#pragma once

#include <gtest/gtest.h>

#include "tests/backend/support/StoreContract.h"

namespace srv::test {

class OutsideCalls : public ::testing::TestWithParam<StoreBackend> {};

}  // namespace srv::test
