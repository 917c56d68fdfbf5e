// The two key/value tables: `app_state` for settings, selections and tokens, and `kv_store` for
// documents such as view states. A failed read is an error, never the fallback.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <mutex>

namespace morvane {

class Database;
class SecretProtector;

// The error code for a stored secret that cannot be turned back.
inline constexpr char SECRET_UNREADABLE[] = "SECRET_UNREADABLE";

class StateRepository {
public:
    StateRepository(Database& database, const Clock& clock, const SecretProtector& secrets)
        : _database(database), _clock(clock), _secrets(secrets) {}

    Result<QString> get_state(const QString& key, const QString& fallback = {});
    Result<> set_state(const QString& key, const QString& value);
    // How many times this repository has tried to write the `app_state` key: a reader that keeps
    // what it read needs to read again only once this has moved.
    std::uint64_t revision(const QString& key) const;

    // An `app_state` value that is stored only in protected form. A plain value is still read, and
    // an absent one is empty. When protecting fails, what was stored stays.
    Result<QString> get_secret_state(const QString& key);
    Result<> set_secret_state(const QString& key, const QString& secret);

    // For records that keep a protected secret beside their other fields.
    const SecretProtector& secrets() const { return _secrets; }

    Result<QString> get_kv(const QString& key, const QString& fallback = {});
    Result<> set_kv(const QString& key, const QString& value);

private:
    void _written(const QString& key);

    Database& _database;
    const Clock& _clock;
    const SecretProtector& _secrets;
    mutable std::mutex _revisions_mutex;
    QHash<QString, std::uint64_t> _revisions;
};

} // namespace morvane
