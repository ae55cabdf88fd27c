// The console's sessions, checks and pages. Pages are written here as HTML with every value
// escaped; the script and the style sheet are in Assets.cpp.
#include "backend/admin/Console.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"
#include "backend/admin/Assets.h"
#include "backend/admin/Password.h"
#include "backend/http/Query.h"
#include "backend/routes/Payouts.h"
#include "backend/rules/Calendar.h"
#include "backend/rules/PlayerState.h"

namespace srv {
namespace {

using eng::Fail;
using eng::Result;
using json = nlohmann::json;

// Serves the operators' console: login, player lookup, rules editing, rankings, payouts, the audit
// log and live metrics. AddTo registers the routes. A request first leaves the HTTP worker through
// ExpectWait; most routes then pass Guarded, which finds the session, checks a POST's origin and
// CSRF token, and gives the parsed query or form to a page method, and Finish adds the headers.
// Sessions and failed logins live in memory under one mutex, so a restart logs everybody out; a
// second mutex puts rules edits in line. Logins, shown ids, rules edits and payout marks leave an
// audit row.
constexpr std::string_view kCookie = "__Host-bl_console";
// The page asks the store for one row more than this. The extra row tells whether an "Older rows"
// link is needed and is dropped before drawing; kAuditPage works the same way.
constexpr int kLedgerPage = 50;
constexpr int kAuditPage = 100;
// Passed to each of the two player lookups, by id and by name, and not applied to their merged
// list, which can therefore be longer.
constexpr int kFound = 50;
// Counted in bytes. The note about the cut is added after cutting, so a cut diff ends up slightly
// longer than this.
constexpr size_t kMaxDiffChars = 60000;

// Inline scripts, style elements and style attributes in the HTML are blocked under this policy,
// so pages have to use the assets under /static and class names. connect-src lets the chart script
// fetch /metrics.txt from the same origin. The script's own swatch.style.background still works,
// because styles set through the DOM are not covered.
constexpr std::string_view kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// Wall-clock milliseconds, used for sessions, login throttling and audit rows. Rankings and payout
// marks take their time from the rules clock instead, so the two should not be mixed.
int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Covers text and attribute values in either kind of quote; other bytes, UTF-8 included, pass
// unchanged. It must run exactly once per value, where the value enters the HTML: a second pass
// would escape the ampersands of the first and show the entities to the reader.
std::string Esc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Two hex digits per byte, so 16 bytes give 32 characters with 128 random bits. It throws when the
// generator fails instead of going on with weaker bytes, since session and CSRF tokens come from
// here.
std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        throw std::runtime_error("no secure random bytes");
    }
    std::string text;
    for (unsigned char byte : raw) {
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

// CRYPTO_memcmp takes the same time wherever the texts differ. The sizes are compared first
// because it reads a.size() bytes from both. Two empty texts count as different, so an empty token
// matches nothing.
bool SameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A name as the console lists it: its first character, then stars.
std::string MaskName(std::string_view name) {
    if (name.empty()) {
        return "-";
    }
    size_t first = 1;
    // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them keeps the first character
    // whole: a three-byte Chinese character gives first == 3, an ASCII letter stays at 1.
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) {
        ++first;
    }
    return std::string(name.substr(0, first)) + "**";
}

// An account number of another service: enough to tell two apart, not enough to use.
std::string MaskText(std::string_view text) {
    if (text.empty()) {
        return "";
    }
    // Three characters at the front and two at the end would give away most of a short text, so up
    // to 8 bytes show nothing of it. A longer one such as abcdefghijk becomes abc****jk.
    if (text.size() <= 8) {
        return "****";
    }
    return std::string(text.substr(0, 3)) + "****" + std::string(text.substr(text.size() - 2));
}

// Stays in integers, so nothing is rounded. The sign is written apart because -5 / 100 is 0 and
// would lose it: -5 gives -0.05, and 12345 gives 123.45.
std::string Yuan(int64_t fen) {
    return fmt::format("{}{}.{:02}", fen < 0 ? "-" : "", std::abs(fen) / 100, std::abs(fen) % 100);
}

// Takes milliseconds since the epoch; zero or less stands for "no time" and shows as a dash.
std::string When(int64_t ms) {
    if (ms <= 0) {
        return "-";
    }
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    // Fills the caller's own tm. Plain gmtime uses one shared buffer, which threads building pages
    // at the same time would overwrite for each other.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return std::string(text) + " UTC";
}

// An HTML form's body: '+' is a space there, otherwise the query's rules.
Result<Query> ParseForm(std::string_view body) {
    std::string text;
    text.reserve(body.size());
    for (char c : body) {
        // Becomes %20 and not a bare space, so that the text stays percent-encoded for
        // Query::Parse. A plus sign the user typed arrives as %2B and is not touched here.
        if (c == '+') {
            text += "%20";
        } else {
            text += c;
        }
    }
    return Query::Parse(text);
}

// Walks the parts between semicolons and returns the value of the first one with this name. An
// absent cookie and one with an empty value both give an empty string, which SessionOf takes as no
// session.
std::string CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        size_t end = header.find(';');
        std::string_view part = header.substr(0, end);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        // The character after the name must be '=', or a cookie whose name merely begins with this
        // one would match. The size test comes first and keeps that index inside the part.
        if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
        if (end == std::string_view::npos) {
            break;
        }
        header.remove_prefix(end + 1);
    }
    return "";
}

HttpReply Html(int status, std::string body) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = std::move(body);
    return reply;
}

HttpReply JsonAnswer(int status, const json& body) {
    HttpReply reply = JsonReply(body.dump());
    reply.status = status;
    return reply;
}

// 303 makes the browser fetch the target with GET even after a POST, so reloading the page that
// follows a login or a payout mark does not send the form again.
HttpReply Redirect(std::string location) {
    HttpReply reply;
    reply.status = 303;
    reply.contentType = "text/plain; charset=utf-8";
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

// Sent as plain text, so the reason needs no escaping.
HttpReply Forbidden(std::string_view why) {
    HttpReply reply;
    reply.status = 403;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = fmt::format("{}\n", why);
    return reply;
}

// Parses the stored record against default Rules and time 0, not the rules in force, because only
// the name is wanted. data.userName wins over the record's own name when it is set. A record that
// does not parse gives an empty name, which MaskName shows as '-'.
std::string NameOf(const PlayerRow& player) {
    eng::Result<PlayerState> state = ParsePlayerState(player.recordJson, Rules(), 0);
    if (!state) {
        return "";
    }
    return !state->data.userName.empty() ? state->data.userName : state->name;
}

// Stored under its cookie token, which is the map's key and so is not repeated here. expiresMs
// moves forward each time SessionOf finds the session.
struct Session {
    std::string operatorName;
    std::string csrf;
    int64_t expiresMs = 0;
};

// Failed logins of one key (an address, an operator) inside the window.
class Failures {
public:
    // allowed is the count at which a key is blocked: with 5, five failures inside the window
    // already stop the sixth attempt. The class has no lock of its own; its callers hold
    // Impl::mutex.
    Failures(int allowed, int64_t windowMs) : allowed_(allowed), windowMs_(windowMs) {}

    // Drops the failures that have left the window before counting, so the size is the number of
    // recent ones. An unknown key is answered without creating an entry for it.
    bool Throttled(const std::string& key, int64_t nowMs) {
        auto found = failed_.find(key);
        if (found == failed_.end()) {
            return false;
        }
        Prune(found->second, nowMs);
        return static_cast<int>(found->second.size()) >= allowed_;
    }
    void Add(const std::string& key, int64_t nowMs) {
        // Throttled shortens a key's list but does not erase the key, so without this sweep the
        // map would keep an entry for each address and name that ever failed. Keys with recent
        // failures stay, however many there are.
        if (failed_.size() > 10000) {  // Keys whose failures have all aged out go first.
            for (auto entry = failed_.begin(); entry != failed_.end();) {
                Prune(entry->second, nowMs);
                // erase returns the next entry, which is why the loop header has no step of its
                // own.
                entry = entry->second.empty() ? failed_.erase(entry) : std::next(entry);
            }
        }
        failed_[key].push_back(nowMs);
    }

private:
    void Prune(std::deque<int64_t>& times, int64_t nowMs) const {
        // New times go to the back, so the oldest stand in front and the loop can stop at the
        // first one still inside. With a window of 60000 and now at 100000, a failure at 40000 is
        // dropped and one at 40001 counts.
        while (!times.empty() && times.front() <= nowMs - windowMs_) {
            times.pop_front();
        }
    }
    int allowed_;
    int64_t windowMs_;
    std::map<std::string, std::deque<int64_t>> failed_;
};

}  // namespace

