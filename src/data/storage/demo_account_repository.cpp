/*
 * Keeps a local copy of the demo accounts in one table, which is replaced as a whole and read back
 * by number or as a list. Reads go through read_apart, so they don't wait for another thread's
 * write and see the accounts committed before they began. Both reads share one column list and one
 * row mapper.
 */
#include "data/storage/demo_account_repository.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/storage/database.h"

#include <algorithm>
#include <string>

namespace morvane {
namespace {

constexpr int MAX_LISTED = 500;

constexpr const char* SELECT_ACCOUNTS = "SELECT account_no, display_name, initial_margin, "
                                        "leverage, fetched_at, raw_json FROM demo_accounts_cache ";

// The indexes follow the column order of SELECT_ACCOUNTS, so change both together. Stored JSON
// that can't be parsed gives an empty object, and the account is still returned.
CachedDemoAccount account_from(const SqlRow& row) {
    return {.account_no = row.text(0),
            .display_name = row.text(1),
            .initial_margin = row.real(2),
            .leverage = row.integer(3),
            .fetched_at = row.int64(4),
            .raw = parse_json_text(row.text(5)).value_or(Json::object())};
}

} // namespace

Result<std::optional<CachedDemoAccount>>
DemoAccountRepository::get_demo_account_cache(const QString& account_no) {
    return _database.read_apart([&](Sql& sql) {
        const std::string query = std::string(SELECT_ACCOUNTS) + "WHERE account_no = ?";
        return sql.row(query.c_str(), account_from, account_no.trimmed());
    });
}

Result<std::vector<CachedDemoAccount>> DemoAccountRepository::list_demo_accounts_cache(int limit) {
    return _database.read_apart([&](Sql& sql) {
        // The cast puts account 9 before account 10, which plain text order would not.
        const std::string query = std::string(SELECT_ACCOUNTS) +
                                  "ORDER BY CAST(account_no AS INTEGER), account_no LIMIT ?";
        // A limit of 0 or less still asks for one row, and 1000 is cut to 500.
        return sql.rows(query.c_str(), account_from, std::clamp(limit, 1, MAX_LISTED));
    });
}

// The delete and the inserts are one transaction, so a failed statement leaves the former accounts
// in place. An empty list of records empties the table.
Result<int> DemoAccountRepository::replace_demo_accounts_cache(const std::vector<Json>& records) {
    return _database.write([&](Sql& sql) {
        sql.execute("DELETE FROM demo_accounts_cache");
        for (const Json& record : records) {
            const QString number = first_text(record, {"account_no", "login"});
            if (number.isEmpty())
                continue;
            sql.execute("REPLACE INTO demo_accounts_cache (account_no, display_name, "
                        "initial_margin, leverage,"
                        " fetched_at, raw_json) VALUES (?, ?, ?, ?, ?, ?)",
                        number,
                        text_or(first_text(record, {"display_name", "name"}), "mVn-Demo-" + number),
                        first_non_zero(record, {"initial_margin", "balance"}).value_or(0.0),
                        saturate_to_int(first_integer(record, {"leverage"}).value_or(0)),
                        first_non_zero_integer(record, {"fetched_at"}).value_or(_clock.now()),
                        json_text(record));
        }
        // Counts the rows, not the records: records without a number were skipped, and two with
        // the same number leave one row.
        return saturate_to_int(sql.scalar("SELECT count(*) FROM demo_accounts_cache").value_or(0));
    });
}

} // namespace morvane
