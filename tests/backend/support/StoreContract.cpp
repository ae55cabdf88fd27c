// Tests for every Store: migrations, transactions that fail or throw, lost updates under
// concurrency, and the once-only rules the tables enforce (mesids, withdrawals, rank rewards,
// identity hashes, an append-only ledger).
#include "tests/backend/support/StoreContract.h"

#include <algorithm>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "backend/routes/MesidSweeper.h"
#include "backend/rules/Calendar.h"
#include "backend/store/PlayerId.h"

namespace srv::test {

using ::testing::HasSubstr;

// Checks a Store through its public calls, once for each harness the suite is instantiated with.
// SetUp makes a harness and opens store_ from it; a fatal failure here keeps the test body from
// running. Tests create players with NewTestPlayer, change them through Commit or WithPlayer, and
// read the outcome back in later calls, so that they see what was committed. The harness also
// serves to reopen the same database and to run raw SQL past the Store.
void StoreContract::SetUp() {
    harness_ = GetParam().makeHarness();
    ASSERT_NE(harness_, nullptr);
    eng::Result<std::unique_ptr<Store>> store = harness_->Open();
    ASSERT_TRUE(store.has_value()) << store.error().message;
    store_ = std::move(store).value();
}

// Starts a player with the record "{}" at time 1000. A failure is only recorded, because the fatal
// assertions need a void function; the caller then gets an empty row.
PlayerRow StoreContract::NewTestPlayer(bool release, const std::string& wechatKey) {
    eng::Result<FoundOrCreated> made = store_->FindOrCreatePlayer(
        {.release = release, .wechatKey = wechatKey, .recordJson = "{}", .nowMs = 1000});
    EXPECT_TRUE(made.has_value()) << made.error().message;
    return made ? made->player : PlayerRow{};
}

namespace {

// The ledger test reads this time and request id back from its rows, so changing either default
// changes what it must expect.
TxStamp Stamp(int64_t nowMs = 5000) {
    return {nowMs, "req-test"};
}

// Runs body on the player and expects the transaction to have committed.
void Commit(Store& store, const std::string& id, const Store::TxBody& body, int64_t nowMs = 5000) {
    eng::Result<bool> ran = store.WithPlayer(id, Stamp(nowMs), body);
    // An error and a missing player are told apart: a result of false means that no player has
    // this id. A fatal assertion leaves only this helper, so the calling test goes on after it.
    ASSERT_TRUE(ran.has_value()) << ran.error().message;
    ASSERT_TRUE(*ran);
}

TEST_P(StoreContract, MigrationsRunOnEveryOpenAndChangeNothingTheSecondTime) {
    eng::Result<int> version = store_->SchemaVersion();
    ASSERT_TRUE(version.has_value()) << version.error().message;
    EXPECT_GE(*version, 1);
    PlayerRow player = NewTestPlayer();
    // The first store is closed before the second opens, so the player found below comes from the
    // database and not from anything the old store held.
    store_.reset();

    eng::Result<std::unique_ptr<Store>> reopened = harness_->Open();
    ASSERT_TRUE(reopened.has_value()) << reopened.error().message;
    eng::Result<int> again = (*reopened)->SchemaVersion();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *version);
    // Two layers are checked: the outer result says whether the query worked, the inner optional
    // whether the player is there.
    eng::Result<std::optional<PlayerRow>> found = (*reopened)->FindPlayer(player.id);
    ASSERT_TRUE(found.has_value() && found->has_value());
    EXPECT_EQ((*found)->recordJson, "{}");
}

// The row claims a schema version far ahead, and opening must then fail instead of running on
// tables the code does not know. The message has to name the version, so that whoever reads it
// learns the cause.
TEST_P(StoreContract, ADatabaseFromANewerServerIsRefusedByName) {
    ASSERT_TRUE(
        harness_->RawExec("INSERT INTO schema_migrations (version, description, applied_ms) "
                          "VALUES (999, 'from the future', 0)"));
    store_.reset();
    eng::Result<std::unique_ptr<Store>> reopened = harness_->Open();
    ASSERT_FALSE(reopened.has_value());
    EXPECT_THAT(reopened.error().message, HasSubstr("schema version 999"));
}

TEST_P(StoreContract, ATransactionThatFailsOrThrowsChangesNothing) {
    struct Ending {
        const char* name;
        std::function<eng::Result<void>()> finish;
    };
    // The two ways a body can end badly. They reach the caller differently, as an error result or
    // as the exception itself, but must leave the same state.
    const Ending endings[] = {
        {"returns an error", [] { return eng::Result<void>(eng::Fail("refused by the test")); }},
        {"throws", []() -> eng::Result<void> { throw std::runtime_error("thrown by the test"); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        PlayerRow player = NewTestPlayer();
        // Touches each kind of stored data before it ends, and expects each write to succeed, so
        // the checks afterwards look at work undone and not at work refused.
        auto everything = [&](PlayerTx& tx) -> eng::Result<void> {
            EXPECT_TRUE(tx.SaveRecord(R"({"stage":9})"));
            EXPECT_TRUE(tx.AddToBalance("redPacketMoney", 500));
            EXPECT_TRUE(tx.MarkMesid("m1"));
            EXPECT_TRUE(tx.AddTrophies(3, 10));
            EXPECT_TRUE(tx.RecordWithdrawal("step-1", 100));
            // The hash carries the player's id because the checks below commit the claim. A hash
            // common to both rounds would already belong to the first round's player in the
            // second.
            EXPECT_TRUE(tx.ClaimIdentity("hash-" + player.id));
            return ending.finish();
        };
        // The exception passes through WithPlayer unchanged; only the ending that returns an error
        // gets to the expectation after the call.
        try {
            eng::Result<bool> ran = store_->WithPlayer(player.id, Stamp(), everything);
            EXPECT_FALSE(ran.has_value());
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "thrown by the test");
        }

        EXPECT_EQ(store_->FindPlayer(player.id).value()->recordJson, "{}");
        EXPECT_TRUE(store_->Ledger(player.id).value().empty());
        // The board of period 3 is common to the players of both rounds, so the committed block
        // below must add no trophies, or the second round would not find it empty.
        EXPECT_TRUE(store_->TopOfPeriod(3, false, 10).value().empty());
        Commit(*store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> {
            EXPECT_EQ(tx.Balance("redPacketMoney").value(), 0);
            // A mesid, a withdrawal or an identity left behind by the undone transaction would
            // make these calls report a repeat.
            EXPECT_TRUE(tx.MarkMesid("m1").value());
            EXPECT_TRUE(tx.RecordWithdrawal("step-1", 100).value());
            EXPECT_EQ(tx.ClaimIdentity("hash-" + player.id).value(), IdentityClaim::Claimed);
            return {};
        });
    }
}

TEST_P(StoreContract, SixtyFourConcurrentTransactionsOfOnePlayerLoseNoUpdate) {
    constexpr int kRequests = 64;
    constexpr int64_t kAmount = 7;
    PlayerRow player = NewTestPlayer();
    std::latch start(kRequests);
    // Each thread writes only its own slot, so the vector needs no lock, and the main thread reads
    // it after the joins. GoogleTest then reports the failures from one thread.
    std::vector<std::string> failures(kRequests);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();  // All at once, so the transactions really overlap.
            // Half go straight to the writers, half try a read snapshot first: both paths meet.
            TxExpect expect = i % 2 == 0 ? TxExpect::Writes : TxExpect::MostlyReads;
            eng::Result<bool> ran = store_->WithPlayer(
                player.id, Stamp(),
                [&](PlayerTx& tx) -> eng::Result<void> {
                    // Read, modify, write: a lost update shows as a count below kRequests.
                    nlohmann::json record = nlohmann::json::parse(tx.Player().recordJson);
                    // The first run finds no count in "{}" and starts from 0. The body may run
                    // more than once, so it works only from what tx shows and keeps no tally
                    // outside it.
                    record["count"] = record.value("count", 0) + 1;
                    if (eng::Result<void> saved = tx.SaveRecord(record.dump()); !saved) {
                        return saved;
                    }
                    if (eng::Result<int64_t> added = tx.AddToBalance("redPacketMoney", kAmount); !added) {
                        return added.error();
                    }
                    return {};
                },
                expect);
            if (!ran || !*ran) {
                failures[i] = ran ? "no player" : ran.error().message;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& failure : failures) {
        EXPECT_EQ(failure, "");
    }

    std::vector<LedgerRow> ledger = store_->Ledger(player.id).value();
    // One row for each request: fewer means a lost grant, more means that a repeated body was
    // committed twice.
    ASSERT_EQ(ledger.size(), size_t{kRequests});
    int64_t sum = 0;
    for (const LedgerRow& row : ledger) {
        sum += row.amount;
        // The rows come oldest first, so the balances must run 7, 14, 21 and so on to 448. Two
        // transactions that started from the same balance would show the same value twice.
        EXPECT_EQ(row.balanceAfter, sum) << "row " << row.seq;
    }
    EXPECT_EQ(sum, kRequests * kAmount);
    nlohmann::json record = nlohmann::json::parse(store_->FindPlayer(player.id).value()->recordJson);
    EXPECT_EQ(record["count"], kRequests);
    // The stored balance is a third witness beside the ledger and the record's count, and must
    // agree with the ledger's sum.
    Commit(*store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_EQ(tx.Balance("redPacketMoney").value(), sum);
        return {};
    });
}

// A read that took its snapshot before a commit and ends after it must leave nothing of its older
// view behind: every later read sees the commit.
TEST_P(StoreContract, AReadThatBeganBeforeACommitLeavesNoOlderViewBehind) {
    PlayerRow player = NewTestPlayer();
    auto countOf = [](PlayerTx& tx) {
        return nlohmann::json::parse(tx.Player().recordJson).value("count", 0);
    };
    // The two latches fix the order: the reader takes its snapshot, the main thread commits, and
    // only then does the reader finish. Without them the overlap would be left to chance.
    std::latch reading(1);
    std::latch committed(1);
    // Starts at a value that countOf cannot give for this player's record, so a body that did not
    // run is not taken for one that saw 0.
    int slowSaw = -1;
    std::thread slowReader([&] {
        eng::Result<bool> ran =
            store_->WithPlayer(player.id, Stamp(), [&](PlayerTx& tx) -> eng::Result<void> {
                // More than a player row and its balances: this read needs a snapshot of its own.
                EXPECT_FALSE(tx.FindMesidReply("none").value().has_value());
                slowSaw = countOf(tx);
                // This body must stay free of writes: one that writes may be run again, and a
                // second count_down would take the latch below zero.
                reading.count_down();
                committed.wait();  // Still inside its snapshot while the write below commits.
                return {};
            });
        EXPECT_TRUE(ran && *ran);
    });
    // The commit may start only once the reader has read its count, or the reader could see 1.
    reading.wait();
    Commit(
        *store_, player.id, [](PlayerTx& tx) -> eng::Result<void> { return tx.SaveRecord(R"({"count":1})"); },
        5000);
    // Must come before the join, because the reader waits on this latch inside its transaction.
    committed.count_down();
    slowReader.join();
    // The reader saw the player as it was before the commit. Its variable may be read here because
    // the join has ended the thread.
    EXPECT_EQ(slowSaw, 0);

    // Read several times, because an older view left behind might be met by some reads and not by
    // others.
    for (int i = 0; i < 3; ++i) {
        Commit(*store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> {
            EXPECT_EQ(countOf(tx), 1) << "read " << i;
            return {};
        });
    }
}

// Writers that overlap may share one commit (SQLite batches them): one that fails or throws
// must undo only its own changes, and every other keeps its own.
TEST_P(StoreContract, OverlappingTransactionsKeepOrUndoEachOnlyItsOwnChanges) {
    // The player follows from i % 4 and the ending from i % 3. These repeat together after 12
    // requests, so in 48 each player meets each ending four times.
    constexpr int kRequests = 48;
    std::vector<PlayerRow> players;
    for (int p = 0; p < 4; ++p) {
        players.push_back(NewTestPlayer());
    }
    std::latch start(kRequests);
    std::vector<std::string> outcomes(kRequests);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const std::string& id = players[i % players.size()].id;
            try {
                eng::Result<bool> ran =
                    store_->WithPlayer(id, Stamp(), [&](PlayerTx& tx) -> eng::Result<void> {
                        // The amount names its request, and a kept one has i divisible by 3, so
                        // its amount less one is too. Request 6 grants 7 and is kept; request 7
                        // would grant 8 and is refused.
                        if (eng::Result<int64_t> added = tx.AddToBalance("redPacketMoney", 1 + i); !added) {
                            return added.error();
                        }
                        if (eng::Result<bool> marked = tx.MarkMesid(fmt::format("m{}", i)); !marked) {
                            return marked.error();
                        }
                        // The bad endings come after both writes, so there is a grant and a mesid
                        // to undo.
                        if (i % 3 == 1) {
                            return eng::Fail("refused by the test");
                        }
                        if (i % 3 == 2) {
                            throw std::runtime_error("thrown by the test");
                        }
                        return {};
                    });
                // Three outcomes are kept apart, the error text, a committed body and an unknown
                // player, so that a mismatch shows which one happened.
                outcomes[i] = !ran ? ran.error().message : (*ran ? "kept" : "no player");
            } catch (const std::runtime_error& e) {
                // Caught inside the thread, because an exception that leaves a thread's function
                // ends the whole test program.
                outcomes[i] = e.what();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<int64_t> expected(players.size(), 0);
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        if (i % 3 == 0) {
            EXPECT_EQ(outcomes[i], "kept");
            // Player 0, for example, keeps requests 0, 12, 24 and 36, which come to 1 + 13 + 25 +
            // 37 = 76.
            expected[i % players.size()] += 1 + i;
        } else {
            // Searched for as a part of the text, so a store may add words of its own around the
            // message.
            EXPECT_THAT(outcomes[i],
                        ::testing::HasSubstr(i % 3 == 1 ? "refused by the test" : "thrown by the test"));
        }
    }
    for (size_t p = 0; p < players.size(); ++p) {
        std::vector<LedgerRow> ledger = store_->Ledger(players[p].id).value();
        int64_t sum = 0;
        for (const LedgerRow& row : ledger) {
            sum += row.amount;
            // The running sum must hold with the undone grants left out, so a kept one may not
            // have started from a balance that included a grant later undone.
            EXPECT_EQ(row.balanceAfter, sum);
            EXPECT_EQ((row.amount - 1) % 3, 0) << "a refused or thrown grant left a row";
        }
        EXPECT_EQ(sum, expected[p]);
    }
    // The kept requests' mesids are taken; the undone ones' are free again.
    for (int i = 0; i < kRequests; ++i) {
        Commit(*store_, players[i % players.size()].id, [&](PlayerTx& tx) -> eng::Result<void> {
            // MarkMesid gives true for a new mesid, so it is false for kept requests such as m0
            // and m3, and true for m1 and m2. The check marks the mesid itself, so it works once
            // for each.
            EXPECT_EQ(tx.MarkMesid(fmt::format("m{}", i)).value(), i % 3 != 0) << i;
            return {};
        });
    }
}

// Most requests only read: a body that saves the record unchanged writes nothing at all.
TEST_P(StoreContract, SavingAnUnchangedRecordWritesNothing) {
    PlayerRow player = NewTestPlayer();
    Commit(
        *store_, player.id, [](PlayerTx& tx) { return tx.SaveRecord(R"({"stage":2})"); }, 6000);
    Commit(
        *store_, player.id, [](PlayerTx& tx) { return tx.SaveRecord(R"({"stage":2})"); }, 9000);
    PlayerRow stored = store_->FindPlayer(player.id).value().value();
    EXPECT_EQ(stored.recordJson, R"({"stage":2})");
    // The second save came at 9000 with the same text, so a time of 9000 here would show that the
    // row was written again.
    EXPECT_EQ(stored.updatedMs, 6000);
}

// With MostlyReads the body first runs on a read view, and its write makes the store run it again
// as a writer, hence two runs. With Writes it goes straight to the writer and runs once. Either
// way a single grant may remain.
TEST_P(StoreContract, AWritingBodyRunsTwiceUnlessExpectedToWriteAndCommitsOnce) {
    PlayerRow player = NewTestPlayer();
    struct Case {
        TxExpect expect;
        int runs;
    };
    int64_t balance = 0;
    for (Case c : {Case{TxExpect::MostlyReads, 2}, Case{TxExpect::Writes, 1}}) {
        int runs = 0;
        eng::Result<bool> ran = store_->WithPlayer(
            player.id, Stamp(),
            [&](PlayerTx& tx) -> eng::Result<void> {
                // Counted outside the transaction, so a repeated run shows here although its
                // stored effects do not. Anything else a body changes outside tx is repeated in
                // the same way.
                ++runs;
                eng::Result<int64_t> added = tx.AddToBalance("starMoney", 5);
                if (!added) {
                    return added.error();
                }
                return {};
            },
            c.expect);
        ASSERT_TRUE(ran.has_value() && *ran);
        EXPECT_EQ(runs, c.runs);
        balance += 5;
        // The balances are 5 after the first case and 10 after the second; a run committed twice
        // would already give 10 in the first.
        EXPECT_EQ(store_->Ledger(player.id).value().back().balanceAfter, balance);
    }
    EXPECT_EQ(store_->Ledger(player.id).value().size(), 2u);
}

TEST_P(StoreContract, ABalanceNeverFallsBelowZeroAndARefusedChangeWritesNothing) {
    PlayerRow player = NewTestPlayer();
    Commit(*store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_FALSE(tx.AddToBalance("starMoney", -1).has_value());
        // A change of zero is refused as an error, so the ledger gets no row without an effect.
        EXPECT_FALSE(tx.AddToBalance("starMoney", 0).has_value());
        EXPECT_EQ(tx.AddToBalance("starMoney", 100).value(), 100);
        // One more than the 100 held. The refusal must name the account, and it does not end the
        // transaction: the calls after it still work and are committed.
        eng::Result<int64_t> tooMuch = tx.AddToBalance("starMoney", -101);
        EXPECT_FALSE(tooMuch.has_value());
        EXPECT_THAT(tooMuch ? "" : tooMuch.error().message, HasSubstr("starMoney"));
        // Added to the 100 already held, this would overflow 64 bits, so it has to be refused
        // before the sum is formed or stored.
        EXPECT_EQ(tx.AddToBalance("starMoney", INT64_MAX).has_value(), false);
        // Falling to exactly zero is allowed; only going below it is refused.
        EXPECT_EQ(tx.AddToBalance("starMoney", -100).value(), 0);
        EXPECT_EQ(tx.Balance("redPacketMoney").value(), 0);  // Accounts are apart.
        return {};
    });
    std::vector<LedgerRow> ledger = store_->Ledger(player.id).value();
    // Only +100 and -100 left rows, although four refused calls were made in the same transaction.
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[1].balanceAfter, 0);
    EXPECT_EQ(ledger[0].requestId, "req-test");
    EXPECT_EQ(ledger[0].atMs, 5000);
}

