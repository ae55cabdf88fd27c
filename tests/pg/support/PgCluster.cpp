// PgCluster: initdb and postgres run directly (fork and exec, no shell, no pg_ctl), so the
// test owns the postmaster's pid and can stop it however the test ends.
#include "tests/pg/support/PgCluster.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <glob.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::ReadFileText;

namespace {

using eng::Fail;
using eng::Result;

// Runs a private PostgreSQL server for a test program. A global gtest environment calls
// PgCluster::Start before the first test; Start finds the binaries, chooses an Identity, runs
// initdb to completion and then starts postgres on a probed port, polling until it accepts
// connections. Both programs go through Spawn, which forks, redirects output to a log file and
// drops root if asked. Tests reach the server through SharedPgCluster and get fresh databases from
// CreateDatabase, which uses Exec. A `postmaster_` above zero means a child that the destructor
// still has to stop and reap.
struct Identity {
    bool drop = false;  // Run as `uid`/`gid` instead of ourselves.
    uid_t uid = 0;
    gid_t gid = 0;
};

// The newest installed PostgreSQL's bin folder.
Result<std::string> FindPgBin() {
    glob_t found{};
    glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found);
    std::string best;
    int bestVersion = -1;
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        std::string path = found.gl_pathv[i];
        // For "/usr/lib/postgresql/16/bin/initdb" atoi starts at "16/bin/initdb" and stops at the
        // slash, giving 16; cutting "/initdb" then leaves the bin folder. Comparing numbers
        // matters because glob sorts as text, where 9 comes after 10.
        int version = std::atoi(path.c_str() + std::string("/usr/lib/postgresql/").size());
        if (version > bestVersion) {
            bestVersion = version;
            best = path.substr(0, path.size() - std::string("/initdb").size());
        }
    }
    globfree(&found);
    if (best.empty()) {
        return Fail(
            "PgCluster: no /usr/lib/postgresql/*/bin/initdb; install postgresql (scripts/install-deps.sh)");
    }
    return best;
}

// Binds with port 0, so the kernel picks a free port, and reads the choice back with getsockname.
// Closing the socket frees the port again, so the result is only a candidate; Start retries if
// postgres loses it.
int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Starts argv[0] as `who` with stdout and stderr appended to logPath. Everything is prepared
// before fork; the child makes only async-signal-safe calls.
pid_t Spawn(const Identity& who, const std::vector<std::string>& args, const std::string& logPath,
            bool dieWithUs) {
    // execv wants mutable char pointers, so the arguments are copied. `copies` must not change
    // size afterwards, or the pointers in `argv` would dangle.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // Opened before the identity changes, so the log is created with the test's own rights and the
    // server writes through the inherited descriptor.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (log < 0 || in < 0 || dup2(in, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) {
        _exit(127);
    }
    // The order matters: after setuid the process has lost the right to change its groups, so
    // setgroups and setgid come first.
    if (who.drop && (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)) {
        _exit(126);
    }
    // After setuid: changing credentials clears the parent-death signal. SIGQUIT is
    // PostgreSQL's immediate shutdown, which also ends its backends.
    if (dieWithUs && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) {
        // A different parent pid means the test process died before prctl took effect. The signal
        // would then never come, so the child ends itself.
        _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for a child that should exit by itself (initdb); its exit code, or -1.
int WaitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

class PgEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Result<std::unique_ptr<PgCluster>> started = PgCluster::Start();
        // On failure `cluster` stays null, which SharedPgCluster turns into an abort with a
        // message instead of a null dereference.
        ASSERT_TRUE(started.has_value()) << started.error().message;
        cluster = std::move(started).value();
    }
    void TearDown() override { cluster.reset(); }

    std::unique_ptr<PgCluster> cluster;
};

// Registered during static initialisation, before main runs the tests, so linking this code into a
// test program is enough to get the cluster.
PgEnvironment* const kEnvironment =
    static_cast<PgEnvironment*>(::testing::AddGlobalTestEnvironment(new PgEnvironment));

}  // namespace

PgCluster& SharedPgCluster() {
    if (!kEnvironment->cluster) {
        std::fprintf(stderr, "SharedPgCluster: the cluster did not start (see the first failure)\n");
        std::abort();
    }
    return *kEnvironment->cluster;
}

