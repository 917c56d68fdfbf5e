#include "data/storage/linked_account_repository.h"

#include "base/core/job_thread.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "base/platform/secret_protector.h"
#include "data/storage/database.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace morvane {
namespace {

constexpr int MAX_LISTED_REMOTE = 200;
constexpr int MAX_LISTED_BROKER = 500;
const QString DEFAULT_BROKER_SLUG = "tarnix-finance";

struct Family {
    QString name;
    std::vector<const char*> secret_fields; // where a record that is read gets its secret
};
const Family REMOTE{"remote", {"connection_token", "socket_token"}};
const Family BROKER{"broker", {"broker_password"}};

const JsonKeys TOKEN_KEYS{"connection_token", "socket_token", "auth_token", "proxy_token",
                          "trade_socket_token"};
const JsonKeys PASSWORD_KEYS{"broker_password", "password", "trading_password"};
const JsonKeys ACCOUNT_NUMBER_KEYS{"account_number", "account_no", "login"};

struct StoredAccount {
    std::int64_t id = 0;
    Json record = Json::object(); // never holds a secret
    QString secret;               // in protected form
};

StoredAccount stored_from(const SqlRow& row) {
    StoredAccount account{.id = row.int64(0), .secret = row.text(2)};
    if (const Result<Json> record = parse_json_text(row.text(1)); record && record->is_object())
        account.record = *record;
    account.record["id"] = account.id;
    return account;
}

std::optional<StoredAccount> find_account(Sql& sql, const Family& family, std::int64_t id) {
    return sql.row(
        "SELECT id, record_json, secret FROM linked_accounts_cache WHERE family = ? AND id = ?",
        stored_from, family.name, id);
}

// Leaves the record as it is stored: its secret is only in `secret`.
StoredAccount without_secrets(StoredAccount account) {
    for (const JsonKeys& keys : {TOKEN_KEYS, PASSWORD_KEYS}) {
        for (const std::string_view key : keys)
            account.record.erase(std::string(key));
    }
    account.record.erase(SECRET_UNREADABLE_KEY);
    return account;
}

void save_account(Sql& sql, const Family& family, StoredAccount account) {
    account = without_secrets(std::move(account));
    sql.execute(
        "REPLACE INTO linked_accounts_cache (family, id, record_json, secret) VALUES (?, ?, ?, ?)",
        family.name, account.id, json_text(account.record), account.secret);
}

Json with_secret(StoredAccount account, const Family& family, const SecretProtector& secrets) {
    if (const Result<QString> secret =
            secrets.unprotect(ProtectedSecret::from_text(account.secret))) {
        for (const char* key : family.secret_fields)
            account.record[key] = *secret;
    } else {
        account.record[SECRET_UNREADABLE_KEY] = true;
    }
    return std::move(account.record);
}

std::optional<Json> read_account(Sql& sql, const Family& family, std::int64_t id,
                                 const SecretProtector& secrets) {
    const std::optional<StoredAccount> account = find_account(sql, family, id);
    if (!account)
        return std::nullopt;
    return std::make_optional(with_secret(*account, family, secrets));
}

std::vector<StoredAccount> stored_accounts(Sql& sql, const Family& family) {
    return sql.rows("SELECT id, record_json, secret FROM linked_accounts_cache WHERE family = ?",
                    stored_from, family.name);
}

std::vector<Json> listed_accounts(std::vector<StoredAccount> accounts, const Family& family,
                                  int limit, const SecretProtector& secrets) {
    // SQLite would fold the case of ASCII letters only.
    std::ranges::sort(accounts, {}, [](const StoredAccount& account) {
        return std::pair(first_text(account.record, {"display_name"}).toLower(), account.id);
    });
    std::vector<Json> records;
    for (StoredAccount& account : accounts) {
        if (std::ssize(records) < limit)
            records.push_back(with_secret(std::move(account), family, secrets));
    }
    return records;
}

std::vector<Json> list_accounts(Sql& sql, const Family& family, int limit,
                                const SecretProtector& secrets) {
    return listed_accounts(stored_accounts(sql, family), family, limit, secrets);
}

Result<> set_secret(StoredAccount& account, const QString& secret, const SecretProtector& secrets) {
    const Result<ProtectedSecret> stored = secrets.protect(secret);
    if (!stored)
        return fail(stored.error());
    account.secret = stored->to_text();
    return {};
}

Result<StoredAccount> refreshed_remote_account(const StoredAccount& previous, const Json& record,
                                               const SecretProtector& secrets) {
    StoredAccount account{.id = previous.id, .record = record, .secret = previous.secret};
    for (const char* key : {"remote_container_status", "mt5_binding_status", "mt5_binding_message",
                            "last_binding_checked_at"}) {
        if (!is_truthy(field(record, key)) && previous.record.contains(key))
            account.record[key] = field(previous.record, key);
    }

    const QString token = first_text(record, TOKEN_KEYS);
    if (token.isEmpty() && is_truthy(field(record, SECRET_UNREADABLE_KEY)))
        return account;
    if (const Result<> stored = set_secret(account, token, secrets); !stored)
        return fail(stored.error());
    return account;
}

std::int64_t free_broker_id(Sql& sql, const Clock& clock) {
    std::int64_t id = clock.now_ms();
    while (find_account(sql, BROKER, id))
        ++id;
    return id;
}

// Fails without an account number.
Result<> merge_broker_record(Json& record, const Json& changes) {
    const QString number =
        text_or(first_text(changes, ACCOUNT_NUMBER_KEYS), first_text(record, ACCOUNT_NUMBER_KEYS));
    if (!changes.is_object() || number.isEmpty())
        return fail("A broker account needs an account number.");

    record.update(changes);
    for (const std::string_view key : ACCOUNT_NUMBER_KEYS)
        record[std::string(key)] = number;
    record["display_name"] = text_or(first_text(record, {"display_name"}), number);
    record["broker_slug"] = text_or(first_text(record, {"broker_slug"}), DEFAULT_BROKER_SLUG);
    record["socket_transport"] = "broker_gateway_wss";
    return {};
}

using StoredAccounts = std::map<std::int64_t, StoredAccount>;

} // namespace