// Stops at the first bad entry, so the caller gets either the whole list or an error and no
// partial list. Blank entries are skipped: "a=H1, ,b=H2," holds two. An empty text gives an empty
// list, not an error.
Result<std::vector<ConsoleOperator>> ParseOperators(std::string_view text) {
    std::vector<ConsoleOperator> operators;
    size_t start = 0;
    while (start < text.size()) {
        // The last entry has no comma after it: find gives npos, min turns that into the text's
        // size, and start then lies past the end and finishes the loop.
        size_t comma = std::min(text.find(',', start), text.size());
        std::string_view entry = text.substr(start, comma - start);
        start = comma + 1;
        while (!entry.empty() && entry.front() == ' ') {
            entry.remove_prefix(1);
        }
        while (!entry.empty() && entry.back() == ' ') {
            entry.remove_suffix(1);
        }
        if (entry.empty()) {
            continue;
        }
        size_t equals = entry.find('=');
        std::string name(entry.substr(0, equals));
        // A missing '=' has to be caught here, before the hash is cut out below: npos + 1 wraps to
        // 0 and would take the whole entry as the hash. With capitals refused, two operators
        // cannot differ by case alone.
        if (equals == std::string_view::npos || name.empty() || name.size() > 32 ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.-") != std::string::npos) {
            return Fail("adminOperators: each entry reads NAME=HASH, the name of a-z, 0-9, '_', '.', '-'");
        }
        // Splits at the first '=', so the hash itself may contain further ones, but no comma,
        // since that ends the entry.
        std::string hash(entry.substr(equals + 1));
        if (Result<void> form = CheckHashForm(hash); !form) {
            return Fail(fmt::format("adminOperators: operator '{}': {}", name, form.error().message));
        }
        for (const ConsoleOperator& known : operators) {
            if (known.name == name) {
                return Fail(fmt::format("adminOperators: operator '{}' is given twice", name));
            }
        }
        operators.push_back({std::move(name), std::move(hash)});
    }
    return operators;
}

// Strips the common head and tail, then prints the middle with kept lines after two spaces,
// removed ones after '-' and added ones after '+'. For lines a b c d against a x c d, head is 1
// and tail is 2, so only b and x are compared, giving "@@ 1 lines the same", "-b", "+x", "@@ 2
// lines the same". Equal texts give the head note alone; two empty texts give nothing. The line
// lists are views into both arguments.
std::string LineDiff(std::string_view before, std::string_view after) {
    auto lines = [](std::string_view text) {
        std::vector<std::string_view> out;
        while (!text.empty()) {
            // The loop ends when nothing is left, so a final line break adds no empty line. Blank
            // lines inside the text are kept as empty views.
            size_t end = text.find('\n');
            out.push_back(text.substr(0, end));
            if (end == std::string_view::npos) {
                break;
            }
            text.remove_prefix(end + 1);
        }
        return out;
    };
    std::vector<std::string_view> a = lines(before);
    std::vector<std::string_view> b = lines(after);
    // The common head and tail first: an edit touches a few lines of a long file.
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        ++head;
    }
    size_t tail = 0;
    // Limited to what the head left over, so the two cannot overlap. For a a against a a a, head
    // is 2; counting a tail of 1 as well would take n below zero, and size_t would wrap to a huge
    // number.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    size_t n = a.size() - head - tail;
    size_t m = b.size() - head - tail;
    std::string out;
    if (head > 0) {
        out += fmt::format("@@ {} lines the same\n", head);
    }
    // The table holds (n + 1) * (m + 1) counters of 4 bytes, about 16 MB at this limit, which 2000
    // changed lines against 2000 just reach. Past it the middle is written as all removed, then
    // all added: still a true diff, only longer.
    if (n * m <= 4'000'000) {
        // Longest common subsequence of the middles.
        std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
        // common[i][j] is the length of the longest common subsequence of the lines from i and
        // from j on, so it is filled from the end. The extra row and column of zeros stand for an
        // empty rest. "i-- > 0" tests before it steps down, which lets an unsigned index reach 0
        // without wrapping.
        for (size_t i = n; i-- > 0;) {
            for (size_t j = m; j-- > 0;) {
                common[i][j] = a[head + i] == b[head + j] ? common[i + 1][j + 1] + 1
                                                          : std::max(common[i + 1][j], common[i][j + 1]);
            }
        }
        size_t i = 0;
        size_t j = 0;
        while (i < n || j < m) {
            // Walks forward through the finished table; equal lines are taken from both sides at
            // once.
            if (i < n && j < m && a[head + i] == b[head + j]) {
                out += fmt::format("  {}\n", a[head + i]);
                ++i;
                ++j;
            } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
                // Reached when only old lines are left, or when dropping this one keeps at least
                // as long a common rest as skipping the new line would. A tie goes to the removal,
                // so a changed line reads as '-' and then '+'.
                out += fmt::format("-{}\n", a[head + i++]);
            } else {
                out += fmt::format("+{}\n", b[head + j++]);
            }
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            out += fmt::format("-{}\n", a[head + i]);
        }
        for (size_t j = 0; j < m; ++j) {
            out += fmt::format("+{}\n", b[head + j]);
        }
    }
    if (tail > 0) {
        out += fmt::format("@@ {} lines the same\n", tail);
    }
    // Applied once the whole diff is built, so it bounds what the audit row stores and not the
    // work done here.
    if (out.size() > kMaxDiffChars) {
        out.resize(kMaxDiffChars);
        out += "\n@@ (cut)\n";
    }
    return out;
}

// What the route handlers share. Handlers may run on several threads, so the session map and
// failure counts are touched under mutex, while def and dummyHash stay as the constructor left
// them. The store, rules, clock and metrics are held by reference and must outlive the console.
struct Console::Impl {
    Impl(ConsoleDef consoleDef, Store& consoleStore, LiveRules& liveRules, const Clock& rulesClock,
         const Metrics& metrics)
        : def(std::move(consoleDef)),
          store(consoleStore),
          rules(liveRules),
          clock(rulesClock),
          gameMetrics(metrics),
          byAddress(def.failuresAllowed, static_cast<int64_t>(def.failureWindowSec * 1000)),
          byOperator(def.failuresAllowed, static_cast<int64_t>(def.failureWindowSec * 1000)) {
        // A login of an unknown name checks a password all the same, so its time tells nothing.
        Result<std::string> dummy = HashPassword(RandomHex(16));
        // The password behind this hash is random and kept nowhere. Even a match would not let
        // anybody in, because Login also demands that the name is known.
        dummyHash = dummy ? *dummy : "";
    }

