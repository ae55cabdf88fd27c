// ServerProcess: the real brightlake-server binary as a child process, for tests that drive it
// over HTTPS. Start waits for its "listening on" line; the destructor kills it (SIGKILL) if it
// still runs, so a failing test never leaves a server behind. Its log goes to a file that
// Stderr() reads, for failure messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/core/Result.h"

namespace srv::test {

struct ServerOptions {
    std::string dataDir = {};            // --data-dir; required.
    std::vector<std::string> args = {};  // More options: {"--read-timeout-sec", "0.5"}.
    std::vector<std::string> env = {};   // More environment: {"BRIGHTLAKE_SERVER_THREADS=2"}.
};

class ServerProcess {
public:
    // Starts on a free loopback port (--port 0) and waits up to 60 s for it to listen; fails with
    // its log when it exits or stays silent.
    [[nodiscard]] static eng::Result<std::unique_ptr<ServerProcess>> Start(const ServerOptions& options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return port_; }
    int ConsolePort() const { return consolePort_; }       // From its "console at" line; 0 without a console.
    const std::string& CaFile() const { return caFile_; }  // From its "ca file:" line.
    std::string Url(const std::string& pathAndQuery) const;  // "https://127.0.0.1:PORT" + pathAndQuery.

    // Sends the signal and waits up to timeoutSec for the exit: the exit code, 128 + signal if
    // killed by one, or -1 on time-out.
    int SignalAndWait(int signal, double timeoutSec = 30.0);
    std::string Stdout();        // Everything it printed on stdout so far.
    std::string Stderr() const;  // Its log so far.

private:
    ServerProcess() = default;

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string stdout_;
    std::string stderrFile_;
    std::string caFile_;
    int port_ = 0;
    int consolePort_ = 0;
};

struct FinishedRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the binary with these arguments to its end (start-up failures, --help); kills it after
// timeoutSec if it starts serving instead. stdinText is what it reads on stdin (else nothing).
FinishedRun RunServerToExit(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                            double timeoutSec = 30.0, const std::string& stdinText = "");

}  // namespace srv::test