// The repeat is tried in a later transaction, so the first mark must have been stored. A second
// player may use the same mesid, which shows that it is unique per player and not overall.
TEST_P(StoreContract, AMesidCountsOncePerPlayer) {
    PlayerRow first = NewTestPlayer();
    PlayerRow second = NewTestPlayer();
    Commit(*store_, first.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_TRUE(tx.MarkMesid("battle-1").value());
        return {};
    });
    Commit(*store_, first.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_FALSE(tx.MarkMesid("battle-1").value());
        EXPECT_TRUE(tx.MarkMesid("battle-2").value());
        return {};
    });
    Commit(*store_, second.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_TRUE(tx.MarkMesid("battle-1").value());
        return {};
    });
}

// Drops the answer whether the mesid was new and passes on only errors, for bodies that must
// return a result without a value.
eng::Result<void> MarkOnly(PlayerTx& tx, std::string_view mesid) {
    eng::Result<bool> marked = tx.MarkMesid(mesid);
    if (!marked) {
        return marked.error();
    }
    return {};
}

// The cutoff is exclusive: the old mesids lie at 1000 to 1004, and the one marked at exactly 5000
// stays. Five rows in batches of two go as 2, 2 and 1.
TEST_P(StoreContract, OldMesidsGoInSmallBatchesAndNewerOnesStay) {
    PlayerRow player = NewTestPlayer();
    for (int i = 0; i < 5; ++i) {
        Commit(
            *store_, player.id,
            [i](PlayerTx& tx) -> eng::Result<void> {
                EXPECT_TRUE(tx.MarkMesid(fmt::format("old-{}", i)).value());
                // A reply is stored with each old mesid, so the check below can show that it goes
                // together with its mesid.
                return tx.SaveMesidReply(fmt::format("old-{}", i), "{}");
            },
            1000 + i);
    }
    Commit(
        *store_, player.id, [](PlayerTx& tx) -> eng::Result<void> { return MarkOnly(tx, "new"); }, 5000);
    std::vector<int64_t> batches;
    // Two more rounds than needed, to show that a call with nothing left to delete returns 0 and
    // is no error.
    for (int round = 0; round < 5; ++round) {
        batches.push_back(store_->DeleteMesidsBefore(5000, 2).value());
    }
    EXPECT_EQ(batches, (std::vector<int64_t>{2, 2, 1, 0, 0}));
    Commit(*store_, player.id, [](PlayerTx& tx) -> eng::Result<void> {
        // Looked up before the mesid is marked again, so the missing reply is a result of the
        // deletion alone.
        EXPECT_FALSE(tx.FindMesidReply("old-3").value().has_value());
        EXPECT_TRUE(tx.MarkMesid("old-3").value()) << "a deleted mesid counts as new again";
        EXPECT_FALSE(tx.MarkMesid("new").value());
        return {};
    });
}

