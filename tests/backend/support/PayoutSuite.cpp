// The payout outbox against a fake payment service, on any store (GameSuite.h): each payout is
// settled by the provider's answer (only a definite refusal fails it, and then what it took
// returns), and a SIGKILL under withdrawal load loses none and pays none twice.
#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>

#include "backend/admin/Password.h"
#include "tests/backend/support/FakePaymentService.h"
#include "tests/backend/support/GameClient.h"

namespace srv::test {
namespace {

// Follows withdrawals to their settled payouts through the running server, first with the https
// provider against a fake payment service, then with the manual provider and an operator's
// commands. A test starts a Game, makes players with ReadyToWithdraw, lets them withdraw, and
// compares separate accounts of the same money: the player's record, the ledger and payout rows
// read through a second Store, and what the service says it paid. The fake service must exist
// before the game starts, because HttpPayouts hands its URL and CA file over as server options.
// Payouts settle after the withdrawal's reply, so those tests wait in SettledPayouts before they
// check.
constexpr const char* kSecret = "0123456789abcdef-payout-test-secret";
// Builds the server options that send payouts to the fake service. The short timeout, retry and
// lease times let a payout that needs several tries settle well within the wait in SettledPayouts.
std::vector<std::string> HttpPayouts(TempDir& dir, const FakePaymentService& service) {
    std::string secretFile = dir.File("payout.secret");
    // The file ends in a newline that the service's copy of the secret lacks, so the signatures
    // match only if the server leaves it out of the key.
    WriteFileText(secretFile, std::string(kSecret) + "\n");
    ::chmod(secretFile.c_str(), 0600);
    return {"--payout-provider",      "https",    "--payout-url",       service.Url(),
            "--payout-secret-file",   secretFile, "--outbound-ca-file", service.CaFile(),
            "--outbound-timeout-sec", "0.5",      "--payout-retry-sec", "0.1",
            "--payout-lease-sec",     "1"};
}

// The player's payout rows once none is pending (waits up to 20 s).
std::vector<PayoutRow> SettledPayouts(Store& store, const std::string& playerId = "") {
    std::vector<PayoutRow> mine;
    // 400 tries, 50 ms apart, make up the 20 s.
    for (int i = 0; i < 400; ++i) {
        std::vector<PayoutRow> rows = store.Payouts("", 100000).value();
        // Each try starts afresh; otherwise a row seen pending would stay in the result beside its
        // settled self.
        mine.clear();
        bool pending = false;
        for (const PayoutRow& row : rows) {
            if (playerId.empty() || row.playerId == playerId) {
                mine.push_back(row);
                pending = pending || row.state == "pending";
            }
        }
        // No rows at all also counts as settled and returns an empty list at once, so call this
        // only after the withdrawals have been answered.
        if (!pending) {
            return mine;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "payouts still pending after 20 s";
    return mine;
}

// Runs the cases in turn on one server and one service, each with a new player and settled before
// the next begins, so the queued answers reach the payout they are meant for. Only a refusal
// proves that no money moved; after a late, garbled or absent answer the payout must be sent
// again.
TEST_P(GameSuite, SettlesEachPayoutByTheProvidersAnswerAndRefundsOnlyADefiniteRefusal) {
    TempDir dir;
    FakePaymentService service(dir.File("fake"), kSecret);
    Game game(GetParam(), dir);
    game.WriteRules(kEasyWithdrawals);
    game.Start(kMondayTenAm, HttpPayouts(dir, service));
    std::unique_ptr<Store> store = game.OpenStore();
    struct Case {
        const char* name;
        std::vector<PayBehaviour> answers;  // The service's first answers to this payout.
        const char* state;
        int64_t balanceFen;  // Of redPacketMoney once settled.
        int64_t totalFen;    // Of tixianTotal.
        int requests;        // The service got for it.
    };
    // The withdrawal moves 30 fen from redPacketMoney to tixianTotal. Paid leaves 0 and 30;
    // refused returns the amount, 30 and 0, after a single request. In the late case the service
    // pays on the first request but answers after the 0.5 s timeout, so it gets 2 requests and
    // must still have paid once.
    const Case cases[] = {
        {"paid at once", {}, "paid", 0, 30, 1},
        {"refused", {PayBehaviour::Refuse}, "failed", 30, 0, 1},
        {"paid but answered too late, then sent again", {PayBehaviour::Late}, "paid", 0, 30, 2},
        {"a garbled answer, then paid", {PayBehaviour::Garbled}, "paid", 0, 30, 2},
        {"the service down twice, then paid", {PayBehaviour::Down, PayBehaviour::Down}, "paid", 0, 30, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id = ReadyToWithdraw(game, ++n);
        // Queued before the withdrawal, since the server may send the payout as soon as its row is
        // stored, and with nothing queued the service simply pays.
        for (PayBehaviour answer : c.answers) {
            service.Then(answer);
        }
        json withdrawn = game.Login(id, 5, "&from=13");
        ASSERT_EQ(Fen(withdrawn, "tixianTotal"), 30) << withdrawn.dump();
        std::vector<PayoutRow> rows = SettledPayouts(*store, id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].state, c.state) << rows[0].note;
        // The service knows a payout by its row id in decimal. A retry carries the same id, which
        // is how a repeat can be told from a new payout.
        std::string payoutId = std::to_string(rows[0].id);
        EXPECT_EQ(service.PaidTimes(payoutId), std::string(c.state) == "paid" ? 1 : 0);
        EXPECT_EQ(service.RequestsFor(payoutId), c.requests);
        json after = game.Login(id, 1);
        EXPECT_EQ(Fen(after, "redPacketMoney"), c.balanceFen);
        EXPECT_EQ(Fen(after, "tixianTotal"), c.totalFen);
        EXPECT_EQ(LedgerBalance(*store, id, "redPacketMoney"), c.balanceFen);
        EXPECT_EQ(LedgerBalance(*store, id, "tixianTotal"), c.totalFen);
    }
    EXPECT_EQ(service.BadSignatures(), 0);
}

// Kills the server while four threads are withdrawing for 48 players, restarts it on the same data
// and checks that the ledger, the payout rows and the service agree to the fen.
TEST_P(GameSuite, PaysEveryCommittedWithdrawalExactlyOnceAfterASigkillUnderWithdrawalLoad) {
    TempDir dir;
    FakePaymentService service(dir.File("fake"), kSecret);
    service.SetDelaySec(0.02);  // Payouts are still on their way when the process dies.
    Game game(GetParam(), dir);
    game.WriteRules(kEasyWithdrawals);
    std::vector<std::string> payouts = HttpPayouts(dir, service);
    game.Start(kMondayTenAm, payouts);
    std::vector<std::string> players;
    for (int n = 0; n < 48; ++n) {
        players.push_back(ReadyToWithdraw(game, n));
    }

    std::atomic<int> answered{0};
    std::atomic<size_t> next{0};
    std::vector<std::thread> load;
    for (int t = 0; t < 4; ++t) {
        load.emplace_back([&] {
            HttpsClient client(game.CaFile());
            // The shared counter gives each index to one thread, so no player withdraws twice, and
            // a thread ends once it draws 48 or more.
            for (size_t i = next++; i < players.size(); i = next++) {
                client.Post(game.Server().Url("/Login_VOR_Test?_id=" + players[i] +
                                              "&platform=dev&release=0&ecpm=0&os=android&type=5&from=13"));
                // Counts failed requests too. After the kill the remaining posts fail, so the
                // threads run through the rest of the players and can be joined.
                answered.fetch_add(1);
            }
        });
    }
    while (answered.load() < 16) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A process ended by a signal is reported as 128 plus its number, here 137.
    EXPECT_EQ(game.Server().SignalAndWait(SIGKILL), 128 + SIGKILL);
    for (std::thread& t : load) {
        t.join();
    }

    game.Start(kMondayTenAm, payouts);  // The same database: what was pending is sent now.
    std::unique_ptr<Store> store = game.OpenStore();
    std::vector<PayoutRow> rows = SettledPayouts(*store);
    // The 16 replies seen before the kill stand for committed withdrawals. More may have been
    // committed without their reply getting out, so this is a lower bound.
    EXPECT_GE(rows.size(), 16u);
    int64_t withdrawnFen = 0;
    for (const std::string& id : players) {
        // Summed from the ledger, not from the replies, because a lost reply does not tell whether
        // its withdrawal was committed.
        withdrawnFen += LedgerBalance(*store, id, "tixianTotal");
    }
    int64_t rowsFen = 0;
    for (const PayoutRow& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.state, "paid") << row.note;
        // A payout may have been paid just before the kill while its row still said pending. It is
        // then sent again after the restart, and must not be paid a second time.
        EXPECT_EQ(service.PaidTimes(std::to_string(row.id)), 1);
        rowsFen += row.amount;
    }
    EXPECT_EQ(rowsFen, withdrawnFen) << "one payout row per committed withdrawal";
    std::map<std::string, int64_t> paid = service.Paid();
    EXPECT_EQ(paid.size(), rows.size()) << "the service paid nothing the store does not know";
    int64_t paidFen = 0;
    for (const auto& [id, fen] : paid) {
        paidFen += fen;
    }
    // Equal counts would not show a payout sent with the wrong amount; equal sums of fen do.
    EXPECT_EQ(paidFen, withdrawnFen);
}

}  // namespace
}  // namespace srv::test

namespace srv::test {
namespace {

// With the manual provider the payouts stay pending until an operator marks them. Two players
// withdraw, one payout is marked paid and the other failed, and each command is a separate run
// that talks to the live server's console.
TEST_P(GameSuite, AnOperatorListsAndMarksManualPayoutsThroughTheRunningServer) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(kEasyWithdrawals);
    std::string hash = HashPassword("correct horse battery", {.n = 1024, .r = 8, .p = 1}).value();
    // Admin port 0 asks for a free port; ConsolePort() later tells the commands which one it
    // became.
    game.Start(kMondayTenAm,
               {"--payout-provider", "manual", "--admin-port", "0", "--admin-operators", "alice=" + hash});
    std::unique_ptr<Store> store = game.OpenStore();
    std::string paidBy = ReadyToWithdraw(game, 1);
    std::string refused = ReadyToWithdraw(game, 2);
    for (const std::string& id : {paidBy, refused}) {
        ASSERT_EQ(Fen(game.Login(id, 5, "&from=13"), "tixianTotal"), 30);
    }
    // It logs in to the console as an operator, the password on stdin.
    auto cli = [&](std::vector<std::string> action, const std::string& password) {
        std::vector<std::string> args = {"payouts"};
        args.insert(args.end(), action.begin(), action.end());
        args.insert(args.end(), {"--data-dir", dir.File("data"), "--admin-port",
                                 std::to_string(game.Server().ConsolePort()), "--admin-operator", "alice"});
        return RunServerToExit(args, {}, 30.0, password + "\n");
    };
    const std::string password = "correct horse battery";

