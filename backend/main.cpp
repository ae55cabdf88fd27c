// brightlake-server: reads its settings, opens the store, loads the rules, makes or loads its
// certificate, serves HTTPS until SIGTERM or SIGINT, then stops cleanly. Machine-readable lines
// go to stdout ("ca file: PATH", "listening on ADDRESS:PORT", "stopped"); the log goes to stderr.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>

#include "backend/ServerLog.h"
#include "backend/ServerSettings.h"
#include "backend/admin/Console.h"
#include "backend/admin/Password.h"
#include "backend/http/HttpsServer.h"
#include "backend/http/LocalCertificates.h"
#include "backend/http/OutboundHttps.h"
#include "backend/http/Router.h"
#include "backend/routes/AdReward.h"
#include "backend/routes/HttpPayoutGateway.h"
#include "backend/routes/HttpsIdentity.h"
#include "backend/routes/ManualPayout.h"
#include "backend/routes/MesidSweeper.h"
#include "backend/routes/Payouts.h"
#include "backend/routes/Routes.h"
#include "backend/routes/Services.h"
#include "backend/routes/TestClock.h"
#include "backend/routes/WeChatOAuth.h"
#include "backend/rules/Clock.h"
#include "backend/rules/Rules.h"
#include "backend/store/PgStore.h"
#include "backend/store/SqliteStore.h"
#include "backend/store/Store.h"

namespace srv {
namespace {

// Exit status for a wrong command line, bad settings or a failed start. The payouts command also
// returns 1, when its login is refused or the request after it fails, so a script can tell that
// apart from a command that never got that far.
constexpr int kExitCannotStart = 2;

void PrintLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);  // A test or supervisor reads these while we run.
}

// The loading at start-up, the console and the SIGHUP reload all take the path from here, so they
// work on the same file.
std::string RulesPath(const ServerSettings& settings) {
    return settings.rulesFile.empty() ? settings.dataDir + "/rules.json" : settings.rulesFile;
}

// A rules file named in the settings has to exist already: a missing one is left to LoadRulesFile,
// and no defaults are written in its place. Only the unnamed file in the data directory is created
// on demand.
eng::Result<Rules> LoadOrCreateRules(const ServerSettings& settings) {
    if (!settings.rulesFile.empty()) {
        return LoadRulesFile(settings.rulesFile);
    }
    std::string path = RulesPath(settings);
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        out << DefaultRulesJson();
        if (!out) {
            return eng::Fail(fmt::format("rules file '{}': cannot write the defaults", path));
        }
        LogInfo("rules", "wrote the default rules to '{}'", path);
    }
    // Freshly written defaults are read back through the same loader as an edited file, so both
    // pass the same checks.
    return LoadRulesFile(path);
}

// Picks the gateway by payoutProvider. Each branch turns its pointer into the PayoutGateway base
// type before it becomes a Result, so callers handle one type whatever was picked. Only the https
// gateway can fail to open, and its error goes back to Run, which then refuses to start.
eng::Result<std::unique_ptr<PayoutGateway>> MakePayoutGateway(const ServerSettings& settings,
                                                              const OutboundDef& outbound) {
    if (settings.payoutProvider == "manual") {
        LogInfo("server", "withdrawals wait for an operator to pay them (payoutProvider manual)");
        return std::unique_ptr<PayoutGateway>(std::make_unique<ManualPayoutGateway>());
    }
    if (settings.payoutProvider == "https") {
        eng::Result<std::unique_ptr<HttpPayoutGateway>> opened = HttpPayoutGateway::Open(
            {.url = settings.payoutUrl, .secretFile = settings.payoutSecretFile, .outbound = outbound});
        if (!opened) {
            return opened.error();
        }
        // Logs the host alone, not the whole payoutUrl.
        LogInfo("server", "payouts go to {} (payoutProvider https)", HostOf(settings.payoutUrl));
        return std::unique_ptr<PayoutGateway>(std::move(*opened));
    }
    // Reached by any value other than manual and https, not just by local.
    LogWarn("server", "payouts go to the local stand-in (payoutProvider local)");
    return std::unique_ptr<PayoutGateway>(std::make_unique<LocalPayoutGateway>());
}

