// StoreContract: the behaviour every Store must show, written once and run against each
// database (SQLite in backend_tests, PostgreSQL in pg_tests). A program instantiates it with
// INSTANTIATE_TEST_SUITE_P(Name, StoreContract, ::testing::Values(StoreBackend{...})).
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv::test {

// One fresh, empty database for one test.
class StoreHarness {
public:
    virtual ~StoreHarness() = default;
    // A store on the harness's database; a second call opens the same database again.
    [[nodiscard]] virtual eng::Result<std::unique_ptr<Store>> Open() = 0;
    // Runs SQL past the Store, for what the schema itself must refuse.
    [[nodiscard]] virtual eng::Result<void> RawExec(const std::string& sql) = 0;
};

struct StoreBackend {
    const char* name;  // The instantiation's name in test names.
    std::function<std::unique_ptr<StoreHarness>()> makeHarness;
};
inline void PrintTo(const StoreBackend& backend, std::ostream* out) {
    *out << backend.name;
}

class StoreContract : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override;

    // A new player of the test configuration with an empty record.
    PlayerRow NewTestPlayer(bool release = false, const std::string& wechatKey = "");

    std::unique_ptr<StoreHarness> harness_;
    std::unique_ptr<Store> store_;
};

}  // namespace srv::test