// The remote accounts and broker statuses queued and not yet written, and the thread that writes
// them, which starts with the first of them queued.
struct LinkedAccountRepository::Queue {
    // The newest list, queued or being written, while the store may not hold it yet.
    const StoredAccounts* newest() const {
        if (queued)
            return &*queued;
        return being_written ? &*being_written : nullptr;
    }
    std::optional<StoredAccounts> copy_of_newest() {
        const std::scoped_lock lock(mutex);
        if (const StoredAccounts* accounts = newest())
            return *accounts;
        return std::nullopt;
    }

    // Taken by each replacement throughout, so that each builds on the one before.
    std::mutex replacing;
    std::mutex mutex;
    std::optional<StoredAccounts> queued;
    std::optional<StoredAccounts> being_written;
    // Told how the write of the queued list went.
    std::vector<std::function<void(const Result<>&)>> waiting;

    // The broker accounts' runtime statuses, by id, queued and not yet written, and those taken by
    // a write that has yet to commit. Each is the fields that it sets.
    using Statuses = std::map<std::int64_t, Json>;
    Statuses statuses;
    Statuses statuses_being_written;
    Statuses copy_of_statuses() {
        const std::scoped_lock lock(mutex);
        Statuses all = statuses_being_written;
        for (const auto& [id, fields] : statuses)
            all[id] = fields;
        return all;
    }
    static void apply(StoredAccount& account, const Statuses& statuses) {
        if (const auto found = statuses.find(account.id); found != statuses.end())
            account.record.update(found->second);
    }
    // For a direct write of a broker account, which comes after what was queued for it.
    std::optional<Json> queued_status(std::int64_t id) {
        const std::scoped_lock lock(mutex);
        const auto found = statuses.find(id);
        return found != statuses.end() ? std::make_optional(found->second) : std::nullopt;
    }
    // Once that write has the status in: neither the queue nor the reads answer it any longer.
    void drop_status(std::int64_t id) {
        const std::scoped_lock lock(mutex);
        statuses.erase(id);
        // One being written is in the file already: this write's transaction came after its.
        statuses_being_written.erase(id);
    }

    JobThreadOnDemand writer{"linked accounts"}; // last, so that it ends before the rest
};

LinkedAccountRepository::LinkedAccountRepository(Database& database, const Clock& clock,
                                                 const SecretProtector& secrets)
    : _database(database), _clock(clock), _secrets(secrets), _queue(std::make_unique<Queue>()) {}