// The sweep removes what is older than the start of the current period less the margin. With an
// hour of margin, a mark 3,600,001 ms before the start goes and one 3,599,000 ms before it stays.
TEST_P(StoreContract, TheSweepKeepsAMesidForItsRankingPeriodAndTheMargin) {
    Rules rules;  // Weekly periods from Monday 2024-01-01, UTC+8.
    int64_t periodStart = RankPeriodStartMs(rules.ranking, 10);
    MesidSweeperDef def{.marginMs = 3'600'000, .batch = 2, .pauseSec = 0};
    // Three days into the weekly period 10, so the period's start, and not the present time,
    // decides what is old.
    FixedClock clock(periodStart + 3 * 86'400'000LL);
    PlayerRow player = NewTestPlayer();
    struct Mark {
        const char* mesid;
        int64_t atMs;
        bool kept;
    };
    const Mark marks[] = {
        {"two-periods-ago", periodStart - 8 * 86'400'000LL, false},
        {"last-period", periodStart - 2 * 86'400'000LL, false},
        {"just-before-the-margin", periodStart - 3'600'001, false},
        {"within-the-margin", periodStart - 3'599'000, true},
        {"this-period", periodStart + 1000, true},
    };
    for (const Mark& mark : marks) {
        Commit(
            *store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> { return MarkOnly(tx, mark.mesid); },
            mark.atMs);
    }
    // Three marks with a batch of two need more than one batch, so the result is the total over
    // the batches of one sweep.
    EXPECT_EQ(MesidSweeper::SweepOnce(*store_, rules, clock, def).value(), 3);
    Commit(*store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> {
        for (const Mark& mark : marks) {
            // A mark that was swept counts as new again, so the expected answer is the opposite of
            // kept.
            EXPECT_EQ(tx.MarkMesid(mark.mesid).value(), !mark.kept) << mark.mesid;
        }
        return {};
    });
}

