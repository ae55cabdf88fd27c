// Console: the operator's console, plain HTML pages with a little script, served by this process on
// a listener of its own (loopback unless set otherwise, TLS) and never on the game's port.
// Operators log in with a name and a password checked against the scrypt hash in the settings; a
// session is a random 128-bit cookie whose expiry the server keeps. Every write carries the
// session's CSRF token and a same-origin Origin; every page carries a Content-Security-Policy
// without inline script, and every asset comes from the binary. A full player id (the player's
// credential) never goes into a URL or a log line: players are named by row numbers, and
// showing an id is an audited write. What an operator changes is logged with the operator's name
// and kept in the audit rows.
//
//   GET  /login, POST /login, POST /logout
//   GET  /players, POST /players (search)      GET /player?row=N[&before=SEQ], POST /player/reveal
//   GET  /rules, POST /rules                   GET /rankings?period=P[&release=0|1]
//   GET  /payouts[?state=S], /payouts.json     POST /payouts/mark (manual payouts only)
//   GET  /metrics, /metrics.txt                GET /audit[?before=SEQ]
//   GET  /session.json (the CSRF token, for the command line)  GET /static/...
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/http/Router.h"
#include "backend/rules/Clock.h"
#include "backend/rules/LiveRules.h"
#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv {

struct ConsoleOperator {
    std::string name;
    std::string hash;  // HashPassword's.
};

// "alice=scrypt:...,bob=scrypt:..." (the adminOperators setting); names of [a-z0-9_.-], 1 to 32.
[[nodiscard]] eng::Result<std::vector<ConsoleOperator>> ParseOperators(std::string_view text);

struct ConsoleDef {
    std::vector<ConsoleOperator> operators;
    std::string rulesFile;           // The file the rules in force came from; an edit replaces it.
    bool adRewardSecretSet = false;  // Rules that verify rewards by callback need it, as at start-up.
    bool manualPayouts = false;      // payoutProvider manual: operators mark payouts paid or failed.
    bool release = false;            // Which players the rankings show first.
    double sessionSec = 3600;        // A session ends this long after its last request.
    int failuresAllowed = 10;        // Failed logins per address and per operator in the window.
    double failureWindowSec = 900;
};

class Console {
public:
    // gameMetrics: the game listener's, for the live charts. Everything outlives the console.
    Console(ConsoleDef def, Store& store, LiveRules& rules, const Clock& clock, const Metrics& gameMetrics);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Adds the console's paths to the router of its own listener.
    void AddTo(Router& router);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The line diff of two texts ("-old", "+new", "  same" lines; unchanged runs shortened), as the
// audit row of a rules edit keeps it.
std::string LineDiff(std::string_view before, std::string_view after);

}  // namespace srv