    FinishedRun listed = cli({"list"}, password);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    json list = json::parse(listed.out, nullptr, false);
    ASSERT_TRUE(list.contains("payouts")) << listed.out;
    ASSERT_EQ(list["payouts"].size(), 2u);
    std::map<std::string, int64_t> ids;  // Player -> payout id.
    // Taken from the store because the printed list must not show player ids, so it cannot tell
    // whose payout is whose.
    std::vector<PayoutRow> pending = store->Payouts("pending", 10).value();
    for (const PayoutRow& row : pending) {
        ids[row.playerId] = row.id;
    }
    for (const json& row : list["payouts"]) {
        EXPECT_EQ(row.value("state", ""), "pending");
    }
    EXPECT_THAT(listed.out, ::testing::Not(::testing::HasSubstr(paidBy))) << "ids are credentials";

    struct Step {
        const char* what;
        std::vector<std::string> action;
        int exitCode;
        std::string player;
        int64_t balanceFen;
        int64_t totalFen;
    };
    // The order matters: the third step marks a payout that the first has already settled, so it
    // must exit with 1 and leave 0 and 30 as they were. The last step has no player of its own;
    // paidBy is there to show that a failed mark moves no money.
    const Step steps[] = {
        {"paid by hand", {"mark-paid", std::to_string(ids[paidBy])}, 0, paidBy, 0, 30},
        {"failed: the amount returns", {"mark-failed", std::to_string(ids[refused])}, 0, refused, 30, 0},
        {"a second mark of a settled payout", {"mark-failed", std::to_string(ids[paidBy])}, 1, paidBy, 0, 30},
        {"an unknown payout", {"mark-paid", "999999"}, 1, paidBy, 0, 30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        FinishedRun run = cli(step.action, password);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.out << run.err;
        json record = game.Login(step.player, 1);
        EXPECT_EQ(Fen(record, "redPacketMoney"), step.balanceFen);
        EXPECT_EQ(Fen(record, "tixianTotal"), step.totalFen);
        EXPECT_EQ(LedgerBalance(*store, step.player, "tixianTotal"), step.totalFen);
    }
    EXPECT_EQ(store->FindPayout(ids[paidBy]).value()->state, "paid");
    EXPECT_EQ(store->FindPayout(ids[refused]).value()->state, "failed");
    std::vector<std::string> marks;
    std::vector<AuditRow> audit = store->AuditPage(0, 20).value();
    for (const AuditRow& row : audit) {
        // Other actions may be audited as well, so only the payout marks are compared.
        if (row.action.starts_with("payout.")) {
            marks.push_back(row.action + " " + row.target + " by " + row.operatorName);
        }
    }
    EXPECT_EQ(marks,
              (std::vector<std::string>{fmt::format("payout.mark-failed payout {} by alice", ids[refused]),
                                        fmt::format("payout.mark-paid payout {} by alice", ids[paidBy])}))
        << "each mark that moved a payout is audited, newest first; refused marks are not";

    // The same action as the first list, so the wrong password alone accounts for exit code 1. The
    // reason is expected on standard output.
    FinishedRun refusedRun = cli({"list"}, "not the password");
    EXPECT_EQ(refusedRun.exitCode, 1);
    EXPECT_THAT(refusedRun.out, ::testing::HasSubstr("wrong name or password"));
}

}  // namespace
}  // namespace srv::test