// The mark is one day into the week and the clock three days in. Weekly rules put the cutoff an
// hour before the week began, so the mark stays. Daily rules put it an hour before today began,
// which is later than the mark, so it goes.
TEST_P(StoreContract, TheRunningSweeperKeepsMesidsByTheRulesReloadedSinceItStarted) {
    LiveRules live{Rules{}};  // Weekly periods from Monday 2024-01-01.
    int64_t weekStart = RankPeriodStartMs(Rules{}.ranking, 10);
    FixedClock clock(weekStart + 3 * 86'400'000LL);
    PlayerRow player = NewTestPlayer();
    Commit(
        *store_, player.id, [](PlayerTx& tx) -> eng::Result<void> { return MarkOnly(tx, "two-days-ago"); },
        weekStart + 86'400'000LL);
    // Asks by marking. While the mesid is still there this changes nothing, but once it is gone
    // the question stores it again, so after a false answer the helper cannot be asked a second
    // time.
    auto kept = [&] {
        bool seen = false;
        Commit(*store_, player.id, [&](PlayerTx& tx) -> eng::Result<void> {
            seen = !tx.MarkMesid("two-days-ago").value();
            return {};
        });
        return seen;
    };
    MesidSweeper sweeper(*store_, live, clock, {.marginMs = 3'600'000, .everySec = 3600, .pauseSec = 0});
    ASSERT_TRUE(sweeper.SweepNow().has_value());
    EXPECT_TRUE(kept()) << "marked this week";

    Rules daily;
    daily.ranking.periodDays = 1;
    // Replaced after the sweeper was built, so the second sweep passes only if the sweeper takes
    // its rules anew from live instead of keeping a copy.
    live.Replace(daily);
    ASSERT_TRUE(sweeper.SweepNow().has_value());
    EXPECT_FALSE(kept()) << "daily periods: its day ended two days ago";
}