    // Must stay declared before byAddress and byOperator: members are initialised in the order of
    // declaration, and those two read their limits from def.
    ConsoleDef def;
    Store& store;
    LiveRules& rules;
    const Clock& clock;
    const Metrics& gameMetrics;
    std::string dummyHash;

    std::mutex mutex;  // Guards sessions and the failure counts.
    // Keyed by the token in the cookie. An expired entry goes when its own token comes back or,
    // together with the others, at the next successful login.
    std::map<std::string, Session> sessions;
    Failures byAddress;
    Failures byOperator;
    // An edit holds it across file writes and fsync. Being apart from mutex, it does not hold up
    // logins and session checks meanwhile.
    std::mutex rulesMutex;  // One rules edit at a time.

    // What a request of a logged-in operator carries.
    struct Who {
        // Copies, not references into sessions: another request may erase the entry as soon as the
        // mutex is released.
        std::string operatorName;
        std::string csrf;
    };

    // Looks the cookie's token up and moves its expiry forward, so this lookup is also a write and
    // needs the mutex. No cookie, an unknown token and an expired session all give nullopt.
    std::optional<Who> SessionOf(const HttpRequest& request) {
        std::string token = CookieValue(request.Header("Cookie"), kCookie);
        if (token.empty()) {
            return std::nullopt;
        }
        int64_t nowMs = WallMs();
        std::lock_guard lock(mutex);
        auto found = sessions.find(token);
        if (found == sessions.end()) {
            return std::nullopt;
        }
        // Tested before the renewal below, which would otherwise bring an expired session back to
        // life.
        if (found->second.expiresMs <= nowMs) {
            sessions.erase(found);
            return std::nullopt;
        }
        found->second.expiresMs = nowMs + static_cast<int64_t>(def.sessionSec * 1000);
        return Who{found->second.operatorName, found->second.csrf};
    }

    // A write comes from the console's own pages: the browser's Origin is this listener.
    static bool SameOrigin(const HttpRequest& request) {
        // Both headers must be present, so a script that posts here has to send an Origin as well.
        // It must be the https scheme followed by exactly the Host text, port included; over plain
        // http each write would be refused.
        std::string_view origin = request.Header("Origin");
        std::string_view host = request.Header("Host");
        return !origin.empty() && !host.empty() && origin == fmt::format("https://{}", host);
    }

    // Runs after the action it records, so a row that cannot be stored is logged as an error and
    // the request still succeeds.
    void Audit(const std::string& operatorName, std::string action, std::string target, std::string detail) {
        // action is moved into the row here, which is why the error line below reads row.action.
        AuditRow row{0, WallMs(), operatorName, std::move(action), std::move(target), std::move(detail)};
        if (Result<int64_t> added = store.AddAudit(row); !added) {
            LogError("console", "{}: the audit row of {} was not kept: {}", operatorName, row.action,
                     added.error().message);
        }
    }

    // Escapes the title but inserts body as it is, so whoever builds a body must have run Esc over
    // the outside values in it. A null who leaves the navigation out, as on the login page.
    static std::string Page(std::string_view title, const Who* who, std::string_view body) {
        std::string nav;
        if (who != nullptr) {
            // Logging out is a form and not a link because it changes state: the route refuses
            // anything but a POST that carries this token.
            nav = fmt::format(
                "<nav><span class=\"brand\">Brightlake console</span>"
                "<a href=\"/players\">Players</a><a href=\"/rules\">Rules</a><a "
                "href=\"/rankings\">Rankings</a>"
                "<a href=\"/payouts\">Payouts</a><a href=\"/metrics\">Metrics</a><a href=\"/audit\">Audit</a>"
                "<form method=\"post\" action=\"/logout\" class=\"logout\"><input type=\"hidden\" "
                "name=\"csrf\" "
                "value=\"{}\"><span class=\"who\">{}</span><button type=\"submit\">Log "
                "out</button></form></nav>",
                Esc(who->csrf), Esc(who->operatorName));
        }
        return fmt::format(
            "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{} · Brightlake "
            "console</title>"
            "<meta name=\"viewport\" content=\"width=device-width\">"
            "<link rel=\"stylesheet\" href=\"/static/console.css\"></head><body>{}<main><h1>{}</h1>{}</main>"
            "</body></html>",
            Esc(title), nav, Esc(title), body);
    }

    // Each form that posts to a route behind Guarded needs this field; without it the write is
    // answered with 403.
    static std::string CsrfField(const Who& who) {
        return fmt::format("<input type=\"hidden\" name=\"csrf\" value=\"{}\">", Esc(who.csrf));
    }

    // The console's headers on every reply.
    static HttpReply Finish(HttpReply reply) {
        // AddTo passes each handler's reply through here, so page methods leave these headers out.
        // They are appended without a look at what is there, and one set earlier would go out
        // twice.
        reply.headers.emplace_back("Content-Security-Policy", std::string(kPolicy));
        reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
        reply.headers.emplace_back("X-Frame-Options", "DENY");
        // Not no-referrer: with it a browser sends "Origin: null" on form posts, and the check below fails.
        reply.headers.emplace_back("Referrer-Policy", "same-origin");
        return reply;
    }

    // ---- logging in -------------------------------------------------------------------------

    HttpReply LoginPage(std::string_view error, int status) {
        // Has no CSRF field, since there is no session yet to take a token from; Login checks the
        // Origin instead.
        std::string body = fmt::format(
            "{}<form method=\"post\" action=\"/login\" class=\"login\">"
            "<label>Operator <input name=\"name\" autocomplete=\"username\" required autofocus></label>"
            "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
            "required></label><button type=\"submit\">Log in</button></form>",
            error.empty() ? "" : fmt::format("<p class=\"error\">{}</p>", Esc(error)));
        return Html(status, Page("Log in", nullptr, body));
    }

