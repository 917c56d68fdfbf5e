#include "order_fixture.h"

#include "base/core/files.h"
#include "base/core/trace.h"
#include "data/storage/symbol_repository.h"
#include "support/json_literal.h"
#include "support/sandbox.h"

#include <QFile>

namespace morvane {
namespace {

struct WorkedCell {
    const char* name;
    const char* settings;
    const char* symbol;
    RiskSource source;
    RiskOrderType type;
    std::optional<double> drawn;
    double stop;
    double quote;
    double volume;
    double risk;
    std::optional<double> tp;
};

class RiskTrades : public OrderFixture {
protected:
    void request(const WorkedCell& cell) {
        charts.symbols[1] = cell.symbol;
        charts.prices[1] = cell.quote;
        quote(cell.symbol, cell.quote);
        if (cell.source == RiskSource::Parallel)
            entry.request_parallel_trade(1, cell.stop);
        else
            entry.request_magic_trade(1, cell.drawn, cell.stop, cell.type);
        settle();
    }
};

// Equity 10000, caps 50, no boost unless given, bid = ask = the pushed close.
const WorkedCell CELLS[] = {
    {"magic market buy", R"({"risk": {"fixed": {"value": 100}}, "defaults": {"default_tp":
     {"enabled": true, "value": 2}}})",
     "EURUSD", RiskSource::Magic, RiskOrderType::Market, 1.08520, 1.08350, 1.08500, 0.66, 99.0,
     1.08800},
    {"magic market sell with boost", R"({"risk": {"fixed": {"value": 100, "boost": 10}}})",
     "USDJPY", RiskSource::Magic, RiskOrderType::Market, 151.240, 151.550, 151.250, 0.33, 99.099,
     std::nullopt},
    {"parallel sell", R"({"risk": {"fixed": {"value": 100}}})", "BTCUSD", RiskSource::Parallel,
     RiskOrderType::Market, std::nullopt, 64800.00, 64000.00, 0.12, 96.0, std::nullopt},
};

TEST_F(RiskTrades, MarketTradesOpenTheSizedVolumeAndLoseAtMostTheRiskAtTheStop) {
    for (const WorkedCell& cell : CELLS) {
        SCOPED_TRACE(cell.name);
        store_settings(cell.settings);
        request(cell);
        const std::vector<PositionRow> open = positions();
        ASSERT_EQ(open.size(), 1u) << last_message().toStdString();
        const PositionRow& position = open.front();
        EXPECT_DOUBLE_EQ(position.volume, cell.volume);
        EXPECT_DOUBLE_EQ(position.sl, cell.stop);
        EXPECT_DOUBLE_EQ(position.tp, cell.tp.value_or(0.0));
        EXPECT_EQ(position.side, cell.stop < cell.quote ? Side::Buy : Side::Sell);
        EXPECT_EQ(position.comment,
                  cell.source == RiskSource::Parallel ? "Morvane-parallel" : "Morvane-magic");
        EXPECT_EQ(last_toast().kind, StatusKind::Success);
        EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("opened"));

        // The open reaches the lines at once, with the position's own levels.
        ASSERT_FALSE(follow_up.opened.empty());
        const OpenedPosition& opened = follow_up.opened.back();
        EXPECT_EQ(opened.ticket, position.ticket);
        EXPECT_EQ(opened.chart_id, 1);
        EXPECT_DOUBLE_EQ(opened.volume, cell.volume);
        EXPECT_EQ(opened.sl, cell.stop);
        EXPECT_EQ(opened.tp, cell.tp);
        EXPECT_EQ(pauses.size(), 0u) << "the ticket finds the position on the first listing";
        EXPECT_FALSE(opened.provisional);
        const auto context = latency.context(position.ticket);
        ASSERT_TRUE(context) << "the order's latency is traced under its ticket";
        EXPECT_EQ(context->chart_id, 1);
        EXPECT_TRUE(context->trace_id.startsWith(risk_source_name(cell.source) + "_"));

        // A push through the stop books no more than the target risk.
        const double before = engine->account_info(SESSION)->balance;
        push(cell.symbol, std::min(cell.stop, cell.quote) - 1, std::max(cell.stop, cell.quote) + 1,
             cell.stop);
        EXPECT_TRUE(positions().empty());
        const double loss = before - engine->account_info(SESSION)->balance;
        EXPECT_GT(loss, 0);
        EXPECT_LE(loss, 100.0 + 1e-9);
        EXPECT_NEAR(loss, cell.risk / (1 + (cell.volume == 0.33 ? 0.10 : 0)), 0.01);
    }
    EXPECT_EQ(charts.cleared, std::vector<int>{1}) << "a Parallel trade clears its draft";
}