// The number of connections follows the threads that may use the store at once. With 8 threads and
// 4 wait threads, PostgreSQL gets 4 connections and SQLite 8 + 4 = 12.
eng::Result<std::unique_ptr<Store>> OpenStore(const ServerSettings& settings) {
    // PostgreSQL is only ever used from the wait threads; SQLite reads from the workers too.
    int waiting = static_cast<int>(settings.waitThreads);
    if (settings.store == "postgres") {
        return OpenPgStore({.conninfo = settings.pg, .connections = waiting});
    }
    return OpenSqliteStore({.path = settings.sqliteFile,
                            .connections = static_cast<int>(settings.threads) + waiting,
                            .exclusive = true});
}

// The console's origin as a browser would send it, for a settings' address and port.
std::string ConsoleOrigin(const ServerSettings& settings) {
    // A wildcard address is one to listen on, not one to connect to, so the client goes to
    // loopback instead.
    std::string host = settings.adminAddress == "0.0.0.0" || settings.adminAddress == "::"
                           ? "127.0.0.1"
                           : settings.adminAddress;
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    return fmt::format("https://{}:{}", host, settings.adminPort);
}

// brightlake-server payouts list | mark-paid ID | mark-failed ID [--OPTION VALUE]...: logs in to the
// console of the running server these settings describe, as adminOperator with the password on
// stdin, like an operator in a browser (the server holds its SQLite file alone). Prints the
// console's JSON answer; 0 when it was a success.
int Payouts(const std::vector<std::string>& args) {
    auto usage = [] {
        std::fputs(
            "usage: brightlake-server payouts list | mark-paid ID | mark-failed ID [--OPTION VALUE]...\n"
            "       (logs in as --admin-operator NAME; the password is read from stdin)\n",
            stderr);
        return kExitCannotStart;
    };
    if (args.size() < 2) {
        return usage();
    }
    std::string action = args[1];
    size_t first = 2;
    std::string id;
    // Both mark actions need an ID of digits only. It goes into the form body below without
    // encoding, so this check is also what keeps characters such as & out of that body. An ID like
    // 12a gets the usage text.
    if (action == "mark-paid" || action == "mark-failed") {
        if (args.size() < 3 || args[2].empty() ||
            args[2].find_first_not_of("0123456789") != std::string::npos) {
            return usage();
        }
        id = args[2];
        first = 3;
    } else if (action != "list") {
        return usage();
    }
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "brightlake-server payouts: %s\n", message.c_str());
        return kExitCannotStart;
    };
    // Options start after the action, or after the ID when there is one: in payouts mark-paid 17
    // --admin-operator ann, first is 3 and parsing begins at --admin-operator. They go through the
    // server's own parser and settings, environment included, so they must be the ones the running
    // server was given, or the address, port or CA file won't match.
    eng::Result<CommandLine> commandLine = ParseCommandLine(
        std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(first), args.end()));
    if (!commandLine) {
        return fail(commandLine.error().message);
    }
    eng::Result<ServerSettings> settings =
        ResolveSettings(*commandLine, [](const char* name) { return std::getenv(name); });
    if (!settings) {
        return fail(settings.error().message);
    }
    // Port 0 names no port to connect to, so the console's port has to be given as a fixed number
    // here.
    if (settings->adminPort == 0 || settings->adminOperator.empty()) {
        return fail("needs the console's adminPort and the adminOperator to log in as");
    }
    // Only the first line counts. With nothing on stdin the password stays empty and is sent like
    // that, leaving the refusal to the console.
    std::string password;
    std::getline(std::cin, password);
    // getline drops the newline but keeps the carriage return of a CRLF line, which would
    // otherwise become part of the password.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    std::string origin = ConsoleOrigin(*settings);
    // The server's own CA unless it has a certificate of its own.
    OutboundDef outbound{.caFile = settings->tlsCertFile.empty() ? settings->dataDir + "/tls/ca.pem" : "",
                         .timeoutSec = 10};
    // Logs in with the form fields name and password. Both are encoded, because an & or = in a
    // password would otherwise split the form. The Accept header asks for JSON, which the parsing
    // below relies on.
    OutboundRequest login{
        .method = "POST",
        .url = origin + "/login",
        .headers = {{"Origin", origin},
                    {"Accept", "application/json"},
                    {"Content-Type", "application/x-www-form-urlencoded"}},
        .body = "name=" + QueryEncode(settings->adminOperator) + "&password=" + QueryEncode(password)};
    eng::Result<OutboundReply> loggedIn = SendOutbound(outbound, login);
    if (!loggedIn) {
        return fail(loggedIn.error().message);
    }
    // With exceptions turned off, a body that isn't JSON gives a discarded value. is_object() is
    // false for that, so such a body takes the same path as a refused login.
    nlohmann::json session = nlohmann::json::parse(loggedIn->body, nullptr, false);
    // A refused login prints the console's own answer on stdout and returns 1. Failures before
    // this point write to stderr and return kExitCannotStart.
    if (loggedIn->status != 200 || !session.is_object() || !session.contains("session")) {
        PrintLine(loggedIn->body);
        return 1;
    }
    // The login answer carries the session both as this cookie's value and, for changes, a csrf
    // value beside it. Reading the list needs the cookie alone; marking a payout sends the cookie,
    // the csrf value and the Origin header together.
    std::string cookie = "__Host-bl_console=" + session["session"].get<std::string>();
    OutboundRequest request;
    if (action == "list") {
        request = {.method = "GET", .url = origin + "/payouts.json", .headers = {{"Cookie", cookie}}};
    } else {
        request = {.method = "POST",
                   .url = origin + "/payouts/mark",
                   .headers = {{"Cookie", cookie},
                               {"Origin", origin},
                               {"Accept", "application/json"},
                               {"Content-Type", "application/x-www-form-urlencoded"}},
                   .body = fmt::format("csrf={}&id={}&result={}", session["csrf"].get<std::string>(), id,
                                       action == "mark-paid" ? "paid" : "failed")};
    }
    eng::Result<OutboundReply> reply = SendOutbound(outbound, request);
    // An error here doesn't tell whether a mark took effect, since a reply can be lost after the
    // server has acted. Listing the payouts again shows their state.
    if (!reply) {
        std::fprintf(stderr, "brightlake-server payouts: %s\n", reply.error().message.c_str());
        return 1;
    }
    PrintLine(reply->body);
    return reply->status == 200 ? 0 : 1;
}

