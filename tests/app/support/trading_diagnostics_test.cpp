#include "app/support/trading_diagnostics.h"

#include "base/core/files.h"
#include "data/storage/database.h"
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/temporary_store.h"
#include "trading/demo/schema.h"

#include <QDir>

namespace morvane {
namespace {

class TradingDiagnosticsTest : public testing::Test {
protected:
    void run_sql(const char* script) {
        ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) { sql.run_script(script); })));
    }
    Json collect(const QString& path, const QStringList& logs = {}) {
        return collect_trade_tools_report(path, json_literal("{'panels':[]}"), 1'700'000'000, logs)
            .value();
    }
    static QStringList tickets_in(const Json& rows, const char* key) {
        QStringList tickets;
        for (const Json& row : rows)
            tickets << as_text(field(row, key));
        return tickets;
    }

    FakeClock clock;
    TemporaryStore store{clock};
};

TEST_F(TradingDiagnosticsTest, TheChecksFindDoubleClosesAndPositionsWithoutAnExit) {
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) { demo::ensure_schema(sql); })));
    run_sql(R"(
        INSERT INTO demo_account_state (account_no, balance, base_balance) VALUES ('1001', 1012, 1000);
        INSERT INTO demo_positions (ticket, account_no, symbol, type, volume, initial_volume,
            price_open, time, time_msc, time_update, time_update_msc, closed)
        VALUES (1, '1001', 'EURUSD', 0, 0.4, 1.0, 1.1, 0, 0, 0, 0, 1),
               (2, '1001', 'EURUSD', 0, 1.0, 1.0, 1.1, 0, 0, 0, 0, 1),
               (3, '1001', 'EURUSD', 1, 1.0, 1.0, 1.1, 0, 0, 0, 0, 1);
        INSERT INTO demo_deals (ticket, account_no, position_id, symbol, type, entry, reason,
            volume, price, profit, time, time_msc)
        VALUES (10, '1001', 1, 'EURUSD', 0, 1, 0, 0.6, 1.2, 6, 0, 0),
               (11, '1001', 1, 'EURUSD', 0, 1, 0, 0.4, 1.2, 4, 0, 0),
               (12, '1001', 3, 'EURUSD', 1, 1, 4, 1.0, 1.1, 1, 0, 0),
               (13, '1001', 3, 'EURUSD', 1, 1, 4, 1.0, 1.1, 1, 0, 0);
    )");
    const Json report = collect(store->db_path());
    const Json& mismatches = report["closed_position_exit_mismatches"];
    EXPECT_EQ(tickets_in(mismatches, "ticket"), QStringList({"3", "2"}));
    EXPECT_TRUE(has_fields(mismatches[1], "{'exit_count':0,'exit_volume_sum':0,"
                                          "'exit_profit_sum':0,'exit_deals':''}"));
    EXPECT_TRUE(has_fields(mismatches[0], "{'exit_volume_sum':2,'exit_deals':'12,13'}"));
    EXPECT_EQ(tickets_in(report["duplicate_exit_groups"], "position_id"), QStringList({"3", "1"}));
    EXPECT_EQ(tickets_in(report["duplicate_sl_exit_groups"], "position_id"), QStringList({"3"}));
    EXPECT_TRUE(has_fields(report["duplicate_sl_exit_groups"][0],
                           "{'cnt':2,'profit_sum':2,'tickets':'12,13'}"));
    EXPECT_TRUE(has_fields(report["balance_reconciliation"][0],
                           "{'account_no':'1001','realized':12,'expected':1012,'delta':0,"
                           "'exit_deal_count':4}"));
    EXPECT_EQ(report["last_demo_deals"].size(), 4u);
    EXPECT_TRUE(report.contains("chart_symbol_metadata"));
    EXPECT_TRUE(has_fields(report, "{'kind':'trade-tools-report','generated_at':1700000000}"));
}