TEST_F(RiskTrades, AStoredPointValueSizesTheDemoByItsOwnArithmetic) {
    ASSERT_TRUE(succeeded(store->symbols().replace_chart_symbol_metadata(
        {{.symbol = "USDJPY", .digits = 3, .point = 0.001, .point_value_usd = 0.67}})));
    request(
        {"", "", "USDJPY", RiskSource::Magic, RiskOrderType::Market, 151.240, 151.550, 151.250});
    ASSERT_EQ(positions().size(), 1u) << last_message().toStdString();
    EXPECT_DOUBLE_EQ(positions().front().volume, 0.49);
    EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("0.49 USDJPY"));
    EXPECT_EQ(toasts.at(toasts.size() - 2).message,
              "Sending SELL 0.49 USDJPY with SL 151.55 (target risk 100.00, actual 98.49) ...");
}

TEST_F(RiskTrades, AMinimumVolumeBeyondTheCapIsRefusedAndSendsNothing) {
    const WorkedCell far{"",    "",       "BTCUSD", RiskSource::Magic, RiskOrderType::Market,
                         64100, 44000.00, 64000.00};
    request(far);
    EXPECT_TRUE(positions().empty());
    EXPECT_EQ(last_message(), "Minimum volume risks 200.00, more than 50% above the target risk "
                              "100.00.");
    EXPECT_EQ(last_toast().kind, StatusKind::Error);
    EXPECT_EQ(last_toast().duration, Millis(10000)) << "toasts are capped";

    store_settings(
        R"({"risk": {"fixed": {"value": 100}}, "risk_controls": {"min_lot_loss_cap_pct": 100}})");
    request(far);
    ASSERT_EQ(positions().size(), 1u);
    EXPECT_DOUBLE_EQ(positions().front().volume, 0.01);
}

TEST_F(RiskTrades, APendingLimitIsPlacedOnceAndKeepsHowItWasSized) {
    store_settings(R"({"risk_mode": "percent", "risk": {"percent": {"value": 1}}, "defaults":
                      {"default_tp": {"enabled": true, "value": 1.5}}})");
    const WorkedCell limit{"",      "",      "XAUUSD", RiskSource::Magic, RiskOrderType::Limit,
                           2350.00, 2344.50, 2355.00};
    request(limit);
    ASSERT_EQ(orders().size(), 1u) << last_message().toStdString();
    const PendingOrderRow order = orders().front();
    EXPECT_EQ(order.kind, OrderKind::BuyLimit);
    EXPECT_DOUBLE_EQ(order.volume, 0.18);
    EXPECT_DOUBLE_EQ(order.price, 2350.00);
    EXPECT_DOUBLE_EQ(order.sl, 2344.50);
    EXPECT_DOUBLE_EQ(order.tp, 2358.25);
    EXPECT_EQ(last_message(), QString("Magic BUY LIMIT placed: 0.18 XAUUSD @ 2350 | risk "
                                      "99.00/100.00 | ticket=%1")
                                  .arg(order.ticket));

    ASSERT_EQ(entry.pending_orders().all().size(), 1u);
    const PendingOrderState& state = entry.pending_orders().all().front();
    EXPECT_TRUE(state.client_tag.startsWith("magic_"));
    EXPECT_EQ(state.client_tag.size(), 16);
    EXPECT_EQ(state.order_ticket, order.ticket);
    EXPECT_EQ(state.chart_id, 1);
    ASSERT_TRUE(state.risk_sizing_meta);
    EXPECT_EQ(state.risk_sizing_meta->risk_account_value, 10000.0);
    EXPECT_DOUBLE_EQ(state.risk_sizing_meta->risk_actual, 99.0);
    EXPECT_EQ(follow_up.placed.size(), 1u);

    // The same order drawn again within 3 s is not sent twice; 3.5 s later it is.
    request(limit);
    EXPECT_EQ(last_message(), "Pending order is already being placed. Waiting for confirmation...");
    EXPECT_EQ(orders().size(), 1u);
    clock.advance(3500ms);
    request(limit);
    EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("placed"));
}