    // The form's shape and the throttle come before the password check. The mutex is held around
    // the failure counts and the session map but not during CheckPassword, so other requests can
    // look up their sessions meanwhile. A failure counts against both the address and the name,
    // and a success clears neither count.
    HttpReply Login(const HttpRequest& request) {
        // Only this exact value selects JSON. A browser's longer Accept list does not equal it and
        // gets the HTML pages.
        bool wantsJson = request.Header("Accept") == "application/json";
        auto refuse = [&](int status, std::string_view why) {
            return wantsJson ? JsonAnswer(status, {{"error", why}}) : LoginPage(why, status);
        };
        if (request.method != HttpMethod::Post) {
            return LoginPage("", 200);
        }
        if (!SameOrigin(request)) {
            return Forbidden("a login comes from the console's own page");
        }
        Result<Query> form = ParseForm(request.body);
        // A body that does not parse leaves both pointers null and so ends in the same 400 as a
        // missing field. The pointers reach into form, which has to live as long as they are used.
        const std::string* name = form ? form->Find("name") : nullptr;
        const std::string* password = form ? form->Find("password") : nullptr;
        // Checked before the name becomes a key of the failure map and before the password is
        // hashed, which bounds the memory and work one attempt can cost.
        if (name == nullptr || password == nullptr || name->size() > 64 || password->size() > 1024) {
            return refuse(400, "expected a name and a password");
        }
        std::string address(request.clientAddress);
        int64_t nowMs = WallMs();
        {
            std::lock_guard lock(mutex);
            // Either count is enough to refuse. A throttled attempt returns before Add, so it does
            // not prolong the wait, which ends as the older failures leave the window.
            if (byAddress.Throttled(address, nowMs) || byOperator.Throttled(*name, nowMs)) {
                LogWarn("console", "login of '{}' from {} throttled after repeated failures",
                        SanitizeForLog(*name), address);
                return refuse(429, "too many failed logins; wait a while and try again");
            }
        }
        const ConsoleOperator* known = nullptr;
        for (const ConsoleOperator& candidate : def.operators) {
            if (candidate.name == *name) {
                known = &candidate;
            }
        }
        Result<bool> matches = CheckPassword(known != nullptr ? known->hash : dummyHash, *password);
        // A check that could not run, a wrong password and an unknown name share one branch: each
        // is counted, and each gets the same 401, so the answer does not tell which part was
        // wrong.
        if (!matches || !*matches || known == nullptr) {
            {
                std::lock_guard lock(mutex);
                byAddress.Add(address, nowMs);
                byOperator.Add(*name, nowMs);
            }
            LogWarn("console", "failed login of '{}' from {}", SanitizeForLog(*name), address);
            return refuse(401, "wrong name or password");
        }
        std::string token = RandomHex(16);
        // The CSRF token is drawn separately from the session token: pages write the former into
        // their forms, while the latter does not appear in their HTML.
        Session session{known->name, RandomHex(16), nowMs + static_cast<int64_t>(def.sessionSec * 1000)};
        {
            std::lock_guard lock(mutex);
            // Clears the sessions whose browsers did not come back; SessionOf removes just the one
            // it is asked for.
            std::erase_if(sessions, [&](const auto& entry) { return entry.second.expiresMs <= nowMs; });
            sessions[token] = session;
        }
        LogInfo("console", "{} logged in from {}", known->name, address);
        Audit(known->name, "login", address, "");
        HttpReply reply =
            wantsJson ? JsonAnswer(200, {{"session", token}, {"csrf", session.csrf}}) : Redirect("/players");
        // The __Host- prefix makes browsers accept the cookie only with Secure, Path=/ and no
        // Domain, so these attributes cannot change while the name stays. HttpOnly hides it from
        // page scripts, and SameSite=Strict keeps it out of requests started by other sites.
        reply.headers.emplace_back(
            "Set-Cookie", fmt::format("{}={}; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age={}", kCookie,
                                      token, static_cast<int64_t>(def.sessionSec)));
        return reply;
    }

    // Erases the session on the server, so a kept copy of the cookie finds nothing afterwards; the
    // cookie header below only tidies up the browser.
    HttpReply Logout(const HttpRequest& request, const Who& who) {
        std::string token = CookieValue(request.Header("Cookie"), kCookie);
        {
            std::lock_guard lock(mutex);
            sessions.erase(token);
        }
        LogInfo("console", "{} logged out", who.operatorName);
        HttpReply reply = Redirect("/login");
        // Max-Age=0 deletes the cookie at once. Path must equal the one set at login or the
        // browser takes it for a different cookie, and the name's prefix demands Secure here too.
        reply.headers.emplace_back(
            "Set-Cookie", fmt::format("{}=; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=0", kCookie));
        return reply;
    }

    // ---- players ----------------------------------------------------------------------------

    std::string SearchForm(const Who& who, std::string_view query) {
        // Sent by POST, so the name or id typed travels in the body and stays out of the URL and
        // the browser's history.
        return fmt::format(
            "<form method=\"post\" action=\"/players\" class=\"search\">{}"
            "<label>Id prefix (8 hex digits or more) or exact name <input name=\"q\" value=\"{}\" required "
            "autocomplete=\"off\"></label><button type=\"submit\">Find</button></form>",
            CsrfField(who), Esc(query));
    }

    // A null form means a GET and gives the empty search page. Text made of hex digits alone is
    // looked up both as an id prefix and as a name, since a player may be called deadbeef; other
    // text is looked up as a name.
    HttpReply Players(const HttpRequest& request, const Who& who, const Query* form) {
        if (form == nullptr) {
            return Html(200, Page("Players", &who, SearchForm(who, "")));
        }
        const std::string* q = form->Find("q");
        std::string query = q != nullptr ? *q : "";
        std::string lower = query;
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // UTF-8 bytes are where char is signed. The lowered copy serves the id lookup; the name
        // lookup gets the text as typed.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        bool hex = !lower.empty() && lower.find_first_not_of("0123456789abcdef") == std::string::npos;
        std::string body = SearchForm(who, hex ? "" : query);  // An id prefix is not echoed back.
        if (query.empty() || CountUtf8Chars(query) < 0 || query.size() > 128) {
            return Html(400,
                        Page("Players", &who, body + "<p class=\"error\">Type an id prefix or a name.</p>"));
        }
        std::vector<ListedPlayer> found;
        // Ends the search altogether: "abc" is refused as too short a prefix and is not tried as a
        // name, while "abz" is not hex and goes to the name lookup.
        if (hex && lower.size() < 8) {
            body += "<p class=\"error\">An id prefix needs 8 hex digits or more.</p>";
        } else {
            // Hex text of more than 32 digits skips the id lookup and is searched as a name alone.
            if (hex && lower.size() <= 32) {
                Result<std::vector<ListedPlayer>> byId = store.PlayersByIdPrefix(lower, kFound);
                if (!byId) {
                    LogError("console", "{}: {}", who.operatorName, byId.error().message);
                    return Html(500,
                                Page("Players", &who, body + "<p class=\"error\">The store failed.</p>"));
                }
                found = std::move(*byId);
            }
            Result<std::vector<ListedPlayer>> byName = store.PlayersByName(query, kFound);
            if (!byName) {
                LogError("console", "{}: {}", who.operatorName, byName.error().message);
                return Html(500, Page("Players", &who, body + "<p class=\"error\">The store failed.</p>"));
            }
            // A player found both ways is listed once; the row number decides, and the hits by id
            // stay in front.
            for (ListedPlayer& player : *byName) {
                if (std::none_of(found.begin(), found.end(),
                                 [&](const ListedPlayer& f) { return f.rowNo == player.rowNo; })) {
                    found.push_back(std::move(player));
                }
            }
            // Records the kind of search and the number of hits, but not the text, which may be a
            // player's name.
            LogInfo("console", "{} searched players by {}: {} found", who.operatorName,
                    hex ? "id prefix" : "name", found.size());
            body += fmt::format("<p class=\"count\">{} found</p>", found.size());
            if (!found.empty()) {
                body +=
                    "<table><thead><tr><th>Row</th><th>Name</th><th>Id</th><th>Kind</th><th>Created</th>"
                    "</tr></thead><tbody>";
                for (const ListedPlayer& player : found) {
                    // Masks first and escapes second. The other way round, MaskName would keep
                    // only the first character of an entity, leaving a bare ampersand.
                    body += fmt::format(
                        "<tr><td><a href=\"/player?row={0}\">{0}</a></td><td>{1}</td><td "
                        "class=\"mono\">{2}</td>"
                        "<td>{3}</td><td>{4}</td></tr>",
                        player.rowNo, Esc(MaskName(NameOf(player.player))), Esc(ShortId(player.player.id)),
                        player.player.release ? "release" : "test", When(player.player.createdMs));
                }
                body += "</tbody></table>";
            }
        }
        (void)request;
        return Html(200, Page("Players", &who, body));
    }