// A repeated record or payment gives false, while an amount of 0 gives an error. Paying a
// withdrawal that was not recorded gives false as well, and does not create it.
TEST_P(StoreContract, AWithdrawalIsRecordedOnceAndPaidOnce) {
    PlayerRow player = NewTestPlayer();
    Commit(*store_, player.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_FALSE(tx.MarkWithdrawalPaid("ladder-1").value());  // Not recorded yet.
        EXPECT_TRUE(tx.RecordWithdrawal("ladder-1", 30).value());
        EXPECT_FALSE(tx.RecordWithdrawal("ladder-1", 30).value());
        EXPECT_FALSE(tx.RecordWithdrawal("ladder-2", 0).has_value());
        return {};
    });
    // Paid in a second transaction, so the record must have been stored by the first. The repeated
    // payment in the same body must already see the earlier one.
    Commit(*store_, player.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_TRUE(tx.MarkWithdrawalPaid("ladder-1").value());
        EXPECT_FALSE(tx.MarkWithdrawalPaid("ladder-1").value());
        return {};
    });
}

// The account and the release flag together name a player: the same account gets one player with
// release false and a different one with release true. A second login returns the first player and
// says that nothing was created.
TEST_P(StoreContract, AWeChatAccountKeepsOnePlayerPerRelease) {
    PlayerRow test = NewTestPlayer(false, "wx-account-1");
    EXPECT_TRUE(IsPlayerId(test.id)) << test.id;
    eng::Result<FoundOrCreated> again =
        store_->FindOrCreatePlayer({.release = false, .wechatKey = "wx-account-1"});
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->created);
    EXPECT_EQ(again->player.id, test.id);

    PlayerRow release = NewTestPlayer(true, "wx-account-1");
    EXPECT_NE(release.id, test.id);
    EXPECT_TRUE(release.release);
    EXPECT_NE(NewTestPlayer().id, NewTestPlayer().id);  // No account: always a new player.

    // Racing first logins of one account end with one player.
    constexpr int kLogins = 16;
    std::latch start(kLogins);
    std::vector<std::string> ids(kLogins);
    // Integers and not a vector of bool, which packs its flags into shared bytes that the threads
    // would then write at the same time.
    std::vector<int> created(kLogins, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kLogins; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            eng::Result<FoundOrCreated> login = store_->FindOrCreatePlayer({.wechatKey = "wx-racing"});
            // A failed login leaves its id empty, which the comparison below catches as different
            // from the others; if none succeeded, the count of created players is 0.
            if (login) {
                ids[i] = login->player.id;
                created[i] = login->created ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Exactly one of the 16 logins may say that it created the player; the others must find that
    // same one.
    EXPECT_EQ(std::count(created.begin(), created.end(), 1), 1);
    for (const std::string& id : ids) {
        EXPECT_EQ(id, ids[0]);
    }
}

// An unknown id is a normal answer and no error: the call succeeds with false and does not run the
// body. Asking must not create the player either.
TEST_P(StoreContract, AnUnknownPlayerRunsNoTransaction) {
    bool ran = false;
    eng::Result<bool> found =
        store_->WithPlayer(std::string(32, 'a'), Stamp(), [&](PlayerTx&) -> eng::Result<void> {
            ran = true;
            return {};
        });
    ASSERT_TRUE(found.has_value()) << found.error().message;
    EXPECT_FALSE(*found);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(store_->FindPlayer(std::string(32, 'a')).value().has_value());
}

TEST_P(StoreContract, RankingOrdersByTrophiesThenArrivalAmongPlayersOfOneRelease) {
    constexpr int64_t kPeriod = 2815;
    PlayerRow early = NewTestPlayer();
    PlayerRow late = NewTestPlayer();
    PlayerRow best = NewTestPlayer();
    PlayerRow other = NewTestPlayer(true);
    // Each call is a transaction of its own at the given time, and checks that AddTrophies returns
    // the total for the period, not the amount just added.
    auto add = [&](const PlayerRow& player, int64_t trophies, int64_t atMs, int64_t expectedTotal) {
        Commit(
            *store_, player.id,
            [&](PlayerTx& tx) -> eng::Result<void> {
                EXPECT_EQ(tx.AddTrophies(kPeriod, trophies).value(), expectedTotal);
                return {};
            },
            atMs);
    };
    add(early, 4, 100, 4);
    // Brings early to 10 at time 200. late reaches the same 10 at 300, so the tie is settled in
    // favour of early.
    add(early, 6, 200, 10);
    add(late, 10, 300, 10);
    add(best, 20, 400, 20);
    // The highest score belongs to a player of the other release. It must not appear in the list
    // below, nor push anyone there down.
    add(other, 50, 500, 50);

    std::vector<RankRow> top = store_->TopOfPeriod(kPeriod, false, 10).value();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].playerId, best.id);
    EXPECT_EQ(top[1].playerId, early.id);
    EXPECT_EQ(top[2].playerId, late.id);
    EXPECT_EQ(top[2].trophies, 10);
    EXPECT_EQ(store_->TopOfPeriod(kPeriod, false, 1).value().size(), 1u);
    // Agrees with the third place in the list. The player of the other release is first among its
    // own, so ranks are counted within one release.
    EXPECT_EQ(store_->RankOf(late.id, kPeriod).value(), 3);
    EXPECT_EQ(store_->RankOf(other.id, kPeriod).value(), 1);
    // Without trophies in a period a player has no rank there, which is an empty value and not an
    // error or a last place.
    EXPECT_FALSE(store_->RankOf(best.id, kPeriod + 1).value().has_value());
    EXPECT_TRUE(store_->TopOfPeriod(kPeriod + 1, false, 10).value().empty());
}

