// The console as an operator uses it: logging in, finding players, reading the ledger, editing
// the rules, and what it refuses. One Chromium serves the whole program; each test has a server
// of its own and a fresh browser context. Every page visited is kept as a screenshot under
// <build>/artifacts/console/.
#include "tests/backend/support/ConsoleSuite.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "backend/ServerLog.h"
#include "backend/admin/Password.h"
#include "backend/http/LocalCertificates.h"
#include "backend/http/OutboundHttps.h"
#include "tests/backend/support/Browser.h"
#include "tests/backend/support/GameClient.h"

namespace srv::test {

// GoogleTest reports a parameterized suite that nobody instantiates as a failure; this lets a
// program link these tests without instantiating them.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConsoleSuite);

namespace {

constexpr const char* kPassword = "correct horse battery";
// The tests ask for grant 19 many times in a row and expect 30 fen each time, so pacing and the
// packet rule are off and the cap is far above what they collect.
constexpr const char* kGrantRules = R"({"grants": {"19": {"amountFen": 30, "dailyCap": 10000}},
    "videos": {"pacing": false}, "play": {"packetRule": false}})";

// One certificate for every server of the program, so the one browser can trust its key alone.
const std::string& SharedTlsDir() {
    static TempDir dir("brightlake-console-tls");
    // Runs once, on the first call, and after dir, which it uses. It checks with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static std::string made = [] {
        eng::Result<LocalCertificates> certificates = EnsureLocalCertificates(dir.File("tls"));
        EXPECT_TRUE(certificates.has_value()) << certificates.error().message;
        return dir.File("tls");
    }();
    return made;
}

// Both operators share kPassword and one hash, which is computed once for the program. The setting
// reads "alice=<hash>,bob=<hash>".
const std::string& OperatorsSetting() {
    static std::string setting = [] {
        std::string hash = HashPassword(kPassword).value();
        return "alice=" + hash + ",bob=" + hash;
    }();
    return setting;
}

// A file that cannot be opened gives an empty text and no error, so a check that something is
// absent from it needs another check that something is present.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A JSON string is also a valid script literal, so quotes and backslashes in the text cannot end
// it early. Pass every value put into a script through here.
std::string Js(const std::string& text) {
    return json(text).dump();
}

// One game server with its console, and the browser tab that looks at it. Construct it, call
// Start, then check Page() for null before using any helper that drives the tab, since those
// helpers use it unchecked. The directory is held by reference and must outlive this object.
class Console {
public:
    Console(const GameBackend& backend, TempDir& dir, const char* rules = kGrantRules)
        : dir_(dir), game_(backend, dir), backend_(backend.name) {
        std::filesystem::create_directories(dir.File("data"));
        // Done before Start, so the server finds the shared certificate already in its data
        // directory and serves the key the browser was told to trust.
        std::filesystem::copy(SharedTlsDir(), dir.File("data") + "/tls",
                              std::filesystem::copy_options::recursive);
        game_.WriteRules(rules);
    }

    Game& GameSide() { return game_; }

    void Start() {
        // Port 0 lets the system choose a free port, which ConsolePort reports afterwards. With
        // the manual provider a payout stays pending until an operator marks it.
        game_.Start(kMondayTenAm, {"--admin-port", "0", "--admin-operators", OperatorsSetting(),
                                   "--payout-provider", "manual"});
        ASSERT_GT(game_.Server().ConsolePort(), 0) << game_.Server().Stdout();
    }

    // Has no trailing slash, because the tests also send it as the Origin header, where it must
    // match exactly.
    std::string Origin() { return fmt::format("https://127.0.0.1:{}", game_.Server().ConsolePort()); }
    std::string Url(const std::string& path) { return Origin() + path; }
    std::string RulesFile() const { return dir_.File("rules.json"); }

    // A tab of the program's browser; the test skips where there is no Chromium.
    BrowserPage* Page() {
        // The tab is opened on the first call and then kept. With no browser this records a
        // failure and gives nullptr, on which the tests return early.
        if (!page_) {
            std::string why;
            Browser* browser = Browser::Shared(SharedTlsDir() + "/server.pem", &why);
            if (browser == nullptr) {
                ADD_FAILURE() << why;
                return nullptr;
            }
            eng::Result<std::unique_ptr<BrowserPage>> page = browser->NewPage();
            EXPECT_TRUE(page.has_value()) << page.error().message;
            if (page) {
                page_ = std::move(*page);
            }
        }
        return page_.get();
    }

