/*
 * Checks how demo, remote and broker accounts are cached in the store, and how their secrets are
 * encrypted under a key that can be missing. Remote lists and broker statuses are queued and can
 * be read back before they reach the file, while broker adds and deletes are written directly. Two
 * tests therefore hold the database from a second thread, and then read the file through a fresh
 * repository that has nothing queued. The last two look at the stored bytes and at reads and saves
 * while the key is unavailable.
 */
#include "base/core/files.h"
#include "storage_fixture.h"

#include <chrono>
#include <latch>
#include <thread>

namespace morvane {
namespace {

class AccountsTest : public StorageTest {
protected:
    // The key member is generated before this body runs, so secrets can be stored from the first
    // line of a test.
    AccountsTest() { store.secrets().set_key(key); }

    void lock_keyring() { store.secrets().set_key(fail("The keyring is locked.")); }
    // Sets the same key again; with a new one, what was encrypted before the lock could not be
    // read.
    void unlock_keyring() { store.secrets().set_key(key); }
    // The outer value is the outcome of the read and the inner one the account, so this is only
    // for ids that are known to exist.
    Json remote(std::int64_t id) { return accounts.get_remote_account_cache(id).value().value(); }
    Json broker(std::int64_t id) { return accounts.get_broker_account_cache(id).value().value(); }

    const SecretKey key = SecretKey::generate();
    LinkedAccountRepository& accounts = store->linked_accounts();
};

TEST_F(AccountsTest, DemoAccountsAreReplacedAsAWholeAndOrderedByNumber) {
    DemoAccountRepository& demo = store->demo_accounts();
    ASSERT_EQ(demo.replace_demo_accounts_cache({Json{{"login", 1}}}), 1);
    // Login 1 is not in this list and is gone afterwards. The entry without a number is skipped,
    // which makes the count 2.
    EXPECT_EQ(demo.replace_demo_accounts_cache(
                  {Json{{"account_no", " 10 "}, {"name", "Ten"}},
                   Json{{"login", 9}, {"balance", "500.5"}, {"currency", "USD"}},
                   Json{{"name", "no number"}}}),
              2);

    const auto listed = demo.list_demo_accounts_cache().value();
    ASSERT_EQ(listed.size(), 2u);
    // Number 9 comes before 10, where an order by text would put "10" first. An account without a
    // name gets one made from its number, and the balance is accepted as text.
    EXPECT_EQ(listed[0].display_name, "mVn-Demo-9");
    EXPECT_EQ(listed[0].initial_margin, 500.5);
    EXPECT_EQ(listed[0].fetched_at, clock.now());
    EXPECT_EQ(listed[0].raw["currency"], "USD");
    // The number is trimmed before it is looked up.
    EXPECT_EQ(demo.get_demo_account_cache("10 ").value().value().display_name, "Ten");
}

TEST_F(AccountsTest, AFreshRemoteListKeepsTheLastBindingCheck) {
    ASSERT_EQ(
        accounts.replace_remote_accounts_cache(
            {Json{{"id", 1}, {"mt5_binding_status", "connected"}, {"mt5_binding_message", "old"}},
             Json{{"id", 3}}}),
        2);
    // For account 1 the empty status keeps "connected" from the first list, while the message is
    // given and replaces "old". Account 3 is no longer listed and goes, the id "2" is accepted as
    // text, and id 0 is skipped.
    ASSERT_EQ(accounts.replace_remote_accounts_cache(
                  {Json{{"id", 1},
                        {"display_name", "B"},
                        {"mt5_binding_status", ""},
                        {"mt5_binding_message", "new"}},
                   Json{{"id", "2"}, {"display_name", "a"}, {"unknown", 5}}, Json{{"id", 0}}}),
              2);

    const auto listed = accounts.list_remote_accounts_cache().value();
    ASSERT_EQ(listed.size(), 2u);
    // Names are ordered without regard to case: "a" comes before "B", so account 2 is first.
    // Fields that have no meaning here are kept as they came.
    EXPECT_EQ(listed[0]["unknown"], 5);
    EXPECT_EQ(listed[1]["mt5_binding_status"], "connected");
    EXPECT_EQ(listed[1]["mt5_binding_message"], "new");
    // Asking for 0 still gives one of the two accounts.
    EXPECT_EQ(accounts.list_remote_accounts_cache(0)->size(), 1u);
}

TEST_F(AccountsTest, RemoteAccountsAreStoredWithoutWaitingForAnotherWriter) {
    using namespace std::chrono_literals;
    ASSERT_EQ(accounts.replace_remote_accounts_cache(
                  {Json{{"id", 1}, {"connection_token", "one"}, {"mt5_binding_status", "old"}}}),
              1);
    // Counted down inside the write, so once the wait returns the other thread is sure to hold the
    // database.
    std::latch holding(1);
    std::jthread writer([&] {
        (void)store->database().write([&](Sql&) {
            holding.count_down();
            // Twice the 150ms allowed below, so a call that waited for this write to end would
            // miss the limit.
            std::this_thread::sleep_for(300ms);
        });
    });
    holding.wait();

    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(accounts.replace_remote_accounts_cache(
                  {Json{{"id", 1}, {"display_name", "B"}}, Json{{"id", 2}, {"display_name", "a"}}}),
              2);
    const auto listed = accounts.list_remote_accounts_cache().value();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 150ms);
    ASSERT_EQ(listed.size(), 2u);
    // The new list gives no status for account 1, so the earlier one has to be carried over even
    // though this list is still queued.
    EXPECT_EQ(listed[1]["mt5_binding_status"], "old");
    EXPECT_EQ(remote(2)["display_name"], "a");
    EXPECT_FALSE(accounts.get_remote_account_cache(3).value());