    // Serves /player with the URL's query and /player/reveal with the posted form; both carry the
    // row number under the same name. reveal changes the id cell and adds a log line and an audit
    // row; the rest of the page is the same.
    HttpReply Player(const Who& who, const Query& query, bool reveal) {
        Result<int64_t> row = query.Int("row", 1, INT64_MAX);
        Result<int64_t> before = query.IntOr("before", 0, 0, INT64_MAX);
        if (!row || !before) {
            return Html(400, Page("Player", &who, "<p class=\"error\">No such player.</p>"));
        }
        Result<std::optional<ListedPlayer>> listed = store.PlayerByRowNo(*row);
        if (!listed || !*listed) {
            return Html(404, Page("Player", &who, "<p class=\"error\">No such player.</p>"));
        }
        // Refers into listed, which therefore has to stay alive and unchanged to the end of the
        // method.
        const PlayerRow& player = (*listed)->player;
        Result<std::vector<LedgerRow>> ledger = store.LedgerPage(player.id, *before, kLedgerPage + 1);
        if (!ledger) {
            LogError("console", "{}: {}", who.operatorName, ledger.error().message);
            return Html(500, Page("Player", &who, "<p class=\"error\">The store failed.</p>"));
        }
        // Stands after the reads that can still fail, so a row is written only when the id is
        // about to be shown. It names the player by row number, which keeps the full id out of the
        // log and the audit.
        if (reveal) {
            LogInfo("console", "{} showed the id of player row {}", who.operatorName, *row);
            Audit(who.operatorName, "player.reveal", fmt::format("row {}", *row), "");
        }
        std::string idCell =
            reveal ? fmt::format("<span class=\"mono revealed\" id=\"full-id\">{}</span>", Esc(player.id))
                   : fmt::format(
                         "<span class=\"mono\">{}</span> <form method=\"post\" action=\"/player/reveal\" "
                         "class=\"inline\">{}<input type=\"hidden\" name=\"row\" value=\"{}\">"
                         "<button type=\"submit\" id=\"reveal\">Show</button></form>",
                         Esc(ShortId(player.id)), CsrfField(who), *row);
        std::string record;
        // With exceptions turned off, bad text gives a discarded value. is_object is false for
        // that, and the page says so instead of failing.
        json shown = json::parse(player.recordJson, nullptr, false);
        if (shown.is_object()) {
            if (shown.contains("data") && shown["data"].is_object()) {
                // Edits the parsed copy meant for display, not the stored record. Masking goes by
                // field name, so a new personal field in the record appears in full until it gets
                // its own step here. The types are tested first because get<std::string> throws on
                // any other.
                json& data = shown["data"];
                if (data.contains("_id")) {
                    data["_id"] = ShortId(player.id);
                }
                if (data.contains("openId") && data["openId"].is_string()) {
                    data["openId"] = MaskText(data["openId"].get<std::string>());
                }
                if (data.contains("userName") && data["userName"].is_string()) {
                    data["userName"] = MaskName(data["userName"].get<std::string>());
                }
            }
            if (shown.contains("server") && shown["server"].is_object() && shown["server"].contains("name") &&
                shown["server"]["name"].is_string()) {
                shown["server"]["name"] = MaskName(shown["server"]["name"].get<std::string>());
            }
            record = shown.dump(2);
        } else {
            record = "(not JSON)";
        }
        // A 51st row shows that older ones exist. Once it is dropped, back().seq is the last row
        // drawn, and the link hands that on as "before", so the next page follows without a gap.
        bool more = ledger->size() > static_cast<size_t>(kLedgerPage);
        if (more) {
            ledger->pop_back();
        }
        std::string rows;
        for (const LedgerRow& entry : *ledger) {
            rows += fmt::format(
                "<tr><td>{}</td><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>"
                "<td class=\"mono\">{}</td></tr>",
                entry.seq, When(entry.atMs), Esc(entry.kind), entry.amount, entry.balanceAfter,
                Esc(entry.requestId));
        }
        // idCell and rows are finished HTML and go in unescaped. The link's ledger->back() is
        // evaluated only when more is true, so not on an empty ledger.
        std::string body = fmt::format(
            "<dl class=\"facts\"><dt>Row</dt><dd>{}</dd><dt>Id</dt><dd>{}</dd><dt>Name</dt><dd>{}</dd>"
            "<dt>Kind</dt><dd>{}</dd><dt>WeChat account</dt><dd "
            "class=\"mono\">{}</dd><dt>Created</dt><dd>{}</dd>"
            "<dt>Updated</dt><dd>{}</dd></dl>"
            "<h2>Ledger</h2><table "
            "id=\"ledger\"><thead><tr><th>Seq</th><th>At</th><th>Account</th><th>Amount</th>"
            "<th>Balance after</th><th>Request</th></tr></thead><tbody>{}</tbody></table>{}"
            "<h2>Record</h2><pre class=\"record\">{}</pre>",
            *row, idCell, Esc(MaskName(NameOf(player))), player.release ? "release" : "test",
            Esc(MaskText(player.wechatKey)), When(player.createdMs), When(player.updatedMs),
            rows.empty() ? "<tr><td colspan=\"6\">No ledger rows.</td></tr>" : rows,
            more ? fmt::format("<p><a href=\"/player?row={}&amp;before={}\" id=\"older\">Older rows</a></p>",
                               *row, ledger->back().seq)
                 : "",
            Esc(record));
        return Html(200, Page(fmt::format("Player {}", *row), &who, body));
    }

    // ---- rules ------------------------------------------------------------------------------

