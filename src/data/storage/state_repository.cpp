#include "data/storage/state_repository.h"

#include "base/platform/secret_protector.h"
#include "data/storage/database.h"

namespace morvane {
namespace {

std::optional<QString> read_state(Sql& sql, const QString& key) {
    return sql.row("SELECT value FROM app_state WHERE key = ? AND value IS NOT NULL", text_column,
                   key);
}

void write_state(Sql& sql, const QString& key, const QString& value) {
    sql.execute("REPLACE INTO app_state (key, value) VALUES (?, ?)", key, value);
}

} // namespace

Result<QString> StateRepository::get_state(const QString& key, const QString& fallback) {
    return _database.read([&](Sql& sql) { return read_state(sql, key).value_or(fallback); });
}

Result<> StateRepository::set_state(const QString& key, const QString& value) {
    Result<> written = _database.write([&](Sql& sql) { write_state(sql, key, value); });
    // Also after a failure: what is stored is then not known for certain.
    _written(key);
    return written;
}

std::uint64_t StateRepository::revision(const QString& key) const {
    const std::lock_guard lock(_revisions_mutex);
    return _revisions.value(key);
}

void StateRepository::_written(const QString& key) {
    const std::lock_guard lock(_revisions_mutex);
    ++_revisions[key];
}

Result<QString> StateRepository::get_secret_state(const QString& key) {
    return _database.read([&](Sql& sql) -> Result<QString> {
        const QString stored = read_state(sql, key).value_or(QString());
        Result<QString> secret = _secrets.unprotect(ProtectedSecret::from_text(stored));
        if (!secret)
            return fail(secret.error().message, SECRET_UNREADABLE);
        return secret;
    });
}

Result<> StateRepository::set_secret_state(const QString& key, const QString& secret) {
    Result<> written = _database.write([&](Sql& sql) -> Result<> {
        const Result<ProtectedSecret> stored = _secrets.protect(secret);
        if (!stored)
            return fail(stored.error());
        write_state(sql, key, stored->to_text());
        return {};
    });
    // Also after a failure: what is stored is then not known for certain.
    _written(key);
    return written;
}

Result<QString> StateRepository::get_kv(const QString& key, const QString& fallback) {
    return _database.read([&](Sql& sql) {
        return sql
            .row("SELECT value FROM kv_store WHERE key = ? AND value IS NOT NULL", text_column, key)
            .value_or(fallback);
    });
}

Result<> StateRepository::set_kv(const QString& key, const QString& value) {
    return _database.write([&](Sql& sql) {
        sql.execute("REPLACE INTO kv_store (key, value, updated_at) VALUES (?, ?, ?)", key, value,
                    _clock.now());
    });
}

} // namespace morvane
