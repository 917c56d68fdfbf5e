// The two key/value tables: `app_state` for settings, selections and tokens, and `kv_store` for
// documents such as view states. A failed read is an error, never the fallback.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"

#include <QString>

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

    // An `app_state` value that is stored only in protected form. A plain value is still read, and
    // an absent one is empty. When protecting fails, what was stored stays.
    Result<QString> get_secret_state(const QString& key);
    Result<> set_secret_state(const QString& key, const QString& secret);

    // For records that keep a protected secret beside their other fields.
    const SecretProtector& secrets() const { return _secrets; }

    Result<QString> get_kv(const QString& key, const QString& fallback = {});
    Result<> set_kv(const QString& key, const QString& value);

private:
    Database& _database;
    const Clock& _clock;
    const SecretProtector& _secrets;
};

} // namespace morvane