// The first claim is refused because the player has no trophies in period 7. Trophies added in the
// same transaction already count for the next claim, and the claim for 7 does not use up the one
// for 8.
TEST_P(StoreContract, ARankRewardIsClaimedOncePerPeriodByRankedPlayersOnly) {
    PlayerRow player = NewTestPlayer();
    Commit(*store_, player.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_FALSE(tx.ClaimRankReward(7).value());  // No trophies in period 7.
        EXPECT_TRUE(tx.AddTrophies(7, 1));
        EXPECT_TRUE(tx.AddTrophies(8, 1));
        EXPECT_TRUE(tx.ClaimRankReward(7).value());
        EXPECT_FALSE(tx.ClaimRankReward(7).value());
        EXPECT_TRUE(tx.ClaimRankReward(8).value());
        return {};
    });
}

// Repeating one's own claim is told apart from meeting another player's, so a retry by the owner
// need not be treated as a conflict. The hash is unique across players, unlike a mesid.
TEST_P(StoreContract, AnIdentityHashBelongsToTheFirstPlayerWhoClaimsIt) {
    PlayerRow first = NewTestPlayer();
    PlayerRow second = NewTestPlayer();
    Commit(*store_, first.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_EQ(tx.ClaimIdentity("keyed-hash").value(), IdentityClaim::Claimed);
        EXPECT_EQ(tx.ClaimIdentity("keyed-hash").value(), IdentityClaim::AlreadyMine);
        return {};
    });
    Commit(*store_, second.id, [](PlayerTx& tx) -> eng::Result<void> {
        EXPECT_EQ(tx.ClaimIdentity("keyed-hash").value(), IdentityClaim::HeldByOther);
        return {};
    });
}