    std::string ReadRulesText() {
        // A file that cannot be opened gives an empty text and no error. Binary mode keeps its
        // bytes as they are, which the diff in EditRules compares.
        std::ifstream in(def.rulesFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The box shows what the caller passes: the file's text on a GET, and the operator's own text
    // after an edit, so a refused change can be corrected without typing it again.
    HttpReply RulesPage(const Who& who, std::string_view text, std::string_view message, bool error,
                        int status) {
        std::string body = fmt::format(
            "{}<p class=\"hint\">The rules file <code>{}</code>. A change is checked as at start-up, then "
            "replaces "
            "the file and is in force for the next request.</p>"
            "<form method=\"post\" action=\"/rules\" class=\"rules\">{}<textarea name=\"rules\" id=\"rules\" "
            "spellcheck=\"false\" rows=\"30\">{}</textarea><button type=\"submit\" id=\"save\">Save the "
            "rules</button>"
            "</form>",
            message.empty()
                ? ""
                : fmt::format("<p class=\"{}\" id=\"message\">{}</p>", error ? "error" : "ok", Esc(message)),
            Esc(def.rulesFile), CsrfField(who), Esc(text));
        return Html(status, Page("Rules", &who, body));
    }

    // The order is the point: write a temporary file, sync it, load it with the usual checks,
    // rename it over the rules file, swap the rules in memory, then audit. A refusal up to the
    // rename leaves both the file and the rules in force as they were.
    HttpReply EditRules(const Who& who, const Query& form) {
        const std::string* given = form.Find("rules");
        if (given == nullptr) {
            return RulesPage(who, ReadRulesText(), "No rules were sent.", true, 400);
        }
        std::string text;
        for (char c : *given) {
            // Browsers send a text box's line ends as CR LF. Left in, the CR would make each line
            // differ from a file with plain LF, and the diff would show the whole file as changed.
            if (c != '\r') {
                text += c;
            }
        }
        // Held to the end, so that the old text, the file, the rules in memory and the audited
        // diff all belong to one edit.
        std::lock_guard lock(rulesMutex);
        std::string old = ReadRulesText();
        std::filesystem::path path(def.rulesFile);
        // Lies beside the rules file because rename replaces a file in one step only within a file
        // system. The random part keeps it clear of leftovers from an earlier run.
        std::string temporary = fmt::format("{}.{}.tmp", def.rulesFile, RandomHex(6));
        auto refuse = [&](const std::string& why) {
            // The refusals from here on share this lambda, so none has to remember to remove the
            // temporary file. It answers with the new text, not the file's.
            std::remove(temporary.c_str());
            LogWarn("console", "{}: a rules edit was refused: {}", who.operatorName, why);
            return RulesPage(who, text, "Not saved; the rules in force are unchanged: " + why, true, 422);
        };
        {
            // O_EXCL refuses a name that already exists instead of writing into it. The mode
            // matters beyond this file: the rename carries 0600 over to the rules file.
            int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0) {
                return refuse("cannot write beside the rules file");
            }
            // A short write counts as a failure. The fsync has to come before the rename, or a
            // crash could leave the rules file's name on content that had not reached the disk.
            bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                           ::fsync(fd) == 0;
            ::close(fd);
            if (!written) {
                return refuse("cannot write beside the rules file");
            }
        }
        // Loads the file just written and not the text in memory, so what is checked is exactly
        // what the rename puts in place.
        Result<Rules> loaded = LoadRulesFile(temporary);
        if (!loaded) {
            std::string why = loaded.error().message;
            // A message that names the temporary file would puzzle the operator, so the real path
            // takes its place.
            if (size_t at = why.find(temporary); at != std::string::npos) {
                why.replace(at, temporary.size(), def.rulesFile);
            }
            return refuse(why);
        }
        // Loading cannot tell this from the rules alone: whether the secret is set comes from the
        // console's configuration.
        if (loaded->videos.rewardVerification == "callback" && !def.adRewardSecretSet) {
            return refuse("rewards verified by callback (videos.rewardVerification) need adRewardSecretFile");
        }
        // Readers of the path see either the old file or the new one, whole. This is the last step
        // that can refuse; those after it assume the edit stands.
        if (std::rename(temporary.c_str(), def.rulesFile.c_str()) != 0) {
            return refuse("cannot replace the rules file");
        }
        // A bare file name has an empty parent path, which stands for the current directory.
        if (int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY);
            dir >= 0) {
            ::fsync(dir);  // The rename itself survives a crash.
            ::close(dir);
        }
        // Comes after the rename, so a refused edit does not reach running requests. loaded is
        // moved from and must not be read below.
        rules.Replace(std::move(*loaded));
        std::string diff = LineDiff(old, text);
        LogInfo("console", "{} changed the rules", who.operatorName);
        Audit(who.operatorName, "rules.edit", def.rulesFile, diff);
        return RulesPage(who, text, "Saved; the new rules are in force.", false, 200);
    }

    // ---- rankings, payouts, metrics, audit --------------------------------------------------

    HttpReply Rankings(const Who& who, const Query& query) {
        // Holding the shared_ptr keeps this set of rules alive even if an edit replaces it while
        // the page is being built.
        std::shared_ptr<const Rules> now = rules.Current();
        // Serves twice: as the period shown when the query names none, and as the limit past which
        // the page offers no later period.
        int64_t current = RankPeriod(now->ranking, clock.NowMs());
        Result<int64_t> period = query.IntOr("period", current, 0, INT64_MAX);
        Result<int64_t> release = query.IntOr("release", def.release ? 1 : 0, 0, 1);
        if (!period || !release) {
            return Html(400, Page("Rankings", &who, "<p class=\"error\">No such period.</p>"));
        }
        Result<std::vector<PeriodRow>> rows = store.PeriodRows(*period, *release == 1, 100);
        if (!rows) {
            LogError("console", "{}: {}", who.operatorName, rows.error().message);
            return Html(500, Page("Rankings", &who, "<p class=\"error\">The store failed.</p>"));
        }
        std::string list;
        int rank = 0;
        for (const PeriodRow& row : *rows) {
            // One lookup per listed row. A player that is missing or cannot be read leaves the
            // name empty, shown as '-', and the row keeps its rank.
            Result<std::optional<PlayerRow>> player = store.FindPlayer(row.playerId);
            std::string name = player && *player ? NameOf(**player) : "";
            list += fmt::format(
                "<tr><td class=\"num\">{}</td><td>{}</td><td class=\"mono\">{}</td><td class=\"num\">{}</td>"
                "<td>{}</td><td>{}</td></tr>",
                ++rank, Esc(MaskName(name)), Esc(ShortId(row.playerId)), row.trophies, When(row.reachedMs),
                row.rewardClaimed ? "claimed" : "-");
        }
        // Arguments go by number because the period and the kind appear several times. With period
        // 7 shown and 9 current, the links lead to 6 and 8; at period 0 the back link stays at 0,
        // and at the current one "(current)" replaces the forward link. {4} is the other kind, so
        // the last link switches between release and test.
        std::string body = fmt::format(
            "<p class=\"pager\"><a href=\"/rankings?period={0}&amp;release={2}\">&larr; Period {0}</a> "
            "<strong>Period {1}</strong>{3} <a href=\"/rankings?period={1}&amp;release={4}\">{5} "
            "players</a></p>"
            "<p class=\"hint\">Once a period is over, its rank is the <code>oldrank</code> its reward "
            "reports.</p>"
            "<table id=\"ranking\"><thead><tr><th>Rank</th><th>Name</th><th>Id</th><th>Trophies</th>"
            "<th>Reached</th><th>Reward</th></tr></thead><tbody>{6}</tbody></table>",
            *period > 0 ? *period - 1 : 0, *period, *release,
            *period < current
                ? fmt::format(" <a href=\"/rankings?period={}&amp;release={}\">Period {} &rarr;</a>",
                              *period + 1, *release, *period + 1)
                : std::string(" (current)"),
            *release == 1 ? 0 : 1, *release == 1 ? "Test" : "Release",
            list.empty() ? "<tr><td colspan=\"6\">Nobody ranked in this period.</td></tr>" : list);
        return Html(200, Page(fmt::format("Rankings · {}", *release == 1 ? "release" : "test"), &who, body));
    }

    // Shared by the list and by the answer to a mark, so a client sees one shape. The amount stays
    // a whole number of fen, unlike the yuan text on the page, and the player appears by short id.
    static json PayoutJson(const PayoutRow& row) {
        return {{"id", row.id},
                {"player", ShortId(row.playerId)},
                {"withdrawal", row.withdrawalKey},
                {"amountFen", row.amount},
                {"state", row.state},
                {"attempts", row.attempts},
                {"createdMs", row.createdMs},
                {"note", row.note}};
    }

    // Also hands the accepted filter back through state, which the page uses to highlight its
    // link. An absent or empty filter means all payouts; a value outside the three states fails
    // before the store is asked and leaves state as it was.
    Result<std::vector<PayoutRow>> PayoutList(const Query& query, std::string& state) {
        Result<std::string> asked = query.Has("state") ? query.Text("state", 16) : Result<std::string>("");
        if (!asked || (!asked->empty() && *asked != "pending" && *asked != "paid" && *asked != "failed")) {
            return Fail("state is pending, paid or failed");
        }
        state = *asked;
        return store.Payouts(state, 1000);
    }