LinkedAccountRepository::~LinkedAccountRepository() = default;

void LinkedAccountRepository::wait_for_queued() {
    _queue->writer.wait();
}

Result<std::optional<Json>> LinkedAccountRepository::get_remote_account_cache(std::int64_t id) {
    if (const std::optional<StoredAccounts> newest = _queue->copy_of_newest()) {
        const auto found = newest->find(id);
        if (found == newest->end())
            return std::optional<Json>();
        return std::make_optional(with_secret(found->second, REMOTE, _secrets));
    }
    return _database.read_apart([&](Sql& sql) { return read_account(sql, REMOTE, id, _secrets); });
}

Result<std::vector<Json>> LinkedAccountRepository::list_remote_accounts_cache(int limit) {
    limit = std::clamp(limit, 1, MAX_LISTED_REMOTE);
    if (std::optional<StoredAccounts> newest = _queue->copy_of_newest()) {
        std::vector<StoredAccount> accounts;
        for (auto& [id, account] : *newest)
            accounts.push_back(std::move(account));
        return listed_accounts(std::move(accounts), REMOTE, limit, _secrets);
    }
    return _database.read_apart(
        [&](Sql& sql) { return list_accounts(sql, REMOTE, limit, _secrets); });
}

Result<int> LinkedAccountRepository::replace_remote_accounts_cache(
    const std::vector<Json>& records, std::function<void(const Result<int>&)> written) {
    const std::scoped_lock replacing(_queue->replacing);
    std::optional<StoredAccounts> newest = _queue->copy_of_newest();
    if (!newest) {
        const Result<std::vector<StoredAccount>> stored =
            _database.read_apart([](Sql& sql) { return stored_accounts(sql, REMOTE); });
        if (!stored)
            return fail(stored.error());
        newest.emplace();
        for (const StoredAccount& account : *stored)
            (*newest)[account.id] = account;
    }
    const StoredAccounts& previous = *newest;

    StoredAccounts accounts;
    for (const Json& record : records) {
        const std::int64_t id = first_integer(record, {"id"}).value_or(0);
        if (id <= 0)
            continue;
        const auto found = previous.find(id);
        Result<StoredAccount> account = refreshed_remote_account(
            found != previous.end() ? found->second : StoredAccount{.id = id}, record, _secrets);
        if (!account)
            return fail(account.error());
        accounts[id] = without_secrets(std::move(*account));
    }
    const int count = static_cast<int>(accounts.size());

    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->queued = std::move(accounts);
        if (written) {
            _queue->waiting.push_back(
                [written = std::move(written), count](const Result<>& outcome) {
                    written(outcome ? Result<int>(count) : fail(outcome.error()));
                });
        }
    }
    // Without a thread of its own each list is written by the caller.
    if (!_queue->writer.start([this] { _write_queued(); }))
        _write_queued();
    return count;
}

void LinkedAccountRepository::_write_queued() {
    const StoredAccounts* accounts = nullptr;
    std::vector<std::function<void(const Result<>&)>> waiting;
    {
        const std::scoped_lock lock(_queue->mutex);
        if (!_queue->queued)
            return;
        _queue->being_written = std::move(_queue->queued);
        _queue->queued.reset();
        waiting = std::exchange(_queue->waiting, {});
        // Only this thread changes it until it is done with it.
        accounts = &*_queue->being_written;
    }
    const Result<> written = _database.write([&](Sql& sql) {
        sql.execute("DELETE FROM linked_accounts_cache WHERE family = ?", REMOTE.name);
        for (const auto& [id, account] : *accounts)
            save_account(sql, REMOTE, account);
    });
    // A failure is not tried again: the next list replaces this one anyway.
    succeeded_or_traced("write the queued remote accounts", written);
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->being_written.reset();
    }
    // Once reads answer what the file holds.
    for (const auto& tell : waiting)
        tell(written);
}

