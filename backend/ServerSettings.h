// ServerSettings: everything an operator sets, from (in rising precedence) the defaults, a JSON
// settings file, BRIGHTLAKE_SERVER_* environment variables and the command line. Every setting
// has all three spellings: "dataDir" in the file, BRIGHTLAKE_SERVER_DATA_DIR, --data-dir.
// Start-up only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace srv {

struct ServerSettings {
    std::string address = "127.0.0.1";  // Listen address; loopback unless exposed on purpose.
    int64_t port = 8443;                // 0 picks a free port (printed at start).
    int64_t threads = 4;                // Worker threads.
    // Threads for requests that wait (commits, PostgreSQL). More is not faster: on loopback with
    // four workers, 12 served PostgreSQL logins best and SQLite grants as well as 16.
    int64_t waitThreads = 12;
    std::string dataDir;            // Database, certificates, rules; default per XDG.
    std::string store = "sqlite";   // "sqlite" or "postgres".
    std::string sqliteFile;         // Default <dataDir>/brightlake.db.
    std::string pg;                 // libpq conninfo for store "postgres".
    std::string rulesFile;          // Default <dataDir>/rules.json, written with defaults if missing.
    std::string tlsCertFile;        // A real certificate (chain, PEM); with tlsKeyFile.
    std::string tlsKeyFile;         // Empty both: the server's own CA in <dataDir>/tls.
    int64_t maxTargetBytes = 8192;  // Longer path and query: 414.
    int64_t maxBodyBytes = 16384;   // Larger body: 413.
    double readTimeoutSec = 15.0;   // Slow clients and idle keep-alive connections are closed after it.
    int64_t maxConnections = 1024;  // Beyond: 503.
    int64_t maxHandshakingPerAddress = 16;   // Connections of one address still in their handshake.
    int64_t maxConnectionsPerAddress = 256;  // All connections of one address (carrier NAT shares one).
    double handshakeTimeoutSec = 5.0;        // For the PROXY header and the TLS handshake.
    std::string trustedProxies;              // Comma-separated balancer addresses that send PROXY v1.
    bool release = false;                  // Release configuration: refuses the stand-ins and test settings.
    std::string wechatExchange = "local";  // "local": the stand-in for the desktop host's codes; "oauth".
    std::string wechatBaseUrl = "https://api.weixin.qq.com";
    std::string wechatAppId;
    std::string wechatSecretFile;           // The app secret, alone in the file; never logged.
    std::string identityService = "local";  // "local": the stand-in; "https": identityUrl.
    std::string identityUrl;
    std::string identityAppId;
    std::string identitySecretFile;  // Signs the requests; never logged.
    // "local": the stand-in (pays nobody); "manual": an operator pays by hand and marks each
    // payout; "https": a signed POST to payoutUrl (HttpPayoutGateway.h).
    std::string payoutProvider = "local";
    std::string outboundCaFile;       // CAs for the outside services instead of the system's.
    double outboundTimeoutSec = 5.0;  // Each call to an outside service, all in.
    // The operator's bearer token: /metrics and the /operator endpoints; unset: they answer 401.
    std::string metricsTokenFile;
    std::string logFile;           // Also append the log here.
    std::string payoutUrl;         // payoutProvider https: the operator's payment service.
    std::string payoutSecretFile;  // payoutProvider https: the key that signs each POST, alone in the file.
    double payoutLeaseSec = 60;    // A sender's claim on a payout; another sender takes it over after.
    double payoutRetrySec = 5;     // The first wait after an unsure payout answer; doubled each time.
    // The ad network's secret that signs its reward callbacks (/AdReward), alone in the file; the
    // rules' videos.rewardVerification "callback" needs it.
    std::string adRewardSecretFile;
    // The operator's console: its own TLS listener, on loopback unless adminAddress says otherwise,
    // served only when adminOperators names someone ("name=HASH,...", hashes from
    // --hash-admin-password). 0 picks a free port.
    std::string adminAddress = "127.0.0.1";
    int64_t adminPort = 8444;
    std::string adminOperators;
    double adminSessionSec = 3600;  // A console session ends this long after its last request.
    std::string adminOperator;      // The operator the payouts command logs in as.
    // A ranking list is read again when older than this; this process's own settlements and
    // renames show at once, another process's within it.
    double rankListMaxAgeSec = 1;
    int64_t testClockMs = 0;     // Non-zero: the rules' clock stands still at this Unix ms.
    int64_t testRandomSeed = 0;  // Non-zero: the rules draw a repeatable sequence from this seed.
};

struct CommandLine {
    bool help = false;
    std::string settingsFile;  // --settings FILE (or BRIGHTLAKE_SERVER_SETTINGS).
    std::vector<std::pair<std::string, std::string>> values;  // Setting key and text, in order.
};

// Reads argv (without argv[0]); fails on an unknown option or a missing value.
[[nodiscard]] eng::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// Looks up an environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char* name)>;

// Merges the sources, fills the defaults that depend on others (dataDir, sqliteFile, rulesFile)
// and checks the result, including the release configuration's refusals.
[[nodiscard]] eng::Result<ServerSettings> ResolveSettings(const CommandLine& commandLine,
                                                          const EnvLookup& env);

// The text of --help.
std::string HelpText();

}  // namespace srv