TEST_F(RiskTrades, RefusalsNameTheirReasonAndLeaveTheBookAlone) {
    struct Case {
        const char* settings;
        WorkedCell cell;
        const char* message;
    };
    const Case cases[] = {
        {R"({"risk": {"fixed": {"value": 0}}})",
         {"", "", "EURUSD", RiskSource::Magic, RiskOrderType::Market, 1.0852, 1.0835, 1.0850},
         "Money Management risk is zero. Set a valid risk value first."},
        {nullptr,
         {"", "", "EURUSD", RiskSource::Magic, RiskOrderType::Limit, 1.0860, 1.0835, 1.0850},
         "BUY LIMIT entry must be below current Ask (1.08500)."},
        {nullptr,
         {"", "", "EURUSD", RiskSource::Magic, RiskOrderType::Market, 1.0820, 1.0835, 1.0850},
         "For a market SELL, stop loss must be above the current price."},
        {nullptr,
         {"", "", "EURUSD", RiskSource::Parallel, RiskOrderType::Market, {}, 1.085001, 1.0850},
         "Stop line is too close to current market price. Move it clearly above or below "
         "price."},
        {R"({"risk_mode": "percent", "risk": {"percent": {"value": 1e-9}}})",
         {"", "", "EURUSD", RiskSource::Magic, RiskOrderType::Market, 1.0852, 1.0835, 1.0850},
         "Minimum volume risks 1.50, more than 50% above the target risk 0.00."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        store_settings(c.settings ? c.settings : R"({"risk": {"fixed": {"value": 100}}})");
        toasts.clear();
        request(c.cell);
        EXPECT_EQ(last_message(), c.message);
        EXPECT_EQ(last_toast().kind, StatusKind::Error);
        EXPECT_TRUE(positions().empty());
        EXPECT_TRUE(orders().empty());
    }
}

TEST_F(RiskTrades, NothingIsSentWithoutATradingAccountOrAConnection) {
    entry.set_account_source(nullptr);
    request({"", "", "EURUSD", RiskSource::Magic, RiskOrderType::Market, 1.0852, 1.0835, 1.0850});
    EXPECT_EQ(last_toast().kind, StatusKind::Error);
    EXPECT_FALSE(entry.can_trade());

    entry.set_account_source(&account);
    account.connected = {};
    request({"", "", "EURUSD", RiskSource::Magic, RiskOrderType::Market, 1.0852, 1.0835, 1.0850});
    EXPECT_EQ(last_message(),
              "Not connected to a Trade Account. Select an account and wait for '-> Connected'.");
    EXPECT_TRUE(positions().empty());
}

class ClassicOrders : public OrderFixture {};

TEST_F(ClassicOrders, ABuyOpensThePanelsLotsWithoutLevels) {
    charts.symbols[2] = "EURUSD";
    quote("EURUSD", 1.1);
    entry.request_classic_order(2, {.symbol = " eurusd", .side = Side::Buy, .volume = 0.1});
    settle();
    ASSERT_EQ(positions().size(), 1u);
    EXPECT_DOUBLE_EQ(positions().front().volume, 0.1);
    EXPECT_EQ(positions().front().sl, 0);
    EXPECT_EQ(positions().front().comment, "Morvane-classic");
    EXPECT_EQ(last_message(), QString("BUY 0.1 EURUSD opened #%1").arg(positions().front().ticket));
    ASSERT_EQ(follow_up.opened.size(), 1u);
    EXPECT_EQ(follow_up.opened.front().chart_id, 2);
    EXPECT_FALSE(follow_up.opened.front().sl) << "no stop, so nothing for money management";
    const auto context = latency.context(positions().front().ticket);
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->trace_id.startsWith("classic_"));
    EXPECT_EQ(context->chart_id, 2);
}