// brightlake-server --hash-admin-password: the hash of the password on stdin's first line, for
// the adminOperators setting. The password never goes on the command line (where ps shows it).
int HashAdminPassword() {
    std::string password;
    std::getline(std::cin, password);
    // Dropped before the length check, so nine characters and a carriage return don't pass as ten.
    // Payouts strips the same character, so a password piped in with CRLF is the same text at
    // hashing and at login.
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    if (password.size() < 10) {
        std::fputs("brightlake-server: an operator's password has 10 characters or more\n", stderr);
        return kExitCannotStart;
    }
    eng::Result<std::string> hash = HashPassword(password);
    if (!hash) {
        std::fprintf(stderr, "brightlake-server: %s\n", hash.error().message.c_str());
        return kExitCannotStart;
    }
    PrintLine(*hash);
    return 0;
}

// Runs the whole life of the server: settings, data directory, rules, certificate, store,
// services, routes, listeners, then a wait for signals. The two command-line tools branch off
// first, before the signal mask changes, so Ctrl-C still ends them in the usual way. Objects that
// others refer to are declared before them, because locals are destroyed in reverse order. Keep
// that order when adding one.
int Run(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "payouts") {
        return Payouts(args);
    }
    if (!args.empty() && args[0] == "--hash-admin-password") {
        return HashAdminPassword();
    }
    // Blocked before any thread exists, so every thread inherits the mask and the signals wait
    // for sigwait below instead of killing a worker mid-reply.
    sigset_t stopSignals;
    // The set has to be emptied before signals are added to it. The same set is handed to sigwait
    // at the end, so a signal added here is both blocked and waited for; any signal in it other
    // than SIGHUP stops the server.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);  // Not a stop: reloads the rules file.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that vanishes mid-write must cost an error code, not the process.
    signal(SIGPIPE, SIG_IGN);

    eng::Result<CommandLine> commandLine = ParseCommandLine(args);
    if (!commandLine) {
        std::fprintf(stderr, "brightlake-server: %s\n", commandLine.error().message.c_str());
        return kExitCannotStart;
    }
    // Answered before the settings are resolved, so help works even when the environment or
    // another option is wrong.
    if (commandLine->help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    eng::Result<ServerSettings> resolved =
        ResolveSettings(*commandLine, [](const char* name) { return std::getenv(name); });
    if (!resolved) {
        std::fprintf(stderr, "brightlake-server: %s\n", resolved.error().message.c_str());
        return kExitCannotStart;
    }
    const ServerSettings& settings = *resolved;
    // For failures from here on: they go to the log, while the earlier ones go straight to stderr
    // because no settings exist yet.
    auto cannotStart = [](const std::string& message) {
        LogError("server", "cannot start: {}", message);
        return kExitCannotStart;
    };

    // The error_code overload reports a failure as a value instead of throwing. A directory that
    // already exists is not an error, so a restart passes through here unchanged.
    std::error_code ec;
    std::filesystem::create_directories(settings.dataDir, ec);
    if (ec) {
        return cannotStart(fmt::format("data directory '{}': {}", settings.dataDir, ec.message()));
    }
    ::chmod(settings.dataDir.c_str(), 0700);  // It holds the database and the CA's key.
    // Comes after the data directory is made, since the log file may lie inside it.
    if (!settings.logFile.empty()) {
        eng::Log::OpenFile(settings.logFile);
    }

    // Loaded before the store is opened or a port is taken, so a bad rules file stops the start
    // before either is touched.
    eng::Result<Rules> rules = LoadOrCreateRules(settings);
    if (!rules) {
        return cannotStart(rules.error().message);
    }

    // Only filled in here. The server starts from it further down, once the routes are in place,
    // and the console's listener borrows its certificate and key.
    HttpsServerDef serverDef;
    serverDef.address = settings.address;
    serverDef.port = static_cast<int>(settings.port);
    serverDef.threads = static_cast<int>(settings.threads);
    serverDef.waitThreads = static_cast<int>(settings.waitThreads);
    serverDef.maxTargetBytes = static_cast<size_t>(settings.maxTargetBytes);
    serverDef.maxBodyBytes = static_cast<size_t>(settings.maxBodyBytes);
    serverDef.readTimeoutSec = settings.readTimeoutSec;
    serverDef.maxConnections = static_cast<int>(settings.maxConnections);
    serverDef.maxHandshakingPerAddress = static_cast<int>(settings.maxHandshakingPerAddress);
    serverDef.maxConnectionsPerAddress = static_cast<int>(settings.maxConnectionsPerAddress);
    serverDef.handshakeTimeoutSec = settings.handshakeTimeoutSec;
    // Splits the comma-separated list and trims spaces. For "a, b" the first round finds the comma
    // at 1, takes "a" and sets start to 2. The second finds no comma, so min turns npos into the
    // size, 4; it takes " b", trims it to "b" and sets start to 5, which ends the loop. Without
    // the min, comma + 1 would wrap to 0 and the loop would never end. Entries that are empty or
    // only spaces are dropped.
    for (size_t start = 0; start < settings.trustedProxies.size();) {
        size_t comma = std::min(settings.trustedProxies.find(',', start), settings.trustedProxies.size());
        std::string proxy = settings.trustedProxies.substr(start, comma - start);
        proxy.erase(0, proxy.find_first_not_of(' '));
        proxy.erase(proxy.find_last_not_of(' ') + 1);
        if (!proxy.empty()) {
            serverDef.trustedProxies.push_back(proxy);
        }
        start = comma + 1;
    }
    // Payouts makes the same choice from the same setting: without tlsCertFile it looks for the CA
    // under tls in the data directory. Change the two together, or the command can't verify the
    // server it talks to.
    if (!settings.tlsCertFile.empty()) {
        serverDef.certFile = settings.tlsCertFile;
        serverDef.keyFile = settings.tlsKeyFile;
    } else {
        eng::Result<LocalCertificates> certificates = EnsureLocalCertificates(settings.dataDir + "/tls");
        if (!certificates) {
            return cannotStart(certificates.error().message);
        }
        serverDef.certFile = certificates->certFile;
        serverDef.keyFile = certificates->keyFile;
        // Printed as an absolute path because the reader may have another working directory than
        // the server.
        PrintLine("ca file: " + std::filesystem::absolute(certificates->caFile).string());
        LogWarn("server",
                "serving with the local CA (for local use only; its key is '{}'): give tlsCertFile and "
                "tlsKeyFile in production",
                certificates->caKeyFile);
    }

    // The sender, the routes, the console and the sweeper are all built on this store. It is
    // declared ahead of them and so destroyed after them.
    eng::Result<std::unique_ptr<Store>> store = OpenStore(settings);
    if (!store) {
        return cannotStart(store.error().message);
    }
    // For the log only: a version that can't be read shows as -1 and the start goes on.
    eng::Result<int> schema = (*store)->SchemaVersion();
    LogInfo("store", "{} store at schema version {}", (*store)->Kind(), schema ? *schema : -1);

    std::unique_ptr<Clock> clock;
    // A second, non-owning pointer to the object in clock, typed so that the test route can move
    // it. It stays null with the system clock, and a null here is what keeps /test/clock from
    // being added later.
    FixedClock* testClock = nullptr;
    if (settings.testClockMs != 0) {
        clock = std::make_unique<FixedClock>(settings.testClockMs);
        testClock = static_cast<FixedClock*>(clock.get());
        LogWarn("rules", "the clock stands at {} ms (testClockMs); POST /test/clock on loopback moves it",
                settings.testClockMs);
    } else {
        clock = std::make_unique<SystemClock>();
    }
    std::unique_ptr<RandomSource> random;
    // A seed of 0 means real randomness. Any other value makes the draws repeatable from run to
    // run.
    if (settings.testRandomSeed != 0) {
        random = std::make_unique<SeededRandom>(static_cast<uint64_t>(settings.testRandomSeed));
        LogWarn("rules", "draws are seeded with {} (testRandomSeed)", settings.testRandomSeed);
    } else {
        random = std::make_unique<SecureRandom>();
    }

    // One set of outbound settings, CA file and timeout, shared by the WeChat, identity and payout
    // clients.
    OutboundDef outbound{.caFile = settings.outboundCaFile, .timeoutSec = settings.outboundTimeoutSec};
    std::unique_ptr<WeChatExchange> wechat;
    // Only the exact value oauth opens the real exchange; anything else gets the local one and a
    // warning. The identity service below is chosen the same way, by https.
    if (settings.wechatExchange == "oauth") {
        eng::Result<std::unique_ptr<WeChatOAuthExchange>> opened =
            WeChatOAuthExchange::Open({.baseUrl = settings.wechatBaseUrl,
                                       .appId = settings.wechatAppId,
                                       .secretFile = settings.wechatSecretFile,
                                       .outbound = outbound});
        if (!opened) {
            return cannotStart(opened.error().message);
        }
        wechat = std::move(*opened);
    } else {
        wechat = std::make_unique<LocalWeChatExchange>();
        LogWarn("server", "WeChat logins go to the local stand-in (wechatExchange local)");
    }
    std::unique_ptr<IdentityService> identity;
    if (settings.identityService == "https") {
        eng::Result<std::unique_ptr<HttpsIdentityService>> opened =
            HttpsIdentityService::Open({.url = settings.identityUrl,
                                        .appId = settings.identityAppId,
                                        .secretFile = settings.identitySecretFile,
                                        .outbound = outbound});
        if (!opened) {
            return cannotStart(opened.error().message);
        }
        identity = std::move(*opened);
    } else {
        identity = std::make_unique<LocalIdentityService>();
        LogWarn("server", "identity checks go to the local stand-in (identityService local)");
    }
    eng::Result<std::unique_ptr<PayoutGateway>> payout = MakePayoutGateway(settings, outbound);
    if (!payout) {
        return cannotStart(payout.error().message);
    }
    // Leases and retries run on real time whatever the rules' clock says.
    SystemClock payoutClock;
    // The owner is a random number as 16 hex digits, padded with zeros (255 would be
    // 00000000000000ff). It comes from SecureRandom even when testRandomSeed is set, so two
    // servers with the same seed don't end up with the same owner. Settings are in seconds and the
    // sender takes milliseconds: a lease of 30 becomes 30000.
    PayoutSender sender(**store, **payout, payoutClock,
                        {.owner = fmt::format("{:016x}", SecureRandom().Next()),
                         .leaseMs = static_cast<int64_t>(settings.payoutLeaseSec * 1000),
                         .firstRetryMs = static_cast<int64_t>(settings.payoutRetrySec * 1000)});
    // The worker gets the shorter of the two times: with a retry of 60 seconds and a lease of 30,
    // that is 30000 ms.
    PayoutWorker payouts(sender, std::chrono::milliseconds(static_cast<int64_t>(
                                     std::min(settings.payoutRetrySec, settings.payoutLeaseSec) * 1000)));
    eng::Result<IdentityHasher> identityHasher =
        IdentityHasher::OpenKeyFile(settings.dataDir + "/identity.key");
    if (!identityHasher) {
        return cannotStart(identityHasher.error().message);
    }

    Router router;
    // This and the rank cache are state the routes share between requests, kept in memory only, so
    // both start empty with each run.
    RegistrationLimits registrations;
    RankCache rankCache(static_cast<int64_t>(settings.rankListMaxAgeSec * 1000));
    RouteContext context{**store, *rules,    *clock,          *random,       *wechat,
                         payouts, *identity, *identityHasher, registrations, rankCache};
    // Holds the rules in force. The routes, the console and the sweeper are all handed this one
    // object, and a SIGHUP replaces its contents, so new rules take effect without a restart.
    LiveRules liveRules(*rules);
    AddRoutes(router, context, &liveRules);
    if (testClock != nullptr) {
        AddTestClockRoute(router, *testClock);
    }
    // With a secret the callback route is added even if the rules don't verify by callback yet, so
    // a later reload may turn that on. Rules that demand callbacks without a secret stop the
    // start: the route would not exist, no reward could arrive, and video requests would wait in
    // vain.
    if (!settings.adRewardSecretFile.empty()) {
        eng::Result<std::string> secret = ReadSecretFile(settings.adRewardSecretFile, "adRewardSecretFile");
        if (!secret) {
            return cannotStart(secret.error().message);
        }
        AddAdRewardRoute(router, **store, *clock, std::move(*secret));
    } else if (rules->videos.rewardVerification == "callback") {
        return cannotStart(
            "the rules verify rewards by callback (videos.rewardVerification), but "
            "adRewardSecretFile is not set");
    }
    // The token is read once, here. A changed token file needs a restart, as SIGHUP reloads only
    // the rules.
    if (!settings.metricsTokenFile.empty()) {
        eng::Result<std::string> token = ReadSecretFile(settings.metricsTokenFile, "metricsTokenFile");
        if (!token) {
            return cannotStart(token.error().message);
        }
        router.SetPageToken(std::move(*token));
    } else {
        LogInfo("server", "/metrics answers 401 to everyone: metricsTokenFile is not set");
    }

    // The operator's console, on a listener of its own.
    std::unique_ptr<Console> console;
    // A router of its own keeps the console's pages off the public listener. It and the console
    // are declared before consoleServer, so they outlive the server that calls into them.
    Router consoleRouter;
    std::unique_ptr<HttpsServer> consoleServer;
    if (!settings.adminOperators.empty()) {
        eng::Result<std::vector<ConsoleOperator>> operators = ParseOperators(settings.adminOperators);
        if (!operators) {
            return cannotStart(operators.error().message);
        }
        // Gets the rules path that SIGHUP also reads and the metrics of the main router, so it
        // shows the public server's figures and not its own.
        console =
            std::make_unique<Console>(ConsoleDef{.operators = std::move(*operators),
                                                 .rulesFile = RulesPath(settings),
                                                 .adRewardSecretSet = !settings.adRewardSecretFile.empty(),
                                                 .manualPayouts = settings.payoutProvider == "manual",
                                                 .release = settings.release,
                                                 .sessionSec = settings.adminSessionSec},
                                      **store, liveRules, *clock, router.GetMetrics());
        console->AddTo(consoleRouter);
        // Limits not set here, such as the timeouts, keep the defaults of HttpsServerDef. The body
        // limit is 1 << 20 = 1048576 bytes, independent of the public listener's maxBodyBytes.
        HttpsServerDef consoleDef;
        consoleDef.address = settings.adminAddress;
        consoleDef.port = static_cast<int>(settings.adminPort);
        consoleDef.threads = 1;
        consoleDef.waitThreads = 2;
        consoleDef.certFile = serverDef.certFile;
        consoleDef.keyFile = serverDef.keyFile;
        consoleDef.maxBodyBytes = 1 << 20;  // A rules file.
        consoleDef.maxConnections = 64;
        eng::Result<std::unique_ptr<HttpsServer>> started = HttpsServer::Start(consoleDef, consoleRouter);
        if (!started) {
            return cannotStart("console: " + started.error().message);
        }
        consoleServer = std::move(*started);
        if (settings.adminAddress != "127.0.0.1" && settings.adminAddress != "::1") {
            LogWarn("server", "the operator console listens on {} (adminAddress), not only on loopback",
                    settings.adminAddress);
        }
        // The port comes from the started server and not from the setting, which may be 0.
        PrintLine(fmt::format("console at {}:{}", settings.adminAddress, consoleServer->Port()));
    } else {
        LogInfo("server", "no operator console: adminOperators is not set");
    }

    // Started after the routes, the payout worker and the console are ready, since requests can
    // arrive as soon as this returns. If it fails, returning destroys the console's listener with
    // the other locals.
    eng::Result<std::unique_ptr<HttpsServer>> server = HttpsServer::Start(serverDef, router);
    if (!server) {
        return cannotStart(server.error().message);
    }
    LogInfo("server", "serving on {}:{} with {} threads and {} wait threads ({} store, {})", settings.address,
            (*server)->Port(), settings.threads, settings.waitThreads, (*store)->Kind(),
            settings.release ? "release" : "test configuration");
    MesidSweeper sweeper(**store, liveRules, *clock);
    // Printed only once the port is open, so whoever waits for this line can connect at once.
    PrintLine(fmt::format("listening on {}:{}", settings.address, (*server)->Port()));
    BufferedLog requestLines;  // From here on a line per request: batch their writes.

    int received = 0;
    // The main thread does nothing but wait for signals from here on. sigwait takes one pending
    // signal per call, and an error from it just means waiting again. SIGHUP goes round the loop;
    // the other two leave it.
    for (;;) {
        if (sigwait(&stopSignals, &received) != 0) {
            continue;
        }
        if (received != SIGHUP) {
            break;
        }
        // Another process (or a deployment) changed the rules file: the same check as at start-up,
        // and a rejected file leaves the rules in force.
        eng::Result<Rules> reloaded = LoadRulesFile(RulesPath(settings));
        // The settings are fixed for the run, so rules that newly ask for callbacks can't be met
        // without a secret file. Turning the result into an error sends this case down the same
        // path as a file that doesn't load.
        if (reloaded && reloaded->videos.rewardVerification == "callback" &&
            settings.adRewardSecretFile.empty()) {
            reloaded =
                eng::Fail("rewards verified by callback (videos.rewardVerification) need adRewardSecretFile");
        }
        if (reloaded) {
            liveRules.Replace(std::move(*reloaded));
            LogInfo("rules", "reloaded '{}' on SIGHUP", RulesPath(settings));
        } else {
            LogError("rules", "SIGHUP: the rules in force stay: {}", reloaded.error().message);
        }
    }
    // SIGHUP never leaves the loop, so what isn't SIGTERM here is SIGINT.
    LogInfo("server", "stopping on {}", received == SIGTERM ? "SIGTERM" : "SIGINT");
    // Null when no operators are set. Both listeners are stopped while the routers, the store and
    // the payout objects still exist, as requests in progress may be using them.
    if (consoleServer) {
        consoleServer->Stop();
    }
    (*server)->Stop();
    // Destroys the public server before "stopped" is printed, so the line doesn't come out while
    // that object is still being taken down.
    server->reset();
    PrintLine("stopped");
    return 0;
}

}  // namespace
}  // namespace srv

int main(int argc, char** argv) {
    // Leaves out the program's name, so args[0] is the first real argument, which Run compares
    // with its commands.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return srv::Run(args);
    } catch (const std::exception& e) {
        // Start-up code may throw (a filesystem error, bad_alloc); say so instead of terminating.
        std::fprintf(stderr, "brightlake-server: %s\n", e.what());
        return srv::kExitCannotStart;
    }
}
