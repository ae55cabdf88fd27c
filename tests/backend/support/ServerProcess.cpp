// ServerProcess: fork and exec without a shell. The child asks the kernel to kill it when the
// test process dies (PR_SET_PDEATHSIG), so even a crashed test leaves no server running.
#include "tests/backend/support/ServerProcess.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

// Runs the server binary with its stdout on a pipe and its stderr in a temporary file, either as a
// long-lived ServerProcess or as one run to its end. Both ways go through Spawn, then read the
// pipe with ReadSome against a deadline. The end of the pipe serves as the sign that the child is
// gone, and only then, or after a SIGKILL, is waitpid called, so that it does not block for long.
// A pid is kept until it is reaped and then dropped.
extern char** environ;

namespace srv::test {

using eng::test::ReadFileText;

namespace {

using Clock = std::chrono::steady_clock;

std::string ServerBinary() {
    return std::string(BRIGHTLAKE_BINARY_DIR) + "/brightlake-server";
}

// mkstemp replaces the X characters in place, so pattern holds the real name afterwards. The file
// is left in place to reserve the name, and the child reopens it by path.
std::string NewStderrPath() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brightlake-server-log-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

struct Child {
    pid_t pid = -1;
    int stdoutFd = -1;
};

// Everything the child needs is built before fork: after it, only async-signal-safe calls.
Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& stderrPath, const std::string& stdinPath = "/dev/null") {
    std::string binary = ServerBinary();
    std::vector<std::string> argStrings;
    argStrings.push_back(binary);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argStrings, which must not grow from here on, or the pointers would dangle.
    for (std::string& arg : argStrings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        bool overridden = false;
        for (const std::string& extra : extraEnv) {
            // The name keeps its equals sign, so an extra "PORT=1" replaces an inherited "PORT=9"
            // but leaves "PORTAL=x" alone. Extra entries are expected in NAME=value form.
            std::string_view name = std::string_view(extra).substr(0, extra.find('=') + 1);
            overridden = overridden || text.starts_with(name);
        }
        if (!overridden) {
            envStrings.emplace_back(text);
        }
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps other children started by the test from holding this write end after
    // their exec, which would delay the end of the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    // Taken before the fork, so the child can tell whether it already has another parent.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Linux ties this signal to the thread that forked, so the server should be started from a
        // thread that outlives it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);  // The test died before prctl took effect.
        }
        int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open(stdinPath.c_str(), O_RDONLY);
        // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execve while the pipe's
        // own descriptors close.
        if (err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(fds[1], 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, the pipe would never report its end.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

// Appends what the pipe holds to out, waiting up to waitMs for the first byte. False at EOF.
bool ReadSome(int fd, std::string& out, int waitMs) {
    pollfd pfd{fd, POLLIN, 0};
    int ready = poll(&pfd, 1, waitMs);
    // A time-out counts as still open, so callers must check their own deadline or the size of
    // out.
    if (ready <= 0) {
        return true;
    }
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    out.append(buffer, static_cast<size_t>(n));
    return true;
}

// Clamped at zero because poll takes a negative time-out as no limit. Parts of a millisecond are
// dropped, so 0.9 ms left already counts as none.
int MillisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Follows the shell's convention: a child killed by SIGKILL, signal 9, gives 137.
int ExitCode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

// Reads the pipe to its end (the child's exit closes it) or the deadline; true at EOF.
bool ReadToEnd(int fd, std::string& out, Clock::time_point deadline) {
    while (MillisLeft(deadline) > 0) {
        if (!ReadSome(fd, out, MillisLeft(deadline))) {
            return true;
        }
    }
    return false;
}

}  // namespace

eng::Result<std::unique_ptr<ServerProcess>> ServerProcess::Start(const ServerOptions& options) {
    auto server = std::unique_ptr<ServerProcess>(new ServerProcess());
    server->stderrFile_ = NewStderrPath();
    std::vector<std::string> args = {"--data-dir", options.dataDir, "--port", "0"};
    args.insert(args.end(), options.args.begin(), options.args.end());
    Child child = Spawn(args, options.env, server->stderrFile_);
    if (child.pid < 0) {
        return eng::Fail(
            fmt::format("ServerProcess: cannot start {}: {}", ServerBinary(), std::strerror(errno)));
    }
    server->pid_ = child.pid;
    server->stdoutFd_ = child.stdoutFd;

    // Generous: a sanitizer build on a busy 2-core machine starts slowly.
    auto deadline = Clock::now() + std::chrono::seconds(60);
    constexpr std::string_view kListening = "listening on 127.0.0.1:";
    constexpr std::string_view kCaFile = "ca file: ";
    while (true) {
        size_t at = server->stdout_.find(kListening);
        // The line must be complete before the number is read: the pipe may deliver "...:80" first
        // and "80" with the newline later, and port 8080 would be taken for 80.
        if (at != std::string::npos && server->stdout_.find('\n', at) != std::string::npos) {
            server->port_ = std::atoi(server->stdout_.c_str() + at + kListening.size());
            break;
        }
        if (MillisLeft(deadline) == 0 ||
            !ReadSome(server->stdoutFd_, server->stdout_, MillisLeft(deadline))) {
            // A child that has already exited stays unreaped, so the signal changes nothing and
            // its own exit code comes back. The call also collects the rest of its stdout for the
            // message.
            int code = server->SignalAndWait(SIGKILL, 5.0);
            return eng::Fail(
                fmt::format("ServerProcess: the server did not start (exit {}); stdout:\n{}\nlog:\n{}", code,
                            server->stdout_, server->Stderr()));
        }
    }
    constexpr std::string_view kConsole = "console at 127.0.0.1:";
    if (size_t at = server->stdout_.find(kConsole); at != std::string::npos) {
        server->consolePort_ = std::atoi(server->stdout_.c_str() + at + kConsole.size());
    }
    if (size_t at = server->stdout_.find(kCaFile); at != std::string::npos) {
        size_t end = server->stdout_.find('\n', at);
        // For "ca file: /tmp/ca.pem" at offset 0 the newline is at 20 and the label takes 9, which
        // leaves the 11 characters of the path.
        server->caFile_ = server->stdout_.substr(at + kCaFile.size(), end - at - kCaFile.size());
    }
    return server;
}

ServerProcess::~ServerProcess() {
    // pid_ is positive only while the child is not reaped, so this also clears one that exited by
    // itself.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
    }
    std::error_code ignored;
    std::filesystem::remove(stderrFile_, ignored);
}

std::string ServerProcess::Url(const std::string& pathAndQuery) const {
    return fmt::format("https://127.0.0.1:{}{}", port_, pathAndQuery);
}

int ServerProcess::SignalAndWait(int signal, double timeoutSec) {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, signal);
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeoutSec * 1000));
    // The pipe reaches its end when the process is gone, so waiting on it needs no polling.
    if (!ReadToEnd(stdoutFd_, stdout_, deadline)) {
        return -1;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the number may go to another process, so it must not be signalled again.
    pid_ = -1;
    return ExitCode(status);
}