TEST_F(ClassicOrders, TheLatencyTraceFollowsAnOrderFromTheClickToItsLines) {
    const QTemporaryDir home;
    const ScopedEnvironment home_variable("HOME", home.path().toUtf8());
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    const ScopedEnvironment latency_trace("MORVANE_CLASSIC_LATENCY_TRACE", "1");
    charts.symbols[3] = "EURUSD";
    quote("EURUSD", 1.1);
    entry.request_classic_order(3, {.symbol = "EURUSD", .side = Side::Sell, .volume = 0.2});
    settle();
    entry.request_classic_order(3, {.symbol = "GBPUSD", .side = Side::Buy, .volume = 0.1});
    settle();
    ASSERT_EQ(positions().size(), 1u);
    const Ticket ticket = positions().front().ticket;

    std::vector<Json> events;
    const QString file = diagnosis_file("magic_command_trace.log");
    for (const QString& line :
         QString::fromUtf8(read_file(file).value()).split('\n', Qt::SkipEmptyParts))
        events.push_back(parse_json_text(line).value());
    const auto named = [&](const char* event) {
        std::vector<Json> found;
        for (const Json& record : events) {
            if (as_text(field(record, "event")) == QString("classic_latency_") + event)
                found.push_back(record);
        }
        return found;
    };
    QStringList order;
    for (const Json& record : events)
        order << as_text(field(record, "event")).mid(QString("classic_latency_").size());
    EXPECT_EQ(order.mid(0, 7),
              (QStringList{"action_requested", "send_enter", "send_result", "apply_result",
                           "finalize_open_enter", "setup_enter", "create_lines_call"}));

    const auto sent = named("send_result");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(has_fields(sent[0], "{'ok':true,'err':'','chart_id':3,'timing':{}}"));
    EXPECT_EQ(as_integer(field(sent[0], "ticket")), ticket);
    EXPECT_TRUE(field(sent[0], "elapsed_ms").is_number());
    EXPECT_TRUE(field(sent[0], "total_elapsed_ms").is_number());
    const Json& keys = field(sent[0], "result_keys");
    ASSERT_TRUE(keys.is_array());
    EXPECT_TRUE(as_text(field(sent[0], "trace_id")).startsWith("classic_"));
    EXPECT_EQ(field(sent[1], "ok"), false);
    EXPECT_FALSE(as_text(field(sent[1], "err")).isEmpty());
    EXPECT_NE(field(sent[1], "trace_id"), field(sent[0], "trace_id"));

    const auto applied = named("apply_result");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(as_integer(field(applied[0], "ticket")), ticket);
    EXPECT_EQ(field(applied[0], "result_keys"), keys);
    EXPECT_EQ(field(applied[1], "ok"), false);
    const auto setup = named("setup_enter");
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(as_integer(field(named("create_lines_call").at(0), "ticket")), ticket);
}

TEST_F(ClassicOrders, BadRequestsSendNothing) {
    quote("EURUSD", 1.1);
    struct Case {
        ClassicOrder order;
        const char* message;
    };
    const Case cases[] = {
        {{.symbol = "EURUSD", .volume = 0}, "Invalid lot size. Please enter a value > 0."},
        {{.symbol = "EURUSD", .volume = std::nan("")},
         "Invalid lot size. Please enter a value > 0."},
        {{.symbol = "EURUSD", .volume = 1, .trade_type = RiskOrderType::Limit},
         "Pending orders are now placed only with the Magic tool. Select Limit/Stop and use Magic "
         "on the chart."},
    };
    for (const Case& c : cases) {
        entry.request_classic_order(1, c.order);
        settle();
        EXPECT_EQ(last_message(), c.message);
        EXPECT_EQ(last_toast().kind, StatusKind::Error);
    }
    EXPECT_TRUE(positions().empty());
}

// The demo engine answers at once, so its refusal is no lost order and keeps its own words.
TEST_F(ClassicOrders, ADemoRefusalSaysWhy) {
    entry.request_classic_order(1, {.symbol = "EURUSD", .side = Side::Buy, .volume = 0.1});
    settle();
    EXPECT_EQ(last_message(),
              "Order could not be completed: Live market data is not active for EURUSD");
    EXPECT_EQ(last_toast().kind, StatusKind::Error);
    EXPECT_TRUE(positions().empty());
}

} // namespace
} // namespace morvane
