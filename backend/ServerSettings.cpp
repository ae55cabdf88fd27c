// ServerSettings: one table of fields drives the file, the environment, the command line and
// the help text, so the four can never disagree about a setting's name or range.
#include "backend/ServerSettings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/JsonFields.h"

namespace srv {
namespace {

using eng::Fail;
using eng::Result;

using Member = std::variant<std::string ServerSettings::*, int64_t ServerSettings::*,
                            double ServerSettings::*, bool ServerSettings::*>;

// One row per setting. key is the spelling used in the JSON file; EnvName and Kebab derive the
// other two from it, so renaming a key renames the variable and the option as well. A
// ServerSettings member without a row here cannot be set by any source. Row order is also the
// order of the help text and of the reads in ApplyFile, so it decides which of several mistakes is
// reported first.
struct Field {
    std::string_view key;
    Member member;
    std::string_view help;
    // Inclusive bounds, held as double for integer fields too. That is exact for whole numbers up
    // to 2^53 (about 9.007e15), and the largest bound in the table, 9.0e15, stays below it. Text
    // and bool rows leave both at 0, and nothing reads them there.
    double min = 0;  // Numbers only.
    double max = 0;
};

// clang-format off
const Field kFields[] = {
    {"address", &ServerSettings::address, "listen address"},
    {"port", &ServerSettings::port, "listen port; 0 picks a free one", 0, 65535},
    {"threads", &ServerSettings::threads, "worker threads: TLS, HTTP and requests that only read", 1, 256},
    {"waitThreads", &ServerSettings::waitThreads, "threads for requests that wait for a commit, PostgreSQL or an outside service", 1, 1024},
    {"dataDir", &ServerSettings::dataDir, "database, certificates and rules"},
    {"store", &ServerSettings::store, "sqlite or postgres"},
    {"sqliteFile", &ServerSettings::sqliteFile, "SQLite database file (default <dataDir>/brightlake.db)"},
    {"pg", &ServerSettings::pg, "PostgreSQL connection string, for --store postgres"},
    {"rulesFile", &ServerSettings::rulesFile, "rules file (default <dataDir>/rules.json)"},
    {"tlsCertFile", &ServerSettings::tlsCertFile, "certificate chain (PEM); default: own CA in <dataDir>/tls"},
    {"tlsKeyFile", &ServerSettings::tlsKeyFile, "private key (PEM) of tlsCertFile"},
    {"maxTargetBytes", &ServerSettings::maxTargetBytes, "longest path and query (414 beyond)", 256, 65536},
    {"maxBodyBytes", &ServerSettings::maxBodyBytes, "largest request body (413 beyond)", 0, 1 << 20},
    {"readTimeoutSec", &ServerSettings::readTimeoutSec, "handshake, request and keep-alive time-out", 0.05, 3600},
    {"maxConnections", &ServerSettings::maxConnections, "open connections (503 beyond)", 1, 1 << 20},
    {"maxHandshakingPerAddress", &ServerSettings::maxHandshakingPerAddress, "connections of one client address in their TLS handshake", 1, 1 << 20},
    {"maxConnectionsPerAddress", &ServerSettings::maxConnectionsPerAddress, "connections of one client address", 1, 1 << 20},
    {"handshakeTimeoutSec", &ServerSettings::handshakeTimeoutSec, "time for the PROXY header and the TLS handshake", 0.05, 3600},
    {"trustedProxies", &ServerSettings::trustedProxies, "balancer addresses (comma-separated) whose PROXY v1 header names the client"},
    {"release", &ServerSettings::release, "release configuration: refuses stand-ins and test settings"},
    {"wechatExchange", &ServerSettings::wechatExchange, "WeChat code exchange: local (the stand-in) or oauth"},
    {"wechatBaseUrl", &ServerSettings::wechatBaseUrl, "oauth: WeChat's API address"},
    {"wechatAppId", &ServerSettings::wechatAppId, "oauth: the app id"},
    {"wechatSecretFile", &ServerSettings::wechatSecretFile, "oauth: file holding the app secret"},
    {"identityService", &ServerSettings::identityService, "identity check: local (the stand-in) or https"},
    {"identityUrl", &ServerSettings::identityUrl, "https: the provider's check address"},
    {"identityAppId", &ServerSettings::identityAppId, "https: our id at the provider"},
    {"identitySecretFile", &ServerSettings::identitySecretFile, "https: file holding the signing secret"},
    {"payoutProvider", &ServerSettings::payoutProvider, "payouts: local (the stand-in), manual (an operator pays) or https"},
    {"outboundCaFile", &ServerSettings::outboundCaFile, "CA file for the outside services (default: the system's)"},
    {"metricsTokenFile", &ServerSettings::metricsTokenFile, "file holding the bearer token /metrics asks for"},
    {"outboundTimeoutSec", &ServerSettings::outboundTimeoutSec, "time-out of each call to an outside service", 0.05, 60},
    {"logFile", &ServerSettings::logFile, "also append the log to this file"},
    {"payoutUrl", &ServerSettings::payoutUrl, "payoutProvider https: the payment service's address"},
    {"payoutSecretFile", &ServerSettings::payoutSecretFile, "payoutProvider https: file holding the signing secret"},
    {"payoutLeaseSec", &ServerSettings::payoutLeaseSec, "seconds a payout stays claimed by one sender", 0.05, 86400},
    {"payoutRetrySec", &ServerSettings::payoutRetrySec, "first wait after an unsure payout answer", 0.01, 86400},
    {"adRewardSecretFile", &ServerSettings::adRewardSecretFile, "file holding the ad network's callback secret"},
    {"adminAddress", &ServerSettings::adminAddress, "the operator console's listen address (loopback unless set)"},
    {"adminPort", &ServerSettings::adminPort, "the operator console's port (0: a free one)", 0, 65535},
    {"adminOperators", &ServerSettings::adminOperators, "console operators: NAME=HASH,... (hashes from --hash-admin-password)"},
    {"adminSessionSec", &ServerSettings::adminSessionSec, "a console session ends this long after its last request", 60, 604800},
    {"adminOperator", &ServerSettings::adminOperator, "payouts command: the operator it logs in as (password on stdin)"},
    {"rankListMaxAgeSec", &ServerSettings::rankListMaxAgeSec, "a ranking list is read again when older; another process's settlements show within it", 0, 3600},
    {"testClockMs", &ServerSettings::testClockMs, "tests: the rules' clock stands at this Unix ms", 0, 4.0e15},
    {"testRandomSeed", &ServerSettings::testRandomSeed, "tests: seed of the rules' draws", 0, 9.0e15},
};
// clang-format on

// "dataDir" -> "DATA_DIR"
std::string UpperSnake(std::string_view key) {
    // Every capital starts a new word, so "testClockMs" gives "TEST_CLOCK_MS", while a run of
    // capitals such as "URL" would be split into "_U_R_L". Keys therefore write such words as
    // "Url".
    std::string out;
    for (char c : key) {
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += c;
        } else {
            // Plain ASCII arithmetic, so the result does not depend on the process's locale;
            // digits pass through unchanged.
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return out;
}

// "dataDir" -> "data-dir"
std::string Kebab(std::string_view key) {
    // ParseCommandLine compares options with this result, so two keys must not give the same one.
    // "maxBodyBytes" becomes "max-body-bytes".
    std::string out;
    for (char c : key) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// "port" becomes BRIGHTLAKE_SERVER_PORT. A row with the key "settings" would clash with
// BRIGHTLAKE_SERVER_SETTINGS and --settings, which name the settings file and are handled outside
// the table.
std::string EnvName(std::string_view key) {
    return "BRIGHTLAKE_SERVER_" + UpperSnake(key);
}

// Matches the file spelling exactly, case included. The pointer leads into the constant table, so
// it stays valid after the call; nullptr means no row has this key.
const Field* FindField(std::string_view key) {
    for (const Field& field : kFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

// Sets a field from text (environment or command line); `source` names where the text came from.
Result<void> SetFromText(ServerSettings& settings, const Field& field, std::string_view text,
                         std::string_view source) {
    // Captures by reference, so it may only be used during this call. source is the variable's or
    // option's own name, which shows the operator which of the sources to correct.
    auto bad = [&](std::string_view expected) {
        return Fail(fmt::format("{}: expected {}, got '{}'", source, expected, text));
    };
    // The variant's alternative decides how the text is read. The lambda is compiled once for each
    // member type, and if constexpr drops the branches that would not compile for that type.
    // settings.*member is an lvalue, so decltype yields a reference, which must be removed before
    // the type comparisons can match.
    return std::visit(
        [&](auto member) -> Result<void> {
            using T = std::remove_reference_t<decltype(settings.*member)>;
            // Text is taken as it is, even when empty. An empty BRIGHTLAKE_SERVER_DATA_DIR thus
            // overrides the file's dataDir, and ResolveSettings then fills in the default.
            if constexpr (std::is_same_v<T, std::string>) {
                settings.*member = std::string(text);
            } else if constexpr (std::is_same_v<T, bool>) {
                // Only these four spellings count, in lower case; "TRUE" or "yes" is an error.
                if (text == "true" || text == "1") {
                    settings.*member = true;
                } else if (text == "false" || text == "0") {
                    settings.*member = false;
                } else {
                    return bad("true or false");
                }
            } else {
                T value{};
                // from_chars stops at the first character it cannot use and still reports success,
                // so the end pointer has to be compared too. For port, "80x" stops at the "x" and
                // "1.5" at the ".", and both are refused. It skips no leading spaces and accepts
                // no plus sign. A number too large for T sets ec.
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
                    static_cast<double>(value) < field.min || static_cast<double>(value) > field.max) {
                    return bad(fmt::format("a number in [{}, {}]", field.min, field.max));
                }
                // Reached only once the whole text has parsed and lies in range, so a refused text
                // leaves the earlier value in place.
                settings.*member = value;
            }
            return {};
        },
        field.member);
}

// Writes straight into settings, field by field. A failure halfway leaves the earlier fields
// changed, so the caller must drop the settings on error, as ResolveSettings does.
Result<void> ApplyFile(ServerSettings& settings, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(fmt::format("settings file '{}': cannot open", path));
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off: broken text, an empty file included, comes
    // back as a discarded value instead.
    nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) {
        return Fail(fmt::format("settings file '{}': not valid JSON", path));
    }
    // JsonFields reports mistakes by throwing. This is the edge where they become a Result, with
    // the file's path put in front.
    try {
        // fields keeps a reference to json, so json has to outlive it.
        JsonFields fields(json, "");
        // The current value is passed as the fallback, so a member missing from the file keeps the
        // default it already has.
        for (const Field& field : kFields) {
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(settings.*member)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        settings.*member = fields.String(field.key, settings.*member);
                    } else if constexpr (std::is_same_v<T, bool>) {
                        settings.*member = fields.Bool(field.key, settings.*member);
                    } else if constexpr (std::is_same_v<T, int64_t>) {
                        // The casts lose nothing as long as the bounds of integer rows are whole
                        // numbers; a fraction would be cut off here.
                        settings.*member =
                            fields.Int(field.key, settings.*member, static_cast<int64_t>(field.min),
                                       static_cast<int64_t>(field.max));
                    } else {
                        settings.*member = fields.Number(field.key, settings.*member, field.min, field.max);
                    }
                },
                field.member);
        }
        // Has to follow the loop: it fails on members nobody has read, so calling it earlier would
        // reject valid settings. After the loop, what remains unread matches no row, such as a
        // misspelt "dataDirr".
        fields.Finish();
    } catch (const JsonFieldError& e) {
        return Fail(fmt::format("settings file '{}': {}", path, e.what()));
    }
    return {};
}

// A variable that is set but empty counts as unset. With XDG_DATA_HOME=/srv/data the result is
// /srv/data/brightlake-server; with only HOME=/home/op it is
// /home/op/.local/share/brightlake-server.
std::string DefaultDataDir(const EnvLookup& env) {
    if (const char* xdg = env("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::string(xdg) + "/brightlake-server";
    }
    if (const char* home = env("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.local/share/brightlake-server";
    }
    // With neither variable the directory is relative, so it depends on where the server is
    // started.
    return "brightlake-server-data";
}

// Checks rules that span several settings or a fixed set of words, which the table's ranges cannot
// express. It expects the merged settings and returns at the first broken rule; only the release
// refusals are gathered. File settings are merely tested for being empty, and no file is opened
// here.
Result<void> Check(const ServerSettings& settings) {
    if (settings.store != "sqlite" && settings.store != "postgres") {
        return Fail(fmt::format("store: expected sqlite or postgres, got '{}'", settings.store));
    }
    if (settings.store == "postgres" && settings.pg.empty()) {
        return Fail("store postgres: pg (the connection string) is not set");
    }
    // The two sides differ exactly when one of the pair is set and the other is not.
    if (settings.tlsCertFile.empty() != settings.tlsKeyFile.empty()) {
        return Fail("tlsCertFile and tlsKeyFile: give both or neither");
    }
    auto oneOf = [](std::string_view key, const std::string& value, std::string_view a,
                    std::string_view b) -> Result<void> {
        if (value != a && value != b) {
            return Fail(fmt::format("{}: expected {} or {}, got '{}'", key, a, b, value));
        }
        return {};
    };
    // Both checks run before the loop starts; the loop then returns the first failure, so
    // wechatExchange is reported ahead of identityService.
    for (Result<void> checked : {oneOf("wechatExchange", settings.wechatExchange, "local", "oauth"),
                                 oneOf("identityService", settings.identityService, "local", "https")}) {
        if (!checked) {
            return checked;
        }
    }
    if (settings.payoutProvider != "local" && settings.payoutProvider != "manual" &&
        settings.payoutProvider != "https") {
        return Fail(fmt::format("payoutProvider: expected local, manual or https, got '{}'",
                                settings.payoutProvider));
    }
    // Takes pointers to the settings' own strings, so no value is copied, and names the first
    // empty one. For example, "identityService https: identityUrl is not set".
    auto needs =
        [](std::string_view what,
           std::initializer_list<std::pair<std::string_view, const std::string*>> keys) -> Result<void> {
        for (const auto& [key, value] : keys) {
            if (value->empty()) {
                return Fail(fmt::format("{}: {} is not set", what, key));
            }
        }
        return {};
    };
    if (settings.wechatExchange == "oauth") {
        if (Result<void> checked = needs(
                "wechatExchange oauth",
                {{"wechatAppId", &settings.wechatAppId}, {"wechatSecretFile", &settings.wechatSecretFile}});
            !checked) {
            return checked;
        }
    }
    if (settings.identityService == "https") {
        if (Result<void> checked =
                needs("identityService https", {{"identityUrl", &settings.identityUrl},
                                                {"identityAppId", &settings.identityAppId},
                                                {"identitySecretFile", &settings.identitySecretFile}});
            !checked) {
            return checked;
        }
    }
    // "manual" and "local" ask for no further settings here.
    if (settings.payoutProvider == "https") {
        if (Result<void> checked =
                needs("payoutProvider https",
                      {{"payoutUrl", &settings.payoutUrl}, {"payoutSecretFile", &settings.payoutSecretFile}});
            !checked) {
            return checked;
        }
    }
    if (settings.release) {
        // Each stand-in would let anyone in or pay nobody: the stand-in exchange turns any
        // well-formed code into an account, the local CA is trusted by no phone, the identity
        // stand-in passes any valid-looking number, and a test clock or seed lets players predict
        // or replay the rules. Every refusal is listed at once, so one run shows all that is missing.
        std::vector<std::string> refusals;
        // Testing the certificate alone is enough, because the check above has already refused a
        // certificate without a key and the reverse.
        if (settings.tlsCertFile.empty()) {
            refusals.emplace_back(
                "tlsCertFile and tlsKeyFile: not set (a certificate and key of its own, not the local CA)");
        }
        if (settings.wechatExchange == "local") {
            refusals.emplace_back(
                "wechatExchange: 'local' is the WeChat stand-in, which accepts codes from anyone; set oauth");
        }
        if (settings.identityService == "local") {
            refusals.emplace_back("identityService: 'local' is the identity stand-in; set https");
        }
        if (settings.payoutProvider == "local") {
            refusals.emplace_back(
                "payoutProvider: 'local' is the payout stand-in, which pays nobody; set manual or https");
        }
        // Zero means the real clock, so setting it to 0 explicitly passes as well.
        if (settings.testClockMs != 0) {
            refusals.emplace_back("testClockMs: for tests only");
        }
        if (settings.testRandomSeed != 0) {
            refusals.emplace_back("testRandomSeed: for tests only");
        }
        if (!refusals.empty()) {
            // Each refusal is added as a space, its text and a semicolon, and the last semicolon
            // is then removed. Two refusals A and B read "release: refusing to start: A; B".
            std::string message = "release: refusing to start:";
            for (const std::string& refusal : refusals) {
                message += " " + refusal + ";";
            }
            message.pop_back();
            return Fail(message);
        }
    }
    return {};
}

}  // namespace

// Only splits the arguments into keys and texts. Values are not parsed or range-checked until
// ResolveSettings, so "--port=abc" succeeds here and fails there.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine commandLine;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Parsing goes on after the help flag, so an unknown option later on the line still makes
        // the call fail.
        if (arg == "--help" || arg == "-h") {
            commandLine.help = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            return Fail(fmt::format("'{}': expected an option such as --port (see --help)", arg));
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string> value;
        // Splits at the first "=" only, so a value may contain more of them:
        // "--admin-operators=NAME=HASH" gives the value "NAME=HASH". "--pg=" gives an empty value,
        // which is not the same as a missing one.
        if (size_t eq = name.find('='); eq != std::string_view::npos) {
            value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }
        const Field* field = nullptr;
        // Only the dashed spelling matches, so "--dataDir" is unknown although the file uses that
        // name.
        for (const Field& candidate : kFields) {
            if (Kebab(candidate.key) == name) {
                field = &candidate;
            }
        }
        // "settings" has no row, because it says where to read settings from. Past this check, a
        // null field can only mean "--settings".
        if (name != "settings" && field == nullptr) {
            return Fail(fmt::format("--{}: unknown option (see --help)", name));
        }
        bool isBool = field != nullptr && std::holds_alternative<bool ServerSettings::*>(field->member);
        // A switch never takes the next argument as its value. In "--release false" the word
        // "false" is then read as an option and refused; "--release=false" is the way to switch it
        // off.
        if (!value && isBool) {
            value = "true";  // "--release" alone switches it on.
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return Fail(fmt::format("--{}: expects a value", name));
            }
            // Moves i past the value, so the loop does not read it as an option. The text is taken
            // as it stands, even when it starts with dashes.
            value = args[++i];
        }
        if (name == "settings") {
            // When --settings is given more than once, the last one wins.
            commandLine.settingsFile = *value;
        } else {
            // Repeated options are all kept, in order. ResolveSettings applies them one after
            // another, so the last one wins, but an earlier one with a bad value still fails.
            commandLine.values.emplace_back(std::string(field->key), *value);
        }
    }
    return commandLine;
}