TEST_P(StoreContract, TheSchemaRefusesToRewriteTheLedgerOrOverdrawIt) {
    PlayerRow player = NewTestPlayer();
    Commit(*store_, player.id, [](PlayerTx& tx) -> eng::Result<void> {
        // Gives the UPDATE and the DELETE a row to hit; on an empty table they would change
        // nothing and could succeed.
        EXPECT_TRUE(tx.AddToBalance("tixianTotal", 5));
        return {};
    });
    // clang-format off
    const char* refused[] = {
        "UPDATE ledger SET amount = 1000",
        "DELETE FROM ledger",
        "INSERT INTO ledger (player_id, kind, amount, balance_after, request_id, at_ms) "
        "SELECT id, 'tixianTotal', -10, -5, 'forged', 0 FROM players",
    };
    // clang-format on
    for (const char* sql : refused) {
        // Raw SQL goes past the Store's own checks, so the refusal must come from the database.
        // The INSERT would take the balance of 5 to -5.
        EXPECT_FALSE(harness_->RawExec(sql).has_value()) << sql;
    }
    std::vector<LedgerRow> ledger = store_->Ledger(player.id).value();
    ASSERT_EQ(ledger.size(), 1u);
    // The failed statements must also have left the one true row as it was.
    EXPECT_EQ(ledger[0].amount, 5);
}

}  // namespace
}  // namespace srv::test

