// The trading diagnostics report: one local JSON file with the trading state of the window, checks
// of the demo engine's tables, their latest rows and the tails of a few logs, for the user to hand
// to support. Nothing is sent.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "base/core/time_units.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

namespace morvane {

inline const QString TRADE_TOOLS_REPORT_KIND = "trade-tools-report";
inline const QString TRADE_TOOLS_REPORTS_FOLDER = "trade_tools_reports";

struct ReportPanel {
    std::int64_t chart_id = 0;
    QString symbol;
    QString timeframe;
};

// What the window knows at the moment the report is asked for, taken on the GUI thread.
struct TradingReportState {
    SelectedTradeAccount selection;
    std::optional<TradeConnectionContext> connection;
    QString data_server_status;
    std::optional<MonitorAccountKey> monitor_account_key;
    std::vector<PositionRow> positions;
    std::vector<PendingOrderRow> pending_orders;
    std::vector<ReportPanel> panels;
};

// The report's `context`. A session is written without its token.
Json trade_tools_report_context(const TradingReportState& state);

// The logs whose tails the report holds, in their order.
QStringList trade_tools_report_log_files();

// Reads the database on a connection of its own, opened read-only; a missing file gives the short
// report. Fails only when the database cannot be opened or its tables listed.
Result<Json> collect_trade_tools_report(const QString& db_path, const Json& context,
                                        EpochSeconds now, const QStringList& log_files);

// "trade-tools-report_<local time>_<account>.json", the account being the selection's number,
// else its key, reduced to letters, digits, "-" and "_".
QString trade_tools_report_file_name(const QDateTime& local_time, const Json& context);

// Adds `report_file` and writes the report into the folder, which is made when missing. Answers
// the file's path.
Result<QString> write_trade_tools_report(Json report, const QString& folder,
                                         const QString& file_name, EpochSeconds now);

} // namespace morvane