// The order of the steps is the precedence: each source overwrites what the one before it set. The
// derived defaults and Check come last because they need the final values.
Result<ServerSettings> ResolveSettings(const CommandLine& commandLine, const EnvLookup& env) {
    ServerSettings settings;
    std::string settingsFile = commandLine.settingsFile;
    // The variable counts only when the command line names no file, and "--settings=" with nothing
    // after it is treated the same as none.
    if (const char* fromEnv = env("BRIGHTLAKE_SERVER_SETTINGS"); settingsFile.empty() && fromEnv != nullptr) {
        settingsFile = fromEnv;
    }
    // Without a name no file is read and the defaults stand; a file that is named must open and
    // parse, or start-up fails.
    if (!settingsFile.empty()) {
        if (Result<void> applied = ApplyFile(settings, settingsFile); !applied) {
            // The error is handed on by itself, since a Result<void> is not a
            // Result<ServerSettings>.
            return applied.error();
        }
    }
    for (const Field& field : kFields) {
        std::string name = EnvName(field.key);
        // Set but empty still counts as given: it clears a text setting, but fails for a number or
        // a bool.
        if (const char* text = env(name.c_str()); text != nullptr) {
            if (Result<void> set = SetFromText(settings, field, text, name); !set) {
                return set.error();
            }
        }
    }
    for (const auto& [key, text] : commandLine.values) {
        // The keys must come from the table, as those from ParseCommandLine do; the pointer is
        // used without a null check, so a CommandLine built by other means has to keep to that.
        const Field* field = FindField(key);
        if (Result<void> set = SetFromText(settings, *field, text, "--" + Kebab(key)); !set) {
            return set.error();
        }
    }
    // Filled in only now, so that an empty value from any source also gets the default.
    if (settings.dataDir.empty()) {
        settings.dataDir = DefaultDataDir(env);
    }
    // Has to follow the dataDir step, whose result it uses: with dataDir /srv/lake the file is
    // /srv/lake/brightlake.db. A sqliteFile that was given is kept and does not move with dataDir.
    if (settings.sqliteFile.empty()) {
        settings.sqliteFile = settings.dataDir + "/brightlake.db";
    }
    // Checking the merged result lets sources complete each other: store may come from an option
    // while pg comes from the file.
    if (Result<void> checked = Check(settings); !checked) {
        return checked.error();
    }
    return settings;
}