std::string ServerProcess::Stdout() {
    if (stdoutFd_ >= 0) {
        while (true) {
            size_t before = stdout_.size();
            // ReadSome returns true both for data and for none, so an unchanged size is what ends
            // the loop. 10,000 waiting bytes take three reads and one empty try.
            if (!ReadSome(stdoutFd_, stdout_, 0) || stdout_.size() == before) {
                break;
            }
        }
    }
    return stdout_;
}

std::string ServerProcess::Stderr() const {
    return ReadFileText(stderrFile_);
}

FinishedRun RunServerToExit(const std::vector<std::string>& args, const std::vector<std::string>& env,
                            double timeoutSec, const std::string& stdinText) {
    FinishedRun run;
    std::string stderrPath = NewStderrPath();
    std::string stdinPath = stdinText.empty() ? "/dev/null" : stderrPath + ".in";
    if (!stdinText.empty()) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the child opens it. A file needs no feeding while stdout is being read.
        std::ofstream(stdinPath, std::ios::binary) << stdinText;
    }
    Child child = Spawn(args, env, stderrPath, stdinPath);

    if (child.pid < 0) {
        run.err = std::strerror(errno);
        return run;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeoutSec * 1000));
    if (!ReadToEnd(child.stdoutFd, run.out, deadline)) {
        // The wait below then returns soon, and the run reports 137 with whatever output was read.
        kill(child.pid, SIGKILL);
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.stdoutFd);
    run.exitCode = ExitCode(status);
    run.err = ReadFileText(stderrPath);
    std::error_code ignored;
    std::filesystem::remove(stderrPath, ignored);
    if (!stdinText.empty()) {
        std::filesystem::remove(stdinPath);
    }
    return run;
}

}  // namespace srv::test