    // Once written, a repository that queued nothing reads the same from the file.
    writer.join();
    accounts.wait_for_queued();
    // Knows nothing of what the first repository queued, so what it returns must come from the
    // file.
    LinkedAccountRepository reader(store->database(), clock, store.secrets());
    const auto stored = reader.list_remote_accounts_cache().value();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["display_name"], "a");
    EXPECT_EQ(stored[1]["mt5_binding_status"], "old");
}

TEST_F(AccountsTest, BrokerAccountsMergeByIdAndKeepTheirPassword) {
    const auto id =
        accounts.upsert_broker_account_cache({{"login", 7}, {"password", " pass "}}).value();
    // A new id is the current time in milliseconds. The fake clock stands still, so the second
    // account takes the next number to stay unique.
    EXPECT_EQ(id, clock.now_ms());
    EXPECT_EQ(accounts.upsert_broker_account_cache({{"login", 8}}), id + 1);
    EXPECT_FALSE(accounts.upsert_broker_account_cache({{"display_name", "no number"}}));

    // An empty password means that the stored one is kept, while the login changes from 7 to 9.
    // The password keeps its outer spaces, unlike the status, which is trimmed and put in lower
    // case.
    EXPECT_EQ(
        accounts.upsert_broker_account_cache({{"id", id}, {"login", 9}, {"broker_password", ""}}),
        id);
    EXPECT_EQ(accounts.update_broker_account_runtime_status(id, " Failed", "why "), true);
    EXPECT_EQ(broker(id)["account_number"], "9");
    EXPECT_EQ(broker(id)["broker_password"], " pass ");
    EXPECT_EQ(broker(id)["connection_status"], "failed");

    EXPECT_EQ(accounts.delete_broker_account_cache(id), true);
    EXPECT_EQ(accounts.delete_broker_account_cache(id), false);
    // A status for an account that is gone reports false and does not bring the account back.
    EXPECT_EQ(accounts.update_broker_account_runtime_status(id, "connected"), false);
    EXPECT_EQ(accounts.list_broker_accounts_cache()->size(), 1u);
}

TEST_F(AccountsTest, BrokerStatusesAreStoredWithoutWaitingForAnotherWriter) {
    using namespace std::chrono_literals;
    const auto one =
        accounts.upsert_broker_account_cache({{"login", 1}, {"password", "p"}}).value();
    const auto two = accounts.upsert_broker_account_cache({{"login", 2}}).value();
    std::latch holding(1);
    // Holds the other thread inside its write until the statuses are queued and checked, so the
    // direct writes there are sure to come later than the statuses.
    std::latch queued(1);
    std::jthread writer([&] {
        (void)store->database().write([&](Sql&) {
            holding.count_down();
            queued.wait();
            // Direct writes while the statuses wait for their turn: they come after them.
            (void)accounts.delete_broker_account_cache(two);
            (void)accounts.upsert_broker_account_cache({{"id", two}, {"login", 2}});
            (void)accounts.upsert_broker_account_cache(
                {{"id", one}, {"display_name", "One"}, {"last_error", "edited"}});
            std::this_thread::sleep_for(300ms);
        });
    });
    holding.wait();

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(accounts.update_broker_account_runtime_status(one, " Connected ", " ok "), true);
    EXPECT_EQ(accounts.update_broker_account_runtime_status(two, "failed"), true);
    // No account has this id, and the caller is told so at once, although the database is held.
    EXPECT_EQ(accounts.update_broker_account_runtime_status(two + 1, "failed"), false);
    const auto listed = accounts.list_broker_accounts_cache().value();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 150ms);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["connection_status"], "connected");
    EXPECT_EQ(listed[1]["connection_status"], "failed");
    // Still the queued message; the direct write that sets "edited" has not run yet.
    EXPECT_EQ(broker(one)["last_error"], "ok");
    EXPECT_EQ(broker(one)["broker_password"], "p");
    queued.count_down();

    writer.join();
    // Account two was deleted and added again after "failed" was queued. That status was meant for
    // the deleted account and must not land on the new one.
    EXPECT_FALSE(broker(two).contains("connection_status"));
    // One queued after an add applies to it.
    ASSERT_EQ(accounts.update_broker_account_runtime_status(two, "connecting"), true);
    EXPECT_EQ(broker(two)["connection_status"], "connecting");
    accounts.wait_for_queued();
    LinkedAccountRepository reader(store->database(), clock, store.secrets());
    const Json stored = reader.get_broker_account_cache(one).value().value();
    // The later direct write gave no status, so the queued "connected" stays. It did give an error
    // text, and "edited" wins over the queued "ok".
    EXPECT_EQ(stored["connection_status"], "connected");
    EXPECT_EQ(stored["last_error"], "edited");
    EXPECT_EQ(stored["display_name"], "One");
    EXPECT_EQ(reader.get_broker_account_cache(two).value().value()["connection_status"],
              "connecting");
}