    void Shot(const std::string& name) {
        // The backend's name leads the file name, so runs of the same test on different stores do
        // not overwrite each other's pictures.
        std::string path =
            std::string(BRIGHTLAKE_BINARY_DIR) + "/artifacts/console/" + backend_ + "-" + name + ".png";
        eng::Result<void> taken = Page()->Screenshot(path);
        EXPECT_TRUE(taken.has_value()) << taken.error().message;
    }

    // A failed script is recorded and gives a JSON null, so the test goes on, and a comparison
    // with the expected value fails as well.
    json Eval(const std::string& script) {
        eng::Result<json> value = Page()->Eval(script);
        EXPECT_TRUE(value.has_value()) << script << ": " << value.error().message;
        return value ? *value : json();
    }
    // Only for scripts that load a new document. One that stays on the page waits out the full
    // timeout and fails.
    void Submit(const std::string& script) {
        eng::Result<void> done = Page()->EvalAndWait(script);
        EXPECT_TRUE(done.has_value()) << script << ": " << done.error().message;
    }
    void Go(const std::string& path) {
        eng::Result<void> done = Page()->Go(Url(path));
        EXPECT_TRUE(done.has_value()) << path << ": " << done.error().message;
    }
    std::string Path() { return Eval("location.pathname").get<std::string>(); }
    // A selector that matches nothing gives an empty string, just like an empty element. The
    // doubled braces are fmt's escape for single ones.
    std::string Text(const std::string& selector) {
        json text = Eval(fmt::format("(document.querySelector({}) || {{}}).innerText || ''", Js(selector)));
        return text.is_string() ? text.get<std::string>() : "";
    }

    // Reaching /players is the proof of success, as a refused login does not lead there. The
    // ASSERT leaves only this helper, not the calling test.
    void LogIn(const std::string& name = "alice") {
        Go("/login");
        Submit(
            fmt::format("document.querySelector('[name=name]').value = {}; "
                        "document.querySelector('[name=password]').value = {};"
                        "document.querySelector('form.login').submit()",
                        Js(name), Js(kPassword)));
        ASSERT_EQ(Path(), "/players") << Text("main");
    }
    void Search(const std::string& query) {
        Go("/players");
        Submit(fmt::format(
            "document.querySelector('[name=q]').value = {}; document.querySelector('form.search').submit()",
            Js(query)));
    }
    // A write as a page's script could send it, with the CSRF token given (or none): its status.
    int PostForm(const std::string& path, const std::string& fields) {
        // The fetch runs inside the page, so it carries the page's own cookies and origin. With
        // redirect set to manual the browser hides the status of a redirect, so any redirect is
        // reported as 303. The fields are a script object, not a form string: "{id: 1}" and not
        // "id=1".
        return Eval(fmt::format(
                        "fetch({}, {{method: 'POST', body: new URLSearchParams({}), redirect: 'manual'}})"
                        ".then(r => r.type === 'opaqueredirect' ? 303 : r.status)",
                        Js(path), fields))
            .get<int>();
    }

private:
    TempDir& dir_;
    Game game_;
    std::string backend_;
    // Declared last and so destroyed first: the tab closes while its server still exists.
    std::unique_ptr<BrowserPage> page_;
};

// Gives the player's whole balance after the grant, not the amount just paid: a first grant of 30
// gives 30, and one of 55 after it gives 85.
int64_t Grant(Game& game, const std::string& id) {
    return Fen(game.Login(id, 4, "&from=19"), "redPacketMoney");
}