    HttpReply PayoutsPage(const Who& who, const Query& query, std::string_view message) {
        std::string state;
        Result<std::vector<PayoutRow>> rows = PayoutList(query, state);
        if (!rows) {
            return Html(400, Page("Payouts", &who,
                                  fmt::format("<p class=\"error\">{}</p>", Esc(rows.error().message))));
        }
        std::string list;
        for (const PayoutRow& row : *rows) {
            std::string actions = "-";
            // Hiding the buttons is a convenience, not the check: MarkPayoutWrite tests
            // manualPayouts again, since a request can arrive without this page.
            if (row.state == "pending" && def.manualPayouts) {
                actions.clear();
                for (std::string_view result : {"paid", "failed"}) {
                    // Each button is a form of its own with the result in a hidden field, so one
                    // click sends exactly one id and one result.
                    actions += fmt::format(
                        "<form method=\"post\" action=\"/payouts/mark\" class=\"inline\">{}<input "
                        "type=\"hidden\" "
                        "name=\"id\" value=\"{}\"><input type=\"hidden\" name=\"result\" value=\"{}\">"
                        "<button type=\"submit\" class=\"{}\">Mark {}</button></form>",
                        CsrfField(who), row.id, result, result == "failed" ? "danger" : "", result);
                }
            }
            list += fmt::format(
                "<tr class=\"{}\"><td class=\"num\">{}</td><td class=\"mono\">{}</td><td "
                "class=\"num\">{}</td>"
                "<td>{}</td><td class=\"num\">{}</td><td>{}</td><td>{}</td><td>{}</td></tr>",
                Esc(row.state), row.id, Esc(ShortId(row.playerId)), Yuan(row.amount), Esc(row.state),
                row.attempts, When(row.createdMs), Esc(row.note), actions);
        }
        std::string filters;
        // The empty entry stands for all and gets a link without a parameter. state is empty in
        // that case too, so the comparison highlights it.
        for (std::string_view s : {"", "pending", "paid", "failed"}) {
            filters += fmt::format("<a href=\"/payouts{}{}\"{}>{}</a> ", s.empty() ? "" : "?state=", s,
                                   s == state ? " class=\"current\"" : "", s.empty() ? "all" : s);
        }
        std::string body = fmt::format(
            "{}<p class=\"pager\">{}</p><p class=\"hint\">{}</p><table id=\"payouts\"><thead><tr><th>Id</th>"
            "<th>Player</th><th>Yuan</th><th>State</th><th>Unsure sends</th><th>Created</th><th>Last "
            "answer</th>"
            "<th></th></tr></thead><tbody>{}</tbody></table>",
            message.empty() ? "" : fmt::format("<p class=\"ok\" id=\"message\">{}</p>", Esc(message)),
            filters,
            def.manualPayouts
                ? "Payouts are made by hand: mark each one once it is paid, or failed (a failed payout "
                  "returns its money to the balance and is final)."
                : "The server's worker sends these to the payment service.",
            list.empty() ? "<tr><td colspan=\"8\">No payouts.</td></tr>" : list);
        return Html(200, Page("Payouts", &who, body));
    }

    // Checks the input, leaves the change itself to MarkPayout, then logs and answers. Bad input
    // gives 400; payouts not made by hand, or a mark that MarkPayout turns down, give 409. Each
    // outcome has an HTML and a JSON form.
    HttpReply MarkPayoutWrite(const Who& who, const Query& form, bool wantsJson) {
        Result<int64_t> id = form.Int("id", 1, INT64_MAX);
        const std::string* result = form.Find("result");
        bool paid = result != nullptr && *result == "paid";
        if (!id || result == nullptr || (*result != "paid" && *result != "failed")) {
            return wantsJson ? JsonAnswer(400, {{"error", "expected id and result paid|failed"}})
                             : Html(400, Page("Payouts", &who,
                                              "<p class=\"error\">Expected a payout and a result.</p>"));
        }
        if (!def.manualPayouts) {
            return wantsJson
                       ? JsonAnswer(409, {{"error", "payouts are not made by hand here (payoutProvider)"}})
                       : Html(409, Page("Payouts", &who,
                                        "<p class=\"error\">Payouts are not made by hand here.</p>"));
        }
        Result<PayoutRow> marked = MarkPayout(store, *id, paid, clock.NowMs());
        if (!marked) {
            return wantsJson
                       ? JsonAnswer(409, {{"error", marked.error().message}})
                       : Html(409,
                              Page("Payouts", &who,
                                   fmt::format("<p class=\"error\">{}</p>", Esc(marked.error().message))));
        }
        LogInfo("console", "{} marked payout {} {}", who.operatorName, *id, paid ? "paid" : "failed");
        // Reached only after the mark succeeded, so a refused one leaves no audit row. The amount
        // and short id make the row readable without looking the payout up.
        Audit(who.operatorName, paid ? "payout.mark-paid" : "payout.mark-failed",
              fmt::format("payout {}", *id),
              fmt::format("{} yuan, player {}", Yuan(marked->amount), ShortId(marked->playerId)));
        if (wantsJson) {
            return JsonAnswer(200, {{"payout", PayoutJson(*marked)}});
        }
        // Leads to the list of the state just set, where the marked payout now belongs.
        return Redirect(fmt::format("/payouts?state={}", paid ? "paid" : "failed"));
    }

    HttpReply AuditPage(const Who& who, const Query& query) {
        Result<int64_t> before = query.IntOr("before", 0, 0, INT64_MAX);
        // A bad "before" skips the store and carries its error on, so the one test below covers
        // both.
        Result<std::vector<AuditRow>> rows =
            before ? store.AuditPage(*before, kAuditPage + 1) : Result<std::vector<AuditRow>>(before.error());
        if (!rows) {
            return Html(400, Page("Audit", &who, "<p class=\"error\">No such page.</p>"));
        }
        bool more = rows->size() > static_cast<size_t>(kAuditPage);
        if (more) {
            rows->pop_back();
        }
        std::string list;
        for (const AuditRow& row : *rows) {
            // The detail goes into a pre block because a rules edit stores a diff there, whose
            // line breaks and leading spaces matter.
            list += fmt::format(
                "<tr><td class=\"num\">{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>",
                row.seq, When(row.atMs), Esc(row.operatorName), Esc(row.action), Esc(row.target),
                row.detail.empty() ? "" : fmt::format("<pre class=\"diff\">{}</pre>", Esc(row.detail)));
        }
        std::string body = fmt::format(
            "<table "
            "id=\"audit\"><thead><tr><th>Seq</th><th>At</th><th>Operator</th><th>Action</th><th>Target</th>"
            "<th>Detail</th></tr></thead><tbody>{}</tbody></table>{}",
            list.empty() ? "<tr><td colspan=\"6\">Nothing yet.</td></tr>" : list,
            more ? fmt::format("<p><a href=\"/audit?before={}\">Older rows</a></p>", rows->back().seq) : "");
        return Html(200, Page("Audit log", &who, body));
    }

    // Delivers only a frame: the script's first drawing, at its second reading, replaces the
    // waiting text. The script tag must stay after the div, because the script looks up "charts"
    // as soon as it runs.
    HttpReply MetricsPage(const Who& who) {
        std::string body =
            "<p class=\"hint\">The game listener's requests, read once a second: requests per second, "
            "latency percentiles and the share of errors, per function.</p>"
            "<div id=\"charts\" class=\"charts\"><p id=\"waiting\">Waiting for the first reading…</p></div>"
            "<script src=\"/static/metrics.js\"></script>";
        return Html(200, Page("Live metrics", &who, body));
    }

    // ---- dispatch ---------------------------------------------------------------------------

