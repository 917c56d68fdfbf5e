#include "app/support/trading_diagnostics.h"

#include "base/core/files.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "base/platform/app_info.h"
#include "data/storage/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace morvane {
namespace {

constexpr int SAMPLE_SIZE = 30;
constexpr int LOG_TAIL_CHARACTERS = 6000;
constexpr int SQL_IN_ERROR = 240;

struct Query {
    const char* name;
    QStringList tables;
    const char* sql;
};

const std::vector<Query>& queries() {
    static const std::vector<Query> QUERIES{
        {"demo_account_state",
         {"demo_account_state"},
         "SELECT account_no, balance, base_balance, leverage, currency, updated_at "
         "FROM demo_account_state ORDER BY account_no ASC"},
        {"duplicate_exit_groups",
         {"demo_deals"},
         "SELECT account_no, position_id, entry, reason, COUNT(*) AS cnt, "
         "ROUND(SUM(profit), 6) AS profit_sum, GROUP_CONCAT(ticket, ',') AS tickets, "
         "GROUP_CONCAT(volume, ',') AS volumes, GROUP_CONCAT(price, ',') AS prices "
         "FROM demo_deals WHERE entry = 1 GROUP BY account_no, position_id, entry, reason "
         "HAVING COUNT(*) > 1 ORDER BY cnt DESC, position_id DESC LIMIT 50"},
        {"duplicate_sl_exit_groups",
         {"demo_deals"},
         "SELECT account_no, position_id, COUNT(*) AS cnt, ROUND(SUM(profit), 6) AS profit_sum, "
         "GROUP_CONCAT(ticket, ',') AS tickets, GROUP_CONCAT(volume, ',') AS volumes, "
         "GROUP_CONCAT(price, ',') AS prices FROM demo_deals WHERE entry = 1 AND reason = 4 "
         "GROUP BY account_no, position_id HAVING COUNT(*) > 1 "
         "ORDER BY cnt DESC, position_id DESC LIMIT 50"},
        {"last_demo_deals",
         {"demo_deals"},
         "SELECT * FROM demo_deals ORDER BY ticket DESC LIMIT 120"},
        {"closed_position_exit_mismatches",
         {"demo_positions"},
         "SELECT p.account_no, p.ticket, p.symbol, p.type, p.volume AS position_volume, "
         "p.initial_volume, p.price_open, p.sl, p.tp, p.close_price, p.close_reason, "
         "COUNT(d.ticket) AS exit_count, ROUND(COALESCE(SUM(d.volume), 0), 8) AS exit_volume_sum, "
         "ROUND(COALESCE(SUM(d.profit), 0), 6) AS exit_profit_sum, "
         "COALESCE(GROUP_CONCAT(d.ticket, ','), '') AS exit_deals "
         "FROM demo_positions p LEFT JOIN demo_deals d ON d.account_no = p.account_no "
         "AND d.position_id = p.ticket AND d.entry = 1 WHERE p.closed = 1 "
         "GROUP BY p.account_no, p.ticket HAVING COUNT(d.ticket) = 0 OR "
         "ABS(COALESCE(SUM(d.volume), 0) - CASE WHEN COALESCE(p.initial_volume, 0) = 0 "
         "THEN p.volume ELSE p.initial_volume END) > 0.0000001 "
         "ORDER BY p.ticket DESC LIMIT 80"},
        {"last_demo_positions",
         {"demo_positions"},
         "SELECT * FROM demo_positions ORDER BY ticket DESC LIMIT 100"},
        {"balance_reconciliation",
         {"demo_account_state", "demo_deals"},
         "SELECT a.account_no, a.base_balance, a.balance, "
         "ROUND(COALESCE(SUM(d.profit + d.swap + d.commission), 0), 6) AS realized, "
         "ROUND(a.base_balance + COALESCE(SUM(d.profit + d.swap + d.commission), 0), 6) "
         "AS expected, ROUND(a.balance - (a.base_balance + "
         "COALESCE(SUM(d.profit + d.swap + d.commission), 0)), 6) AS delta, "
         "COUNT(d.ticket) AS exit_deal_count FROM demo_account_state a "
         "LEFT JOIN demo_deals d ON d.account_no = a.account_no AND d.entry = 1 "
         "GROUP BY a.account_no ORDER BY ABS(delta) DESC"},
        {"last_demo_position_events",
         {"demo_position_events"},
         "SELECT * FROM demo_position_events ORDER BY id DESC LIMIT 120"},
        {"last_demo_pending_orders",
         {"demo_pending_orders"},
         "SELECT * FROM demo_pending_orders ORDER BY ticket DESC LIMIT 80"},
        {"chart_symbol_metadata",
         {"chart_symbol_metadata"},
         "SELECT * FROM chart_symbol_metadata ORDER BY symbol ASC LIMIT 500"},
    };
    return QUERIES;
}

Json row_record(const SqlRow& row) {
    Json record = Json::object();
    for (int column = 0; column < row.column_count(); ++column)
        record[row.column_name(column).toStdString()] = row.value(column);
    return record;
}

Json query_rows(Database& database, const Query& query) {
    const Result<Json> rows = database.read([&](Sql& sql) {
        Json list = Json::array();
        for (Json& record : sql.rows(query.sql, row_record))
            list.push_back(std::move(record));
        return list;
    });
    if (rows)
        return *rows;
    return Json::array({{{"_query_error", rows.error().message},
                         {"_sql", QString(query.sql).left(SQL_IN_ERROR)}}});
}

Json log_tails(const QStringList& files) {
    Json tails = Json::object();
    for (const QString& path : files) {
        if (!QFileInfo(path).isFile())
            continue;
        const Result<QByteArray> bytes = read_file(path);
        if (!bytes)
            continue;
        const QString tail = QString::fromUtf8(*bytes)
                                 .remove(QChar::ReplacementCharacter)
                                 .right(LOG_TAIL_CHARACTERS);
        if (!tail.isEmpty())
            tails[path.toStdString()] = tail;
    }
    return tails;
}

Json nullable(const QString& text) {
    return text.isEmpty() ? Json(nullptr) : Json(text);
}

Json position_sample(const PositionRow& row) {
    const Json& position = field(row.fields, "position");
    return {{"ticket", row.ticket},
            {"position", position.is_null() ? Json(row.ticket) : position},
            {"symbol", row.symbol},
            {"type", std::to_underlying(row.side)},
            {"volume", row.volume},
            {"price_open", row.price_open},
            {"sl", row.sl},
            {"tp", row.tp},
            {"profit", row.profit},
            {"time", row.time_msc / 1000},
            {"time_msc", row.time_msc}};
}

Json pending_order_record(const PendingOrderRow& order) {
    if (order.fields.is_object())
        return order.fields;
    return {{"ticket", order.ticket},
            {"symbol", order.symbol},
            {"type", std::to_underlying(order.kind)},
            {"volume", order.volume},
            {"price", order.price},
            {"sl", order.sl},
            {"tp", order.tp},
            {"time_setup_msc", order.time_setup_msc},
            {"magic", order.magic},
            {"comment", order.comment}};
}

template <class Row, class Record>
Json last_of(const std::vector<Row>& rows, Record record) {
    Json list = Json::array();
    const std::size_t first = rows.size() > SAMPLE_SIZE ? rows.size() - SAMPLE_SIZE : 0;
    for (std::size_t i = first; i < rows.size(); ++i)
        list.push_back(record(rows[i]));
    return list;
}

} // namespace

