#include "data/storage/linked_account_repository.h"

#include "base/core/text.h"
#include "base/platform/secret_protector.h"
#include "data/storage/database.h"

#include <algorithm>
#include <map>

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

void save_account(Sql& sql, const Family& family, StoredAccount account) {
    for (const JsonKeys& keys : {TOKEN_KEYS, PASSWORD_KEYS}) {
        for (const std::string_view key : keys)
            account.record.erase(std::string(key));
    }
    account.record.erase(SECRET_UNREADABLE_KEY);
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

std::vector<Json> list_accounts(Sql& sql, const Family& family, int limit,
                                const SecretProtector& secrets) {
    auto accounts =
        sql.rows("SELECT id, record_json, secret FROM linked_accounts_cache WHERE family = ?",
                 stored_from, family.name);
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

} // namespace

Result<std::optional<Json>> LinkedAccountRepository::get_remote_account_cache(std::int64_t id) {
    return _database.read_apart([&](Sql& sql) { return read_account(sql, REMOTE, id, _secrets); });
}

Result<std::vector<Json>> LinkedAccountRepository::list_remote_accounts_cache(int limit) {
    return _database.read_apart([&](Sql& sql) {
        return list_accounts(sql, REMOTE, std::clamp(limit, 1, MAX_LISTED_REMOTE), _secrets);
    });
}

Result<int>
LinkedAccountRepository::replace_remote_accounts_cache(const std::vector<Json>& records) {
    return _database.write([&](Sql& sql) -> Result<int> {
        std::map<std::int64_t, StoredAccount> accounts;
        for (const Json& record : records) {
            const std::int64_t id = first_integer(record, {"id"}).value_or(0);
            if (id <= 0)
                continue;
            const StoredAccount previous =
                find_account(sql, REMOTE, id).value_or(StoredAccount{.id = id});
            Result<StoredAccount> account = refreshed_remote_account(previous, record, _secrets);
            if (!account)
                return fail(account.error());
            accounts[id] = std::move(*account);
        }

        sql.execute("DELETE FROM linked_accounts_cache WHERE family = ?", REMOTE.name);
        for (const auto& [id, account] : accounts)
            save_account(sql, REMOTE, account);
        return static_cast<int>(accounts.size());
    });
}

Result<std::optional<Json>> LinkedAccountRepository::get_broker_account_cache(std::int64_t id) {
    return _database.read_apart([&](Sql& sql) { return read_account(sql, BROKER, id, _secrets); });
}

Result<std::vector<Json>> LinkedAccountRepository::list_broker_accounts_cache(int limit) {
    return _database.read_apart([&](Sql& sql) {
        return list_accounts(sql, BROKER, std::clamp(limit, 1, MAX_LISTED_BROKER), _secrets);
    });
}

Result<std::int64_t> LinkedAccountRepository::upsert_broker_account_cache(const Json& record) {
    return _database.write([&](Sql& sql) -> Result<std::int64_t> {
        const std::int64_t given_id = first_integer(record, {"id"}).value_or(0);
        const std::int64_t id = given_id > 0 ? given_id : free_broker_id(sql, _clock);
        StoredAccount account = find_account(sql, BROKER, id).value_or(StoredAccount{.id = id});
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
        return id;
    });
}

Result<bool> LinkedAccountRepository::delete_broker_account_cache(std::int64_t id) {
    return _database.write([&](Sql& sql) {
        return sql.execute("DELETE FROM linked_accounts_cache WHERE family = ? AND id = ?",
                           BROKER.name, id) > 0;
    });
}

Result<bool> LinkedAccountRepository::update_broker_account_runtime_status(std::int64_t id,
                                                                           const QString& status,
                                                                           const QString& message) {
    return _database.write([&](Sql& sql) {
        std::optional<StoredAccount> account = find_account(sql, BROKER, id);
        if (!account)
            return false;
        account->record["connection_status"] = trimmed_lower(status);
        account->record["last_error"] = message.trimmed();
        account->record["last_checked_at"] = _clock.now();
        account->record["updated_at"] = _clock.now();
        save_account(sql, BROKER, *account);
        return true;
    });
}

} // namespace morvane