TEST_P(ConsoleSuite, AnOperatorFindsPlayersByIdPrefixAndNameAndReadsTheLedgerWithNoFullIdInUrlsOrLogs) {
    TempDir dir;
    Console console(GetParam(), dir);
    console.Start();
    Game& game = console.GameSide();
    std::string id = game.Register();
    // A second player, whose id must stay out of the URLs and the log just as the first one's
    // must.
    std::string other = game.Register("dev:fedcba9876543210fedcba9876543210");
    // Three grants, for the three ledger rows expected on the player's page below.
    for (int i = 0; i < 3; ++i) {
        Grant(game, id);
    }
    game.Post("/Brightlake_Get?userid=" + id + "&name=Tester");
    if (console.Page() == nullptr) {
        return;
    }

    console.Go("/login");
    console.Shot("login");
    console.LogIn();
    // Eight hex digits are enough to search by id; further down, seven are refused with an error.
    console.Search(id.substr(0, 8));
    EXPECT_NE(console.Text("table").find(ShortId(id)), std::string::npos) << console.Text("main");
    EXPECT_NE(console.Text("table").find("T**"), std::string::npos) << "names are masked";
    console.Shot("players");

    console.Submit("document.querySelector('table a').click()");
    EXPECT_EQ(console.Path(), "/player");
    EXPECT_EQ(console.Eval("document.querySelectorAll('#ledger tbody tr').length"), 3);
    EXPECT_NE(console.Text("#ledger").find("redPacketMoney"), std::string::npos);
    // Searches the whole markup and not only the visible text, so an id in a link or a hidden
    // field would fail this too.
    EXPECT_EQ(console.Eval("document.documentElement.outerHTML.includes(" + Js(id) + ")"), false)
        << "the player's page shows the id shortened until asked";
    console.Shot("player");

    console.Search("Tester");
    EXPECT_EQ(console.Eval("document.querySelectorAll('table tbody tr').length"), 1);
    EXPECT_NE(console.Text("table").find(ShortId(id)), std::string::npos);
    console.Search(id.substr(0, 7));
    EXPECT_NE(console.Text(".error").find("8 hex digits"), std::string::npos);

    console.Search(id.substr(0, 8));
    console.Submit("document.querySelector('table a').click()");
    // Showing the full id is an action of its own: it loads a new page, and the audit page must
    // then list it as player.reveal.
    console.Submit("document.getElementById('reveal').click()");
    EXPECT_EQ(console.Text("#full-id"), id);
    console.Go("/audit");
    EXPECT_NE(console.Text("#audit").find("player.reveal"), std::string::npos);
    console.Shot("audit");

    for (const char* page : {"rankings", "payouts"}) {
        console.Go(std::string("/") + page);
        EXPECT_EQ(console.Path(), std::string("/") + page);
        console.Shot(page);
    }
    console.Go("/metrics");
    // The charts need several samples with activity, so about 3 seconds of grants run while the
    // page draws. Meanwhile the main thread touches only the browser, which leaves the game client
    // to this thread.
    std::thread traffic([&] {
        for (int i = 0; i < 30; ++i) {
            Grant(game, id);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    eng::Result<void> drawn = console.Page()->WaitFor(
        "[...document.querySelectorAll('#charts svg polyline')].some(l => l.points.length >= 3)");
    // Joined before the result is checked, because the thread uses this test's locals by
    // reference.
    traffic.join();
    EXPECT_TRUE(drawn.has_value()) << drawn.error().message;
    console.Shot("metrics");
    console.Go("/rules");
    console.Shot("rules");

    eng::Result<std::vector<std::string>> history = console.Page()->History();
    ASSERT_TRUE(history.has_value()) << history.error().message;
    // Makes sure the loop below has addresses to check; with an empty history it would pass
    // without checking anything.
    EXPECT_GT(history->size(), 10u);
    std::string log = game.Server().Stderr();
    for (const std::string& full : {id, other}) {
        for (const std::string& url : *history) {
            EXPECT_EQ(url.find(full), std::string::npos) << url;
        }
        EXPECT_EQ(log.find(full), std::string::npos) << "a full id in the log";
    }
}

TEST_P(ConsoleSuite, ARulesEditPaysTheNewAmountOnTheNextGrantAndAnInvalidEditLeavesTheOldInForce) {
    TempDir dir;
    Console console(GetParam(), dir);
    console.Start();
    Game& game = console.GameSide();
    std::string id = game.Register();
    ASSERT_EQ(Grant(game, id), 30);
    if (console.Page() == nullptr) {
        return;
    }
    console.LogIn();
    // Opens the rules page afresh each time, so it edits the text in force at that moment. The new
    // document also lets the script declare its constants again on the second run.
    auto edit = [&](int amount) {
        console.Go("/rules");
        console.Submit(
            fmt::format("const area = document.getElementById('rules'); const rules = JSON.parse(area.value);"
                        "rules.grants['19'].amountFen = {}; area.value = JSON.stringify(rules, null, 2);"
                        "document.getElementById('save').click()",
                        amount));
    };
    edit(55);
    EXPECT_NE(console.Text("#message").find("in force"), std::string::npos) << console.Text("main");
    console.Shot("rules-saved");
    // The next grant pays the new amount without a restart: 30 + 55 = 85.
    EXPECT_EQ(Grant(game, id), 30 + 55);

    edit(-5);
    EXPECT_NE(console.Text("#message").find("amountFen"), std::string::npos) << console.Text("main");
    EXPECT_NE(console.Text("#message").find("unchanged"), std::string::npos);
    console.Shot("rules-refused");
    // The refused edit changed nothing, so this grant pays 55 again and the balance is 140; had -5
    // come into force, it would be 80.
    EXPECT_EQ(Grant(game, id), 30 + 55 + 55);
    // The file must agree with the rules in force: the accepted amount is there and the refused
    // one is not.
    EXPECT_NE(ReadText(console.RulesFile()).find("55"), std::string::npos);
    EXPECT_EQ(ReadText(console.RulesFile()).find("-5"), std::string::npos);
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(console.RulesFile()).parent_path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << "a refused edit left its temporary file";
    }

    console.Go("/audit");
    std::string audit = console.Text("#audit");
    EXPECT_NE(audit.find("rules.edit"), std::string::npos);
    // The audit entry shows the edit as a diff. The removed line is the first line of kGrantRules,
    // with its spacing, and the added one has the form JSON.stringify gave it.
    EXPECT_NE(audit.find("-{\"grants\": {\"19\": {\"amountFen\": 30"), std::string::npos) << audit;
    EXPECT_NE(audit.find("\"amountFen\": 55"), std::string::npos) << audit;
    EXPECT_NE(audit.find("alice"), std::string::npos);
}

TEST_P(ConsoleSuite, RefusesEveryPageAndWriteWithoutASessionAndEveryWriteWithoutItsCsrfToken) {
    TempDir dir;
    Console console(GetParam(), dir);
    console.Start();
    Game& game = console.GameSide();
    std::string id = game.Register();

    HttpsClient anonymous(game.CaFile());
    // The right origin is sent, so that what these requests lack is the session and not the
    // origin.
    anonymous.AddHeader("Origin: " + console.Origin());
    for (const char* page :
         {"/players", "/player?row=1", "/rules", "/rankings", "/payouts", "/metrics", "/audit"}) {
        EXPECT_EQ(anonymous.Get(console.Url(page)).status, 303) << page << " goes to the login";
    }
    // The data addresses answer 403 where the pages redirect, so a script gets a plain refusal and
    // not a login page.
    for (const char* data : {"/payouts.json", "/metrics.txt", "/session.json"}) {
        EXPECT_EQ(anonymous.Get(console.Url(data)).status, 403) << data;
    }
    for (const char* write : {"/players", "/player/reveal", "/rules", "/payouts/mark", "/logout"}) {
        // The fields of all five forms are sent together, so that none of the writes is refused
        // merely for a missing field.
        EXPECT_EQ(anonymous.Post(console.Url(write), "csrf=x&row=1&id=1&result=paid&rules=%7B%7D").status,
                  403)
            << write;
    }
    EXPECT_EQ(anonymous.Get(game.Server().Url("/players")).status, 404)
        << "the game's port serves no console";

    // A logged-in operator's cookie and token, sent from a page of another origin.
    HttpsClient operatorClient(game.CaFile());
    operatorClient.AddHeader("Origin: " + console.Origin());
    // Asking for JSON makes the login answer 200 with the session and CSRF token in its body; a
    // login without this header answers with a redirect.
    operatorClient.AddHeader("Accept: application/json");
    HttpsReply session =
        operatorClient.Post(console.Url("/login"), "name=alice&password=" + QueryEncode(kPassword));
    ASSERT_EQ(session.status, 200) << session.body;
    json tokens = json::parse(session.body);
    HttpsClient elsewhere(game.CaFile());
    // Cookie and token are both genuine and only the origin is foreign, so the 403 below can come
    // from nothing else. The GET with the same cookie then shows that the session was valid.
    elsewhere.AddHeader("Cookie: __Host-bl_console=" + tokens["session"].get<std::string>());
    elsewhere.AddHeader("Origin: https://example.com");
    std::string edit = "rules=%7B%7D&csrf=" + tokens["csrf"].get<std::string>();
    EXPECT_EQ(elsewhere.Post(console.Url("/rules"), edit).status, 403) << "another origin";
    HttpsClient sameOrigin(game.CaFile());
    sameOrigin.AddHeader("Cookie: __Host-bl_console=" + tokens["session"].get<std::string>());
    EXPECT_EQ(sameOrigin.Get(console.Url("/session.json")).status, 200) << "the session itself is good";

    if (console.Page() == nullptr) {
        return;
    }
    console.LogIn();
    std::string before = ReadText(console.RulesFile());
    // These are valid rules with an amount of 99, so only the token stands between them and being
    // saved. Had one got through, the grant below would pay 99 and not 30.
    std::string changed = R"({"grants": {"19": {"amountFen": 99, "dailyCap": 10000}}})";
    EXPECT_EQ(console.PostForm("/rules", "{rules: " + Js(changed) + ", csrf: 'wrong'}"), 403);
    EXPECT_EQ(console.PostForm("/rules", "{rules: " + Js(changed) + "}"), 403);
    EXPECT_EQ(console.PostForm("/logout", "{}"), 403);
    EXPECT_EQ(ReadText(console.RulesFile()), before);
    EXPECT_EQ(Grant(game, id), 30) << "the rules in force are unchanged";
    console.Go("/audit");
    EXPECT_EQ(console.Text("#audit").find("rules.edit"), std::string::npos);

    // Logging out ends the session on the server, not only in the browser.
    std::string csrf =
        console.Eval("fetch('/session.json').then(r => r.json()).then(j => j.csrf)").get<std::string>();
    console.Submit("document.querySelector('form.logout button').click()");
    EXPECT_EQ(console.Path(), "/login");
    // The token was read before the logout, while the session could still give it. It was right
    // then, and is refused now because its session has ended.
    EXPECT_EQ(console.PostForm("/rules", "{rules: " + Js(changed) + ", csrf: " + Js(csrf) + "}"), 403);
    console.Go("/players");
    EXPECT_EQ(console.Path(), "/login");
}

TEST_P(ConsoleSuite, MarksAManualPayoutPaidAndAnotherFailedOnceEachRefundingTheFailedOneAuditedByName) {
    TempDir dir;
    Console console(GetParam(), dir, kEasyWithdrawals);
    console.Start();
    Game& game = console.GameSide();
    std::string paid = ReadyToWithdraw(game, 1);
    std::string failed = ReadyToWithdraw(game, 2);
    for (const std::string& id : {paid, failed}) {
        // Each player withdraws 30 fen, which leaves two pending payouts for the operator to
        // settle.
        ASSERT_EQ(Fen(game.Login(id, 5, "&from=13"), "tixianTotal"), 30);
    }
    std::unique_ptr<Store> store = game.OpenStore();
    std::map<std::string, std::string> payout;  // Player -> payout id.
    std::vector<PayoutRow> pending = store->Payouts("pending", 10).value();
    for (const PayoutRow& row : pending) {
        payout[row.playerId] = std::to_string(row.id);
    }
    // Both ids must be present, because operator[] below would quietly add an empty one for a
    // missing player.
    ASSERT_EQ(payout.size(), 2u);
    if (console.Page() == nullptr) {
        return;
    }
    console.LogIn("bob");
    // The payout's row on the page shown: its state, and the results its buttons offer.
    auto row = [&](const std::string& id) {
        // Gives an empty array when the payout has no row on the page, so a comparison shows the
        // difference instead of a script error.
        return console.Eval(fmt::format(
            "(r => r ? [r.cells[3].textContent, ...[...r.querySelectorAll('button')].map(b => b.textContent)]"
            " : [])([...document.querySelectorAll('#payouts tbody tr')]"
            ".find(r => r.cells[0].textContent === {}))",
            Js(id)));
    };
    auto click = [&](const std::string& id, const std::string& result) {
        // Finds the form by the result it would send and presses that form's button. If the row or
        // the form is missing, the script throws and Submit records it.
        console.Submit(fmt::format(
            "[...document.querySelectorAll('#payouts tbody tr')].find(r => r.cells[0].textContent === {})"
            ".querySelector('input[name=result][value={}]').form.querySelector('button').click()",
            Js(id), result));
    };

    console.Go("/payouts?state=pending");
    EXPECT_EQ(row(payout[paid]), json::array({"pending", "Mark paid", "Mark failed"}));
    EXPECT_EQ(row(payout[failed]), json::array({"pending", "Mark paid", "Mark failed"}));
    console.Shot("payouts-pending");
    click(payout[paid], "paid");
    EXPECT_EQ(console.Path(), "/payouts");
    // The array holds the state alone: a settled payout offers no buttons.
    EXPECT_EQ(row(payout[paid]), json::array({"paid"})) << console.Text("main");

    console.Go("/payouts?state=pending");
    click(payout[failed], "failed");
    EXPECT_EQ(row(payout[failed]), json::array({"failed"})) << "a failed payout is final: no retry";
    console.Shot("payouts-failed");

    std::string csrf =
        console.Eval("fetch('/session.json').then(r => r.json()).then(j => j.csrf)").get<std::string>();
    // Each payout is sent the opposite of its result, with a valid session and token, so the 409
    // comes from its being settled already.
    for (const auto& [id, result] : {std::pair{payout[paid], "failed"}, std::pair{payout[failed], "paid"}}) {
        EXPECT_EQ(console.PostForm("/payouts/mark", fmt::format("{{id: {}, result: '{}', csrf: {}}}", Js(id),
                                                                result, Js(csrf))),
                  409)
            << "payout " << id << " was settled already";
    }
    console.Go("/payouts");
    EXPECT_EQ(console.Eval("document.querySelectorAll('#payouts button').length"), 0);
    EXPECT_EQ(row(payout[paid]), json::array({"paid"}));
    EXPECT_EQ(row(payout[failed]), json::array({"failed"}));

    struct Balance {
        std::string id;
        int64_t moneyFen;
        int64_t withdrawnFen;
    };
    // The paid player has 0 left and 30 withdrawn; the failed one has the 30 back and nothing
    // withdrawn. The ledger's sum must agree with the balance the game reports.
    for (const Balance& b : {Balance{paid, 0, 30}, Balance{failed, 30, 0}}) {
        json record = game.Login(b.id, 1);
        EXPECT_EQ(Fen(record, "redPacketMoney"), b.moneyFen) << b.id;
        EXPECT_EQ(Fen(record, "tixianTotal"), b.withdrawnFen) << b.id;
        EXPECT_EQ(LedgerBalance(*store, b.id, "redPacketMoney"), b.moneyFen) << b.id;
    }

    console.Go("/audit");
    // Joins the cells for operator, action and target into one line. Four marks were sent but two
    // were refused, so two lines remain, the failed payout's first because it was settled last.
    EXPECT_EQ(console.Eval("[...document.querySelectorAll('#audit tbody tr')]"
                           ".filter(r => r.cells[3].textContent.startsWith('payout.'))"
                           ".map(r => [2, 3, 4].map(i => r.cells[i].textContent).join(' '))"),
              json::array({"bob payout.mark-failed payout " + payout[failed],
                           "bob payout.mark-paid payout " + payout[paid]}))
        << "each mark that settled a payout, newest first; the refused ones are not";
    EXPECT_TRUE(game.LogShows("bob marked payout " + payout[paid] + " paid"));
}

TEST_P(ConsoleSuite, ThrottlesLoginsAfterTenFailuresPerAddressAndPerOperator) {
    TempDir dir;
    Console console(GetParam(), dir);
    console.Start();
    if (console.Page() == nullptr) {
        return;
    }
    console.Go("/login");
    auto login = [&](const std::string& name, const std::string& password) {
        return console.PostForm("/login", "{name: " + Js(name) + ", password: " + Js(password) + "}");
    };
    // Ten wrong passwords are each answered with 401, so the limit takes effect on the eleventh
    // attempt.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(login("alice", "guess " + std::to_string(i)), 401) << i;
    }
    EXPECT_EQ(login("alice", kPassword), 429) << "the right password waits too";
    // bob has not failed once; he is refused because the ten failures also count against the
    // address.
    EXPECT_EQ(login("bob", kPassword), 429) << "the same address";
    // Sends the real form as well, to see that the operator is told the reason on the page and not
    // only by a status.
    console.Submit(
        fmt::format("document.querySelector('[name=name]').value = 'alice'; "
                    "document.querySelector('[name=password]').value = {};"
                    "document.querySelector('form.login').submit()",
                    Js(kPassword)));
    EXPECT_NE(console.Text(".error").find("too many"), std::string::npos);
    console.Shot("login-throttled");

    // From another address: alice is still throttled, bob is not.
    HttpsClient elsewhere(console.GameSide().CaFile());
    elsewhere.SetSourceAddress("127.0.0.2");
    elsewhere.AddHeader("Origin: " + console.Origin());
    std::string form = fmt::format("password={}&name=", QueryEncode(kPassword));
    EXPECT_EQ(elsewhere.Post(console.Url("/login"), form + "alice").status, 429);
    EXPECT_EQ(elsewhere.Post(console.Url("/login"), form + "bob").status, 303);
}

}  // namespace
}  // namespace srv::test