TEST_F(AccountsTest, NoSecretReachesTheDiskInTheClear) {
    StateRepository& state = store->state();
    // Stored as plain text on purpose: a secret that was saved without encryption can still be
    // read.
    ASSERT_TRUE(state.set_state("token", "plain"));
    EXPECT_EQ(state.get_secret_state("token"), "plain");
    ASSERT_TRUE(state.set_secret_state("token", "hush-1"));
    ASSERT_TRUE(
        accounts.upsert_broker_account_cache({{"login", 7}, {"broker_password", "hush-2"}}));
    ASSERT_TRUE(accounts.replace_remote_accounts_cache(
        {Json{{"id", 1}, {"auth_token", "hush-3"}, {"password", "hush-4"}}}));

    EXPECT_EQ(state.get_secret_state("token"), "hush-1");
    // The token came in as auth_token and is read back as socket_token. A password on a remote
    // account is not kept at all.
    EXPECT_EQ(remote(1)["socket_token"], "hush-3");
    EXPECT_FALSE(remote(1).contains("password"));
    store->close();
    // The four secrets share the start "hush-", so one search of the file covers them all.
    EXPECT_FALSE(read_file(store->db_path()).value().contains("hush-"));
}

TEST_F(AccountsTest, SecretsThatCannotBeReadAreReportedAndOutliveASave) {
    StateRepository& state = store->state();
    ASSERT_TRUE(state.set_secret_state("token", "one"));
    const auto id =
        accounts.upsert_broker_account_cache({{"login", 7}, {"password", "two"}}).value();
    ASSERT_TRUE(
        accounts.replace_remote_accounts_cache({Json{{"id", 1}, {"connection_token", "three"}}}));

    lock_keyring();
    EXPECT_EQ(error_code(state.get_secret_state("token")), SECRET_UNREADABLE);
    // The account itself can still be read; a flag takes the place of the password, so a caller
    // can tell an unreadable password from one that was not set.
    EXPECT_EQ(broker(id)[SECRET_UNREADABLE_KEY], true);
    EXPECT_FALSE(broker(id).contains("broker_password"));
    // Saves the accounts just as they were read, flag included. This must not wipe the stored
    // secrets, which the reads after unlocking prove.
    EXPECT_TRUE(accounts.upsert_broker_account_cache(broker(id)));
    EXPECT_TRUE(
        accounts.replace_remote_accounts_cache(accounts.list_remote_accounts_cache().value()));
    // A new secret cannot be encrypted without the key, so the save is refused.
    EXPECT_FALSE(state.set_secret_state("token", "new"));
    EXPECT_FALSE(accounts.upsert_broker_account_cache({{"id", id}, {"password", "new"}}));
    EXPECT_FALSE(
        accounts.replace_remote_accounts_cache({Json{{"id", 2}, {"connection_token", "new"}}}));

    unlock_keyring();
    EXPECT_EQ(state.get_secret_state("token"), "one");
    EXPECT_EQ(broker(id)["broker_password"], "two");
    EXPECT_EQ(remote(1)["connection_token"], "three");
    // The flag describes a single read and must not have been stored by the save made while
    // locked.
    EXPECT_FALSE(remote(1).contains(SECRET_UNREADABLE_KEY));
}

} // namespace
} // namespace morvane