Json trade_tools_report_context(const TradingReportState& state) {
    const SelectedTradeAccount& selection = state.selection;
    // In the order of TradeAccountKind.
    const char* families[] = {"morvane", "morvane", "morvane", "broker", "tarnix"};
    const char* kinds[] = {"data", "remote", "demo", "local", "placeholder"};
    const auto kind = std::to_underlying(selection.kind);
    Json context{{"selected_trade_account",
                  {{"key", selection.key},
                   {"family", families[kind]},
                   {"kind", kinds[kind]},
                   {"local_account_id", selection.local_account_id},
                   {"account_no", selection.account_no},
                   {"raw", selection.raw},
                   {"legacy", selection.legacy}}}};
    const auto& connection = state.connection;
    context["mt5_proxy_host"] = connection ? nullable(connection->host) : Json(nullptr);
    context["mt5_proxy_port"] =
        connection && connection->port ? Json(connection->port) : Json(nullptr);
    context["mt5_proxy_session"] =
        connection ? nullable(split_proxy_session_auth(connection->session).session)
                   : Json(nullptr);
    context["data_server_status"] = state.data_server_status;
    context["trade_monitor_account_key"] =
        state.monitor_account_key ? nullable(*state.monitor_account_key) : Json(nullptr);
    context["live_positions_count"] = state.positions.size();
    context["live_positions_sample"] = last_of(state.positions, position_sample);
    context["live_pending_orders_count"] = state.pending_orders.size();
    context["live_pending_orders_sample"] = last_of(state.pending_orders, pending_order_record);
    Json panels = Json::array();
    for (const ReportPanel& panel : state.panels)
        panels.push_back({{"chart_id", panel.chart_id},
                          {"symbol", panel.symbol},
                          {"timeframe", panel.timeframe}});
    context["panels"] = std::move(panels);
    return context;
}

