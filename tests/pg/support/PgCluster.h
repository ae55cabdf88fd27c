// PgCluster: a throwaway PostgreSQL cluster for tests, made with initdb in a temporary
// directory and served on a free loopback port; stopped and deleted when the object dies. When
// the tests run as root it runs as the user "nobody" (PostgreSQL refuses root). Its postmaster
// dies with the test process even if that one crashes.
#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

#include "engine/core/Result.h"
#include "tests/support/TempDir.h"

namespace srv::test {

class PgCluster {
public:
    // Finds initdb under /usr/lib/postgresql/*/bin, makes the cluster and waits until it accepts
    // connections; fails with the tool's output.
    [[nodiscard]] static eng::Result<std::unique_ptr<PgCluster>> Start();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // "host=127.0.0.1 port=N user=postgres dbname=<database>"
    std::string Conninfo(const std::string& database = "postgres") const;
    int Port() const { return port_; }  // On 127.0.0.1.
    // Runs SQL (no parameters) on a database, for setting up tests: CREATE DATABASE and the like.
    [[nodiscard]] eng::Result<void> Exec(const std::string& sql,
                                         const std::string& database = "postgres") const;
    // A new empty database with a name unique in this cluster.
    [[nodiscard]] eng::Result<std::string> CreateDatabase();

private:
    PgCluster() = default;

    eng::test::TempDir dir_{"brightlake-pg"};  // Removed after the destructor stops the server.
    pid_t postmaster_ = -1;
    int port_ = 0;
    int databases_ = 0;
};

// The cluster of this test program, started before the first test and stopped after the last.
PgCluster& SharedPgCluster();

}  // namespace srv::test