Result<std::optional<Json>> LinkedAccountRepository::get_broker_account_cache(std::int64_t id) {
    // Taken before the file is read: a status that is in neither had been written before.
    const Queue::Statuses statuses = _queue->copy_of_statuses();
    const Result<std::optional<StoredAccount>> stored =
        _database.read_apart([&](Sql& sql) { return find_account(sql, BROKER, id); });
    if (!stored)
        return fail(stored.error());
    if (!*stored)
        return std::optional<Json>();
    StoredAccount account = **stored;
    Queue::apply(account, statuses);
    return std::make_optional(with_secret(std::move(account), BROKER, _secrets));
}

Result<std::vector<Json>> LinkedAccountRepository::list_broker_accounts_cache(int limit) {
    const Queue::Statuses statuses = _queue->copy_of_statuses();
    Result<std::vector<StoredAccount>> stored =
        _database.read_apart([&](Sql& sql) { return stored_accounts(sql, BROKER); });
    if (!stored)
        return fail(stored.error());
    for (StoredAccount& account : *stored)
        Queue::apply(account, statuses);
    return listed_accounts(std::move(*stored), BROKER, std::clamp(limit, 1, MAX_LISTED_BROKER),
                           _secrets);
}

Result<std::int64_t> LinkedAccountRepository::upsert_broker_account_cache(const Json& record) {
    return _database.write([&](Sql& sql) -> Result<std::int64_t> {
        const std::int64_t given_id = first_integer(record, {"id"}).value_or(0);
        const std::int64_t id = given_id > 0 ? given_id : free_broker_id(sql, _clock);
        StoredAccount account = find_account(sql, BROKER, id).value_or(StoredAccount{.id = id});
        // Its own fields come after a status queued before it.
        if (const std::optional<Json> status = _queue->queued_status(id))
            account.record.update(*status);
        if (const Result<> merged = merge_broker_record(account.record, record); !merged)
            return fail(merged.error());
        account.record["updated_at"] = _clock.now();

        // Not trimmed: blanks may belong to a password.
        if (const QString password = as_text(first_truthy(record, PASSWORD_KEYS));
            !password.isEmpty()) {
            if (const Result<> stored = set_secret(account, password, _secrets); !stored)
                return fail(stored.error());
        }
        save_account(sql, BROKER, account);
        _queue->drop_status(id);
        return id;
    });
}

Result<bool> LinkedAccountRepository::delete_broker_account_cache(std::int64_t id) {
    return _database.write([&](Sql& sql) {
        // A status queued before it dies with it.
        _queue->drop_status(id);
        return sql.execute("DELETE FROM linked_accounts_cache WHERE family = ? AND id = ?",
                           BROKER.name, id) > 0;
    });
}

Result<bool> LinkedAccountRepository::update_broker_account_runtime_status(std::int64_t id,
                                                                           const QString& status,
                                                                           const QString& message) {
    // The answer comes from what was committed; a delete or an add is a direct write, so the file
    // knows of it.
    const Result<bool> exists = _database.read_apart(
        [&](Sql& sql) { return id > 0 && find_account(sql, BROKER, id).has_value(); });
    if (!exists || !*exists)
        return exists;
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->statuses[id] = Json{{"connection_status", trimmed_lower(status)},
                                    {"last_error", message.trimmed()},
                                    {"last_checked_at", _clock.now()},
                                    {"updated_at", _clock.now()}};
    }
    // Without a thread of its own each status is written by the caller.
    if (!_queue->writer.start([this] { _write_queued_statuses(); }))
        _write_queued_statuses();
    return true;
}

void LinkedAccountRepository::_write_queued_statuses() {
    {
        const std::scoped_lock lock(_queue->mutex);
        if (_queue->statuses.empty())
            return;
    }
    const Result<> written = _database.write([&](Sql& sql) {
        // Taken in the transaction, so that each stands in order with the direct writes.
        Queue::Statuses statuses;
        {
            const std::scoped_lock lock(_queue->mutex);
            statuses = std::exchange(_queue->statuses, {});
            _queue->statuses_being_written = statuses;
        }
        for (const auto& [id, fields] : statuses) {
            std::optional<StoredAccount> account = find_account(sql, BROKER, id);
            if (!account)
                continue;
            account->record.update(fields);
            save_account(sql, BROKER, *account);
        }
    });
    // A failure is not tried again: the account's next connect reports its status anew.
    succeeded_or_traced("write the queued broker account statuses", written);
    const std::scoped_lock lock(_queue->mutex);
    _queue->statuses_being_written.clear();
}

} // namespace morvane