TEST_F(TradingDiagnosticsTest, AMissingOrEmptyDatabaseGivesAShortReport) {
    const Json missing = collect(store.file_path("absent.sqlite"));
    EXPECT_TRUE(has_fields(missing["db"], "{'exists':false,'tables':null}"));
    EXPECT_FALSE(missing.contains("last_demo_deals"));

    QFile empty(store.file_path("empty.sqlite"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const Json report = collect(empty.fileName());
    EXPECT_EQ(report["db"]["tables"], Json::array());
    EXPECT_FALSE(report.contains("demo_account_state") || report.contains("chart_symbol_metadata"));

    QFile garbage(store.file_path("garbage.sqlite"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    EXPECT_FALSE(collect_trade_tools_report(garbage.fileName(), {}, 0, {}));
}

TEST_F(TradingDiagnosticsTest, APathWithUriCharactersOpensThatFileAndNoOther) {
    const QString odd = store.file_path("odd?mode=rwc#%41.sqlite");
    ASSERT_TRUE(succeeded(Database::open(odd)));
    const Json report = collect(odd);
    EXPECT_TRUE(report["db"]["tables"].size() > 0) << report["db"];
    EXPECT_FALSE(QFile::exists(store.file_path("odd")));
}

TEST_F(TradingDiagnosticsTest, AFailingQueryLeavesItsErrorAndTheOthersRun) {
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) { demo::ensure_schema(sql); })));
    run_sql("DROP TABLE demo_deals; CREATE TABLE demo_deals (ticket INTEGER)");
    const Json report = collect(store->db_path());
    EXPECT_TRUE(
        as_text(report["duplicate_exit_groups"][0]["_query_error"]).contains("no such column"))
        << report["duplicate_exit_groups"];
    EXPECT_EQ(as_text(report["duplicate_exit_groups"][0]["_sql"]).size(), 240);
    EXPECT_EQ(report["last_demo_deals"], Json::array());
}

TEST_F(TradingDiagnosticsTest, LogTailsAreTheLastCharactersOfLogsThatHaveAny) {
    const QString long_log = store.file_path("long.log");
    const QString empty_log = store.file_path("empty.log");
    ASSERT_TRUE(succeeded(write_file(long_log, QByteArray(7000, 'a') + "\xff" + "end")));
    ASSERT_TRUE(succeeded(write_file(empty_log, {})));
    const Json tails =
        collect(store->db_path(), {long_log, empty_log, store.file_path("none.log")})["log_tails"];
    ASSERT_EQ(tails.size(), 1u);
    const QString tail = as_text(tails[long_log.toStdString()]);
    EXPECT_EQ(tail.size(), 6000);
    EXPECT_TRUE(tail.endsWith("aend"));
}

TEST_F(TradingDiagnosticsTest, TheContextHoldsNoTokenAndTheNameTellsTheAccount) {
    TradingReportState state{.selection = parse_selected_trade_account_state("morvane:remote:7"),
                             .connection =
                                 TradeConnectionContext{"relay.example", 9000, "abc::s3cret"},
                             .monitor_account_key = "trade-account:morvane:remote:7"};
    for (int i = 0; i < 35; ++i)
        state.positions.push_back({.ticket = i + 1, .symbol = "EURUSD"});
    const Json context = trade_tools_report_context(state);
    EXPECT_FALSE(json_text(context).contains("s3cret"));
    EXPECT_TRUE(has_fields(context, "{'mt5_proxy_session':'abc','mt5_proxy_port':9000,"
                                    "'live_positions_count':35,'live_pending_orders_count':0}"));
    EXPECT_EQ(context["live_positions_sample"].size(), 30u);
    EXPECT_EQ(context["live_positions_sample"][0]["ticket"], 6);
    EXPECT_TRUE(has_fields(context["selected_trade_account"],
                           "{'key':'morvane:remote:7','family':'morvane','kind':'remote',"
                           "'local_account_id':7}"));

    const QDateTime at(QDate(2026, 1, 14), QTime(9, 5, 7));
    const auto name_for = [&](const char* key) {
        TradingReportState picked{.selection = parse_selected_trade_account_state(key)};
        return trade_tools_report_file_name(at, trade_tools_report_context(picked));
    };
    EXPECT_EQ(name_for("morvane:demo:1001"), "trade-tools-report_20260114_090507_1001.json");
    EXPECT_EQ(name_for(""), "trade-tools-report_20260114_090507_morvane_data-only.json");

    const QString folder = QDir(store.file_path("reports")).filePath("trade_tools_reports");
    const QString path =
        write_trade_tools_report(json_literal("{'kind':'x'}"), folder, "r.json", 5).value();
    EXPECT_TRUE(has_fields(parse_json(read_file(path).value()).value()["report_file"],
                           "{'created_at':5,'note':'This file was generated locally. It was not "
                           "sent automatically.'}"));
}

} // namespace
} // namespace morvane
