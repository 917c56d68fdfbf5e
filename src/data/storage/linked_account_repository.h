// The accounts that live elsewhere: remote accounts as last fetched from the site, and the broker
// accounts that the user has added.
#pragma once

#include "base/core/clock.h"
#include "base/core/json.h"
#include "base/core/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace morvane {

class Database;
class SecretProtector;

// A record whose secret cannot be turned back has this key set to true, and no secret field.
// Writing such a record back leaves the stored secret untouched.
inline constexpr char SECRET_UNREADABLE_KEY[] = "secret_unreadable";

// Records are JSON objects that keep every key they were given; addresses and other fields that
// take knowledge of the gateway are the trading side's to normalise. A remote account's relay token
// and a broker account's password are stored protected, and a write fails when they cannot be.
// Lists are ordered by display name without regard to case, then by id.
class LinkedAccountRepository {
public:
    LinkedAccountRepository(Database& database, const Clock& clock, const SecretProtector& secrets);
    // Writes what is still queued.
    ~LinkedAccountRepository();

    Result<std::optional<Json>> get_remote_account_cache(std::int64_t id);
    Result<std::vector<Json>> list_remote_accounts_cache(int limit = 10);
    // Replaces them all and answers how many it stored. Records without a positive id are dropped,
    // and one without the results of the last binding check keeps the stored ones. The list is
    // queued, its secrets already protected, so that the caller never waits for another writer: a
    // thread of the repository's own writes it, and reads answer it until it is written. A failure
    // to write it then is traced, as the state's queued writes are, and answered to `written`,
    // which the writing thread calls once the list, or a later one that took its place, is in the
    // file or has failed to be. It joins no transaction of the caller's.
    Result<int> replace_remote_accounts_cache(const std::vector<Json>& records,
                                              std::function<void(const Result<int>&)> written = {});
    // Returns once the queued remote accounts and broker statuses have been written, or their write
    // has failed.
    void wait_for_queued();

    Result<std::optional<Json>> get_broker_account_cache(std::int64_t id);
    Result<std::vector<Json>> list_broker_accounts_cache(int limit = 50);
    // Merges into the account of the same id, or adds one, and answers its id. A record without a
    // password keeps the stored one. Fails without an account number.
    Result<std::int64_t> upsert_broker_account_cache(const Json& record);
    // Both answer whether there was such an account.
    Result<bool> delete_broker_account_cache(std::int64_t id);
    // Sets the account's `connection_status`, `last_error`, `last_checked_at` and `updated_at`,
    // and answers whether there is such an account. The status is queued, as the remote accounts
    // are, and the broker accounts' reads answer it until it is written; it stands in order with
    // the direct writes above, so that a deleted account stays deleted. It joins no transaction of
    // the caller's.
    Result<bool> update_broker_account_runtime_status(std::int64_t id, const QString& status,
                                                      const QString& message = {});

private:
    struct Queue;

    void _write_queued();
    void _write_queued_statuses();

    Database& _database;
    const Clock& _clock;
    const SecretProtector& _secrets;
    std::unique_ptr<Queue> _queue;
};

} // namespace morvane
