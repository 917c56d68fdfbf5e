// The user's demo accounts as last fetched from the site.
#pragma once

#include "base/core/clock.h"
#include "base/core/json.h"
#include "base/core/result.h"

#include <optional>
#include <vector>

namespace morvane {

class Database;

struct CachedDemoAccount {
    QString account_no;
    QString display_name;
    double initial_margin = 0.0; // the starting balance
    int leverage = 0;            // 0 when the site sent none
    EpochSeconds fetched_at = 0;
    Json raw = Json::object(); // the site's record
};

class DemoAccountRepository {
public:
    DemoAccountRepository(Database& database, const Clock& clock)
        : _database(database), _clock(clock) {}

    Result<std::optional<CachedDemoAccount>> get_demo_account_cache(const QString& account_no);
    // By account number as a number, then as text.
    Result<std::vector<CachedDemoAccount>> list_demo_accounts_cache(int limit = 100);

    // Replaces them all and answers how many it stored. A record needs "account_no" or "login".
    Result<int> replace_demo_accounts_cache(const std::vector<Json>& records);

private:
    Database& _database;
    const Clock& _clock;
};

} // namespace morvane
