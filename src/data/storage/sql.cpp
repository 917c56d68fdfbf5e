/*
 * Carries out statements through SQLiteCpp, whose types the header only declares. A statement is
 * prepared and given its values, then either run for its effect or stepped row by row, with the
 * column readers looking at the current row. Exceptions from SQLiteCpp pass through uncaught here.
 */
#include "data/storage/sql.h"

#include "base/core/json.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cmath>

#include <cstdint>

namespace morvane {

SqlStatement::SqlStatement(SQLite::Database& connection, const char* sql)
    : _statement(std::make_unique<SQLite::Statement>(connection, sql)) {}

// Defaulted here, where `SQLite::Statement` is a complete type, as the unique_ptr must be able to
// delete it.
SqlStatement::SqlStatement(SqlStatement&&) noexcept = default;
SqlStatement::~SqlStatement() = default;

void SqlStatement::_bind_integer(int index, std::int64_t value) {
    _statement->bind(index, value);
}

void SqlStatement::bind_at(int index, double value) {
    _statement->bind(index, value);
}

void SqlStatement::bind_at(int index, const QString& value) {
    _statement->bind(index, value.toStdString());
}

void SqlStatement::bind_at(int index, std::nullopt_t) {
    _statement->bind(index);
}

int SqlStatement::run() {
    const int changed = _statement->exec();
    // Without the reset the next `bind` would be refused, as SQLite takes no new values for a
    // statement that has been stepped.
    _statement->reset();
    return changed;
}

bool SqlStatement::next() {
    return _statement->executeStep();
}

SqlStatement& SqlStatement::reset() {
    _statement->reset();
    return *this;
}

std::int64_t SqlStatement::int64(int column) const {
    return _statement->getColumn(column).getInt64();
}

int SqlStatement::integer(int column) const {
    return _statement->getColumn(column).getInt();
}

bool SqlStatement::flag(int column) const {
    return int64(column) != 0;
}

double SqlStatement::real(int column) const {
    return _statement->getColumn(column).getDouble();
}

QString SqlStatement::text(int column) const {
    const SQLite::Column value = _statement->getColumn(column);
    // The size is that of the text only once the text has been asked for.
    const char* utf8 = value.getText();
    return QString::fromUtf8(utf8, value.getBytes());
}

bool SqlStatement::is_null(int column) const {
    return _statement->isColumnNull(column);
}

int SqlStatement::column_count() const {
    return _statement->getColumnCount();
}

QString SqlStatement::column_name(int column) const {
    return QString::fromUtf8(_statement->getColumnName(column));
}

Json SqlStatement::value(int column) const {
    const SQLite::Column cell = _statement->getColumn(column);
    if (cell.isNull())
        return nullptr;
    if (cell.isInteger())
        return cell.getInt64();
    // JSON has no infinity, so an infinite real falls through to the text SQLite makes of it, as a
    // blob does to its bytes read as UTF-8.
    if (cell.isFloat() && std::isfinite(cell.getDouble()))
        return cell.getDouble();
    const QByteArray bytes(static_cast<const char*>(cell.getBlob()), cell.getBytes());
    return QString::fromUtf8(bytes).toStdString();
}

// Keeps a stored 0 apart from NULL, which `int64` alone reads as 0 as well.
std::optional<std::int64_t> SqlStatement::optional_int64(int column) const {
    return is_null(column) ? std::nullopt : std::optional(int64(column));
}

void Sql::run_script(const char* sql) {
    _connection.exec(sql);
}

std::int64_t Sql::last_insert_id() const {
    return _connection.getLastInsertRowid();
}

} // namespace morvane