QStringList trade_tools_report_log_files() {
    return {QDir::current().filePath("trade_level_debug.log"),
            diagnosis_file("startup_recovery.log"), diagnosis_file("last_error.log")};
}

Result<Json> collect_trade_tools_report(const QString& db_path, const Json& context,
                                        EpochSeconds now, const QStringList& log_files) {
    Json report{{"kind", TRADE_TOOLS_REPORT_KIND},
                {"generated_at", now},
                {"app",
                 {{"version", APP_VERSION},
                  {"platform", QSysInfo::prettyProductName()},
                  {"qt_version", QString(qVersion())}}},
                {"context", context}};
    const bool exists = QFileInfo(db_path).isFile();
    report["db"] = {{"path", db_path}, {"exists", exists}};
    if (!exists)
        return report;

    // Opened by flag, never through a URI, so that no character of the path can change it.
    auto database = Database::open(db_path, {.busy_timeout = 10s, .read_only = true});
    if (!database)
        return fail(database.error());
    const Result<std::vector<QString>> tables = (*database)->read([](Sql& sql) {
        return sql.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name ASC",
                        text_column);
    });
    if (!tables)
        return fail(tables.error());
    report["db"]["tables"] = *tables;
    for (const Query& query : queries()) {
        const auto exists = [&](const QString& table) {
            return std::ranges::find(*tables, table) != tables->end();
        };
        if (std::all_of(query.tables.begin(), query.tables.end(), exists))
            report[query.name] = query_rows(**database, query);
    }
    (*database)->close();
    if (Json tails = log_tails(log_files); !tails.empty())
        report["log_tails"] = std::move(tails);
    return report;
}

QString trade_tools_report_file_name(const QDateTime& local_time, const Json& context) {
    const Json& selection = field(context, "selected_trade_account");
    static const QRegularExpression OTHER("[^A-Za-z0-9_-]");
    const QString account =
        text_or(first_text(selection, {"account_no"}), first_text(selection, {"key"}))
            .replace(OTHER, "_")
            .left(40);
    return QString("trade-tools-report_%1%2.json")
        .arg(local_time.toString("yyyyMMdd_HHmmss"), account.isEmpty() ? "" : "_" + account);
}

Result<QString> write_trade_tools_report(Json report, const QString& folder,
                                         const QString& file_name, EpochSeconds now) {
    if (!QDir().mkpath(folder))
        return fail(QString("The folder %1 cannot be created.").arg(folder));
    const QString path = QDir(folder).filePath(file_name);
    report["report_file"] = {
        {"path", path},
        {"created_at", now},
        {"note", "This file was generated locally. It was not sent automatically."}};
    if (const Result<> written = write_file(path, json_bytes(report, 2)); !written)
        return fail(written.error());
    return path;
}

} // namespace morvane