    // A page or write behind the login. Pages without a session go to the login; writes and the
    // JSON endpoints get 403.
    HttpReply Guarded(const HttpRequest& request, std::string_view queryText, bool write, bool json,
                      const std::function<HttpReply(const Who&, const Query& query)>& handle) {
        // write tells whether the route takes a POST, json whether a missing session gets 403
        // instead of the login page. A POST has to pass session, method, origin and CSRF token, in
        // that order, before handle sees the form; a GET on a read route gives handle the URL's
        // query.
        std::optional<Who> who = SessionOf(request);
        if (!who) {
            // A fetch would follow a redirect and receive the login page with status 200; a plain
            // 403 lets the caller see that the session is gone.
            if (json || request.method == HttpMethod::Post) {
                return Forbidden("log in first");
            }
            return Redirect("/login");
        }
        if (request.method == HttpMethod::Post) {
            if (!write) {
                return Forbidden("this page is read with GET");
            }
            if (!SameOrigin(request)) {
                LogWarn("console", "{}: a write from another origin was refused", who->operatorName);
                return Forbidden("a write comes from the console's own pages");
            }
            Result<Query> form = ParseForm(request.body);
            // Null both for a body that does not parse and for a form without the field, and
            // either is refused. The cookie shows who is asking; the token shows that the form
            // came from a page of this very session.
            const std::string* csrf = form ? form->Find("csrf") : nullptr;
            if (csrf == nullptr || !SameSecret(*csrf, who->csrf)) {
                LogWarn("console", "{}: a write without the session's CSRF token was refused",
                        who->operatorName);
                return Forbidden("the form is out of date: reload the page");
            }
            return handle(*who, *form);
        }
        // A GET on a write route goes on, to show the page with its form; other methods end here.
        if (write && request.method != HttpMethod::Get) {
            return Forbidden("expected GET or POST");
        }
        Result<Query> query = Query::Parse(queryText);
        if (!query) {
            return Html(400, Page("Bad request", &*who,
                                  fmt::format("<p class=\"error\">{}</p>", Esc(query.error().message))));
        }
        if (write) {
            // A page with a form shows it on GET.
            return handle(*who, Query());
        }
        return handle(*who, *query);
    }
};

// Takes def by value and moves it on, while the other arguments are kept by reference. The dummy
// password is hashed here, once per console.
Console::Console(ConsoleDef def, Store& store, LiveRules& rules, const Clock& clock,
                 const Metrics& gameMetrics)
    : impl_(std::make_unique<Impl>(std::move(def), store, rules, clock, gameMetrics)) {}

// Has to be defined where Impl is a complete type, because destroying impl_ deletes it.
Console::~Console() = default;

// The handlers capture a reference to the Impl, so the router must not run them once the console
// is destroyed. Each path is registered through add, which puts ExpectWait before the handler and
// Finish after it.
void Console::AddTo(Router& router) {
    Impl& c = *impl_;
    using Who = Impl::Who;
    auto add = [&router](std::string_view path, auto handler) {
        router.AddCallback(path, [handler](const HttpRequest& request, std::string_view queryText) {
            // Off the HTTP workers before anything is done: a handler that met a wait halfway would
            // run again from its start, and a console write is not one to do twice.
            ExpectWait();
            return Impl::Finish(handler(request, queryText));
        });
    };
    // Asking for the session here also renews it, as on any other page.
    add("/", [&c](const HttpRequest& request, std::string_view) {
        return c.SessionOf(request) ? Redirect("/players") : Redirect("/login");
    });
    add("/login", [&c](const HttpRequest& request, std::string_view) { return c.Login(request); });
    add("/logout", [&c](const HttpRequest& request, std::string_view queryText) {
        if (request.method != HttpMethod::Post) {
            return Forbidden("log out with the button");
        }
        // The inner lambda captures by reference, which holds because Guarded calls it before
        // returning and does not keep it.
        return c.Guarded(request, queryText, true, false,
                         [&](const Who& who, const Query&) { return c.Logout(request, who); });
    });
    add("/players", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, true, false, [&](const Who& who, const Query& form) {
            // Guarded gives a GET an empty Query on a write route, which looks like a form with
            // nothing in it; the null tells Players that no search was sent.
            return c.Players(request, who, request.method == HttpMethod::Post ? &form : nullptr);
        });
    });
    add("/player", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, false,
                         [&](const Who& who, const Query& query) { return c.Player(who, query, false); });
    });
    add("/player/reveal", [&c](const HttpRequest& request, std::string_view queryText) {
        // Guarded would pass a GET on to the handler with an empty form, as it does for routes
        // that show a page on GET. This one has no such page, so the GET stops here.
        if (request.method != HttpMethod::Post) {
            return c.SessionOf(request) ? Forbidden("show an id with the button") : Forbidden("log in first");
        }
        return c.Guarded(request, queryText, true, false,
                         [&](const Who& who, const Query& form) { return c.Player(who, form, true); });
    });
    add("/rules", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, true, false, [&](const Who& who, const Query& form) {
            if (request.method == HttpMethod::Post) {
                return c.EditRules(who, form);
            }
            return c.RulesPage(who, c.ReadRulesText(), "", false, 200);
        });
    });
    add("/rankings", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, false,
                         [&](const Who& who, const Query& query) { return c.Rankings(who, query); });
    });
    add("/payouts", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, false,
                         [&](const Who& who, const Query& query) { return c.PayoutsPage(who, query, ""); });
    });
    add("/payouts.json", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, true, [&](const Who&, const Query& query) {
            std::string state;
            Result<std::vector<PayoutRow>> rows = c.PayoutList(query, state);
            if (!rows) {
                return JsonAnswer(400, {{"error", rows.error().message}});
            }
            json list = json::array();
            for (const PayoutRow& row : *rows) {
                list.push_back(Impl::PayoutJson(row));
            }
            return JsonAnswer(200, {{"payouts", list}});
        });
    });
    add("/payouts/mark", [&c](const HttpRequest& request, std::string_view queryText) {
        bool wantsJson = request.Header("Accept") == "application/json";
        // Stops a GET for the same reason as /player/reveal: the buttons are on /payouts, and this
        // path has no page of its own.
        if (request.method != HttpMethod::Post) {
            return Forbidden("mark a payout with its button");
        }
        return c.Guarded(request, queryText, true, wantsJson, [&](const Who& who, const Query& form) {
            return c.MarkPayoutWrite(who, form, wantsJson);
        });
    });
    add("/metrics", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, false,
                         [&](const Who& who, const Query&) { return c.MetricsPage(who); });
    });
    add("/metrics.txt", [&c](const HttpRequest& request, std::string_view queryText) {
        // json is true although the reply is plain text: it selects the 403 that the chart script
        // looks for before it sends the browser to the login.
        return c.Guarded(request, queryText, false, true, [&](const Who&, const Query&) {
            HttpReply reply;
            reply.contentType = "text/plain; charset=utf-8";
            reply.body = c.gameMetrics.RenderText();
            return reply;
        });
    });
    add("/audit", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, false,
                         [&](const Who& who, const Query& query) { return c.AuditPage(who, query); });
    });
    add("/session.json", [&c](const HttpRequest& request, std::string_view queryText) {
        return c.Guarded(request, queryText, false, true, [&](const Who& who, const Query&) {
            // Lets a client that holds just the cookie learn the CSRF token it must send with each
            // write.
            return JsonAnswer(200, {{"operator", who.operatorName}, {"csrf", who.csrf}});
        });
    });
    // Capturing by reference is sound because the entries belong to a static table and outlive the
    // loop. No session is asked for, since the login page needs the style sheet before anybody is
    // logged in.
    for (const ConsoleAsset& asset : ConsoleAssets()) {
        add(asset.path, [&asset](const HttpRequest&, std::string_view) {
            HttpReply reply;
            reply.contentType = std::string(asset.contentType);
            reply.body = std::string(asset.body);
            return reply;
        });
    }
}

}  // namespace srv