std::string HelpText() {
    std::string text =
        "brightlake-server: the Brightlake game server (HTTPS; query-string requests, JSON replies)\n"
        "\n"
        "usage: brightlake-server [--settings FILE] [--OPTION VALUE]...\n"
        "       brightlake-server payouts list | mark-paid ID | mark-failed ID [--settings FILE] [--OPTION "
        "VALUE]...\n"
        "         (logs in to the console of the running server these settings describe as adminOperator,\n"
        "          the password read from stdin)\n"
        "       brightlake-server --hash-admin-password   (reads a password from stdin, prints its hash)\n"
        "\n"
        "Each setting comes from, in rising precedence: its default, the JSON settings file\n"
        "(--settings or BRIGHTLAKE_SERVER_SETTINGS), its environment variable, its option.\n"
        "\n";
    // The widths are minimums: a longer name, such as the 27 characters of
    // max-handshaking-per-address, is printed whole and pushes the rest of its line to the right.
    for (const Field& field : kFields) {
        text += fmt::format("  --{:<22} {:<40} {}\n", Kebab(field.key), EnvName(field.key), field.help);
    }
    text +=
        "\n"
        "On start it prints \"ca file: PATH\" (its own CA, unless tlsCertFile is set) and\n"
        "\"listening on ADDRESS:PORT\" on stdout; it stops cleanly on SIGTERM or SIGINT.\n"
        "Pages: GET /health, GET /metrics (with \"Authorization: Bearer TOKEN\").\n"
        "Exit status: 0 after a clean stop, 2 when it cannot start.\n";
    return text;
}

}  // namespace srv