Result<std::unique_ptr<PgCluster>> PgCluster::Start() {
    Result<std::string> bin = FindPgBin();
    if (!bin) {
        return bin.error();
    }
    auto cluster = std::unique_ptr<PgCluster>(new PgCluster());
    Identity who;
    if (geteuid() == 0) {
        passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            return Fail("PgCluster: running as root and there is no user 'nobody' to run PostgreSQL as");
        }
        who = {true, nobody->pw_uid, nobody->pw_gid};
        // initdb creates the data folder inside this directory while running as nobody, so that
        // user has to own it.
        if (chown(cluster->dir_.Path().c_str(), who.uid, who.gid) != 0) {
            return Fail(fmt::format("PgCluster: chown '{}' to nobody failed", cluster->dir_.Path()));
        }
    }

    std::string data = cluster->dir_.Path() + "/data";
    std::string initLog = cluster->dir_.Path() + "/initdb.log";
    // No parent-death signal here, as Start waits for initdb right away. Trust authentication is
    // what lets Conninfo do without a password.
    pid_t initdb = Spawn(who,
                         {*bin + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                          "--locale=C", "--no-sync", "--no-instructions"},
                         initLog, false);
    if (WaitExit(initdb) != 0) {
        return Fail(fmt::format("PgCluster: initdb failed:\n{}", ReadFileText(initLog)));
    }

    std::string log = cluster->dir_.Path() + "/postgres.log";
    // Another process may take the free port between our probe and postgres's bind: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        cluster->port_ = FreeLoopbackPort();
        // The Unix socket goes into the cluster's own directory through -k, so no system-wide
        // socket folder is needed. With the three durability settings off, commits do not wait for
        // the disk.
        cluster->postmaster_ =
            Spawn(who,
                  {*bin + "/postgres", "-D", data, "-p", std::to_string(cluster->port_), "-k",
                   cluster->dir_.Path(), "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                   "synchronous_commit=off", "-c", "full_page_writes=off"},
                  log, true);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string conninfo = cluster->Conninfo();
        while (std::chrono::steady_clock::now() < deadline) {
            if (PQping(conninfo.c_str()) == PQPING_OK) {
                return cluster;
            }
            int status = 0;
            // A server that exited early, for example because its port was taken, is reaped here.
            // Setting -1 keeps the destructor from signalling a pid that is no longer ours, and
            // the break leads to another attempt with a new port.
            if (waitpid(cluster->postmaster_, &status, WNOHANG) == cluster->postmaster_) {
                cluster->postmaster_ = -1;
                break;
            }
            // Waiting for another process to come up, not timing the code under test.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (cluster->postmaster_ > 0) {
            break;  // Running but never ready: trying again will not help.
        }
    }
    // The log is opened for appending, so this text holds the output of every attempt. A server
    // still running at this point is stopped by the destructor when `cluster` goes out of scope.
    return Fail(fmt::format("PgCluster: postgres did not become ready:\n{}", ReadFileText(log)));
}

PgCluster::~PgCluster() {
    if (postmaster_ > 0) {
        kill(postmaster_, SIGINT);  // Fast shutdown: ends sessions, no checkpoint wait for clients.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // waitpid returns 0 while the server still runs. After 15 seconds SIGKILL takes over, and
        // the blocking waitpid reaps the child before its directory is removed.
        while (waitpid(postmaster_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(postmaster_, SIGKILL);
                waitpid(postmaster_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

std::string PgCluster::Conninfo(const std::string& database) const {
    return fmt::format("host=127.0.0.1 port={} user=postgres dbname={} connect_timeout=10", port_, database);
}

Result<void> PgCluster::Exec(const std::string& sql, const std::string& database) const {
    PGconn* conn = PQconnectdb(Conninfo(database).c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied into a string because libpq owns the message and frees it with the connection.
        // PQfinish is needed even after a failed connect.
        error = PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            error = PQresultErrorMessage(result);
        }
        PQclear(result);
    }
    PQfinish(conn);
    if (!error.empty()) {
        return Fail(fmt::format("PgCluster: {}", error));
    }
    return {};
}

Result<std::string> PgCluster::CreateDatabase() {
    // The counter moves before the statement runs, so the first name is test_1 and a failed
    // attempt uses up its number.
    std::string name = fmt::format("test_{}", ++databases_);
    if (Result<void> made = Exec("CREATE DATABASE " + name); !made) {
        return made.error();
    }
    return name;
}

}  // namespace srv::test