namespace srv::test {
namespace {

TEST_P(StoreContract, FindsConsolePlayersByIdPrefixAndExactNameUnderRowNumbersThatNeverChange) {
    std::vector<PlayerRow> players;
    for (int i = 0; i < 6; ++i) {
        players.push_back(NewTestPlayer());
    }
    Commit(*store_, players[1].id, [](PlayerTx& tx) -> eng::Result<void> {
        // This player matches by userName; its other name is different.
        return tx.SaveRecord(R"({"data":{"userName":"张三"},"server":{"name":"Zhang"}})");
    });
    Commit(*store_, players[2].id, [](PlayerTx& tx) -> eng::Result<void> {
        // This one matches only by the name under server. Its userName merely begins with the
        // wanted text, so a search by prefix would not be told apart without the check on partial
        // matches below.
        return tx.SaveRecord(R"({"data":{"userName":"张三丰"},"server":{"name":"张三"}})");
    });

    const PlayerRow& wanted = players[0];
    // Eight characters, a part of the id and the whole of it: the same call serves a short prefix
    // and a full id.
    for (size_t length : {size_t{8}, size_t{20}, size_t{32}}) {
        eng::Result<std::vector<ListedPlayer>> found =
            store_->PlayersByIdPrefix(wanted.id.substr(0, length), 50);
        ASSERT_TRUE(found.has_value()) << found.error().message;
        std::vector<std::string> expected;
        // Worked out from the players themselves, since two generated ids could share a short
        // prefix.
        for (const PlayerRow& player : players) {
            if (player.id.starts_with(wanted.id.substr(0, length))) {
                expected.push_back(player.id);
            }
        }
        std::vector<std::string> got;
        for (const ListedPlayer& player : *found) {
            got.push_back(player.player.id);
        }
        EXPECT_EQ(got, expected) << "prefix of " << length;
    }
    // Changes the eighth character, to f or, where it is f already, to 0, so the prefix cannot
    // match the wanted player.
    std::string other = wanted.id.substr(0, 7) + (wanted.id[7] == 'f' ? '0' : 'f');
    eng::Result<std::vector<ListedPlayer>> none = store_->PlayersByIdPrefix(other + "0000000", 50);
    ASSERT_TRUE(none.has_value());
    // Another player could still match by chance, so the test does not demand an empty list, only
    // that whatever comes back has the prefix.
    for (const ListedPlayer& player : *none) {
        EXPECT_TRUE(player.player.id.starts_with(other + "0000000"));
    }
    EXPECT_FALSE(store_->PlayersByIdPrefix("ABCDEF12", 50).has_value()) << "not lowercase hex";

    // One player by its userName, another by the name the rankings show: both are exact.
    eng::Result<std::vector<ListedPlayer>> named = store_->PlayersByName("张三", 50);
    ASSERT_TRUE(named.has_value()) << named.error().message;
    std::vector<std::string> namedIds;
    for (const ListedPlayer& player : *named) {
        namedIds.push_back(player.player.id);
    }
    std::vector<std::string> expectedNamed{players[1].id, players[2].id};
    // The listing comes in order of id, while the ids are not in the order the players were made.
    std::sort(expectedNamed.begin(), expectedNamed.end());
    EXPECT_EQ(namedIds, expectedNamed);
    EXPECT_TRUE(store_->PlayersByName("张", 50)->empty()) << "no partial match";

    // The row number of a player is the same on every listing, and names that player alone.
    int64_t row = store_->PlayersByIdPrefix(wanted.id, 1)->at(0).rowNo;
    EXPECT_EQ(store_->PlayersByIdPrefix(wanted.id, 1)->at(0).rowNo, row);
    eng::Result<std::optional<ListedPlayer>> byRow = store_->PlayerByRowNo(row);
    ASSERT_TRUE(byRow.has_value() && byRow->has_value());
    EXPECT_EQ((*byRow)->player.id, wanted.id);
    // A different player must have a different number, or the lookup by row could not name one
    // alone.
    EXPECT_NE(named->at(0).rowNo, row);
    // A number no player has gives an empty value and not an error.
    EXPECT_FALSE(store_->PlayerByRowNo(row + 1000)->has_value());
}

// Pages are cut by sequence number and not by offset: 0 starts at the newest row, and the last seq
// of one page asks for the rows older than it. The five grants come as 5, 4 and then 3, 2, 1, with
// none repeated or skipped.
TEST_P(StoreContract, PagesTheLedgerAndTheAuditLogNewestFirstAndKeepsAuditRowsForGood) {
    PlayerRow player = NewTestPlayer();
    for (int i = 1; i <= 5; ++i) {
        Commit(*store_, player.id, [i](PlayerTx& tx) -> eng::Result<void> {
            eng::Result<int64_t> added = tx.AddToBalance("starMoney", i);
            return added ? eng::Result<void>() : eng::Result<void>(added.error());
        });
    }
    eng::Result<std::vector<LedgerRow>> first = store_->LedgerPage(player.id, 0, 2);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ(first->at(0).amount, 5);
    EXPECT_EQ(first->at(1).amount, 4);
    eng::Result<std::vector<LedgerRow>> rest = store_->LedgerPage(player.id, first->back().seq, 10);
    ASSERT_TRUE(rest.has_value());
    std::vector<int64_t> amounts;
    for (const LedgerRow& row : *rest) {
        amounts.push_back(row.amount);
    }
    EXPECT_EQ(amounts, (std::vector<int64_t>{3, 2, 1}));

    // Added oldest first, so a page of two holds the third and second actions and leaves login for
    // the next page.
    for (const char* action : {"login", "rules.edit", "payout.mark-paid"}) {
        ASSERT_TRUE(store_->AddAudit({0, 7000, "alice", action, "target", "detail"}).has_value());
    }
    eng::Result<std::vector<AuditRow>> audit = store_->AuditPage(0, 2);
    ASSERT_TRUE(audit.has_value()) << audit.error().message;
    ASSERT_EQ(audit->size(), 2u);
    EXPECT_EQ(audit->at(0).action, "payout.mark-paid");
    EXPECT_EQ(audit->at(0).operatorName, "alice");
    eng::Result<std::vector<AuditRow>> older = store_->AuditPage(audit->back().seq, 10);
    ASSERT_EQ(older->size(), 1u);
    EXPECT_EQ(older->at(0).action, "login");
    // As with the ledger, raw SQL is used because the database itself must refuse to change or
    // delete these rows.
    for (const char* sql : {"UPDATE audit SET operator = 'mallory'", "DELETE FROM audit"}) {
        EXPECT_FALSE(harness_->RawExec(sql).has_value()) << sql;
    }
    // The three rows are still there after the refused DELETE.
    EXPECT_EQ(store_->AuditPage(0, 10)->size(), 3u);
}

}  // namespace
}  // namespace srv::test
