// SQL statements with bound values, as they are run inside Database::read and Database::write.
// A failure throws here and becomes a Result there.
#pragma once

#include "base/core/json_fwd.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace morvane {

// One prepared statement and, after `next`, its current row.
class SqlStatement {
public:
    SqlStatement(SQLite::Database& connection, const char* sql);
    SqlStatement(SqlStatement&&) noexcept;
    ~SqlStatement();

    // Binds the first parameters in order. Those after them keep their values from earlier runs.
    // Takes numbers, flags, texts, and optionals of those (NULL when empty).
    template <class... Values>
    SqlStatement& bind(const Values&... values) {
        [[maybe_unused]] int index = 0;
        (bind_at(++index, values), ...);
        return *this;
    }

    // Parameters count from 1.
    void bind_at(int index, std::integral auto value) { _bind_integer(index, value); }
    void bind_at(int index, double value);
    void bind_at(int index, const QString& value);
    void bind_at(int index, std::nullopt_t);
    template <class T>
    void bind_at(int index, const std::optional<T>& value) {
        value ? bind_at(index, *value) : bind_at(index, std::nullopt);
    }

    // Runs a statement without result rows, readies it for new values, and counts changed rows.
    int run();
    // Moves to the next result row; false after the last.
    bool next();
    // Readies the statement to run again from its first row. The values stay bound.
    SqlStatement& reset();

    // Columns count from 0. NULL reads as 0 or as the empty text.
    std::int64_t int64(int column) const;
    int integer(int column) const;
    bool flag(int column) const;
    double real(int column) const;
    QString text(int column) const;
    bool is_null(int column) const;
    std::optional<std::int64_t> optional_int64(int column) const;

    // For rows whose columns are not known in advance.
    int column_count() const;
    QString column_name(int column) const;
    // An integer, a finite real, a text or null; anything else as its text.
    Json value(int column) const;

private:
    void _bind_integer(int index, std::int64_t value);

    std::unique_ptr<SQLite::Statement> _statement;
};

using SqlRow = SqlStatement;

// For `Sql::rows` and `Sql::row`, where a query has one column.
inline QString text_column(const SqlRow& row) {
    return row.text(0);
}

// The connection, for the duration of one piece of work.
class Sql {
public:
    explicit Sql(SQLite::Database& connection) : _connection(connection) {}

    SqlStatement prepare(const char* sql) { return {_connection, sql}; }
    // Several statements without values, such as a schema.
    void run_script(const char* sql);
    std::int64_t last_insert_id() const;

    // Answers the number of changed rows.
    template <class... Values>
    int execute(const char* sql, const Values&... values) {
        return prepare(sql).bind(values...).run();
    }

    // Every result row, turned into a value by `from_row`.
    template <class FromRow, class... Values>
    auto rows(const char* sql, FromRow from_row, const Values&... values) {
        SqlStatement statement = prepare(sql);
        statement.bind(values...);
        std::vector<std::invoke_result_t<FromRow, const SqlRow&>> result;
        while (statement.next())
            result.push_back(from_row(statement));
        return result;
    }

    // The first result row, if there is one.
    template <class FromRow, class... Values>
    auto row(const char* sql, FromRow from_row, const Values&... values) {
        SqlStatement statement = prepare(sql);
        std::optional<std::invoke_result_t<FromRow, const SqlRow&>> result;
        if (statement.bind(values...).next())
            result = from_row(statement);
        return result;
    }

    // The first column of the first row; nothing without a row or for NULL.
    template <class... Values>
    std::optional<std::int64_t> scalar(const char* sql, const Values&... values) {
        SqlStatement statement = prepare(sql);
        return statement.bind(values...).next() ? statement.optional_int64(0) : std::nullopt;
    }

private:
    SQLite::Database& _connection;
};

} // namespace morvane
