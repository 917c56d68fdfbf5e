#include "box_charts.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/model/style_keys.h"
#include "order_fixture.h"
#include "trading/accounts/live_book.h"
#include "trading/orders/money/money_management.h"
#include "trading/orders/pending/pending_order_book.h"
#include "trading/orders/pending/pending_order_drags.h"
#include "trading/orders/pending/pending_order_edits.h"
#include "trading/orders/pending/pending_order_sync.h"

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace morvane {
namespace {

struct Market {
    const char* symbol;
    double price;
    double step; // A typical move.
    double point;
};

double number(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(0.0);
}

const Market MARKETS[] = {{"EURUSD", 1.085, 0.0004, 0.00001}, {"XAUUSD", 2355, 1.2, 0.01}};

// The charts of the box tests, as the sync sees them.
class ChartLines final : public PendingOrderLineSync {
public:
    explicit ChartLines(const BoxCharts& charts) : _charts(charts) {}
    std::vector<ChartShowing> charts() const override {
        std::vector<ChartShowing> shown;
        for (const auto& [id, symbol] : _charts.symbols)
            shown.push_back({id, symbol});
        return shown;
    }
    void draw_line(const PendingOrderState&, const QString&, std::optional<Millis>) override {}
    void remove_line(const QString&, Ticket, const QString&) override {}
    void prune(const QString&) override {}
    bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) override {
        return false;
    }

private:
    const BoxCharts& _charts;
};

class NoMovingLines final : public PendingOrderLineViews {
public:
    std::optional<MovingLine> moving_line(int) const override { return {}; }
    bool sync_suspended(int) const override { return false; }
    void draw(const PendingOrderState&, Millis) override {}
    void refresh_book() override {}
    void kick_sync_burst() override {}
};

// Random trades, walks, trader changes, settings, pending orders with drags, edits and cancels,
// restarts and a clock set back, on one demo account with the poll's apply step every 500 ms.
// After each step the automation and the pending-order book must hold what a trader relies on.
class ManagedTrading : public PositionFixture {
protected:
    ManagedTrading() {
        charts.symbols = {{1, "EURUSD"}, {2, "EURUSD"}, {3, "XAUUSD"}};
        for (const Market& market : MARKETS) {
            prices[market.symbol] = market.price;
            quote(market.symbol, market.price);
        }
        sync.set_lines(&lines);
        drags.set_account_source(&account);
        drags.set_lines(&moving);
        edits.set_account_source(&account);
        edits.set_lines(&lines);
        restart();
        random_settings();
    }

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    bool chance(double p) { return uniform(0, 1) < p; }
    const Market& any_market() { return MARKETS[std::uniform_int_distribution<int>(0, 1)(random)]; }
    static const Market& market_of(const QString& symbol) {
        return symbol == "XAUUSD" ? MARKETS[1] : MARKETS[0];
    }
    QString uid(Ticket ticket) const { return position_uid(key, ticket); }

    void restart() {
        automation = std::make_unique<MoneyManagement>(
            MoneyManagement::Parts{clock, scheduler, store->state(), records, local_math, actions,
                                   [this] { return key; }});
        automation->set_auto_rr(&charts, &charts);
    }

    void random_settings() {
        auto_rr = chance(0.7);
        candles = chance(0.5) ? 3 : 5;
        tp_r = chance(0.6) ? 2 : 0;
        trail_r = chance(0.6) ? 1 : 0;
        store_settings(QString(R"({"risk": {"fixed": {"value": 100}}, "defaults": {
            "default_tp": {"enabled": %1, "value": 2}, "trail": {"enabled": %2, "value": 1},
            "auto_rr": {"enabled": %3, "candles": %4}}})")
                           .arg(tp_r > 0 ? "true" : "false", trail_r > 0 ? "true" : "false",
                                auto_rr ? "true" : "false")
                           .arg(candles));
        // Settings reach the running records only through the boxes; a new record takes them all.
    }

    void apply_step() {
        const std::vector<PositionRow> rows = positions();
        sync.sync_demo_pending_projection(key, orders());
        sync.drop_converted_pending_projection_for_positions(key, rows);
        automation->process_positions(rows);
        settle();
    }
    void tick(Millis step = 500ms) {
        clock.advance(step);
        scheduler.run_due();
        settle();
        apply_step();
    }

    void open_market() {
        const Market& market = any_market();
        const double price = prices[market.symbol];
        const Side side = chance(0.5) ? Side::Buy : Side::Sell;
        const double distance = uniform(2, 6) * market.step;
        std::optional<double> sl;
        if (chance(0.8))
            sl = side == Side::Buy ? price - distance : price + distance;
        const auto opened =
            engine->order_create(SESSION, {market.symbol,
                                           side == Side::Buy ? OrderKind::Buy : OrderKind::Sell,
                                           0.1,
                                           {},
                                           sl,
                                           std::nullopt,
                                           "Morvane-magic"});
        ASSERT_TRUE(succeeded(opened));
    }

    void walk() {
        const Market& market = any_market();
        double& price = prices[market.symbol];
        price += uniform(-4, 4) * market.step;
        const double low = price - uniform(0, 1) * market.step;
        const double high = price + uniform(0, 1) * market.step;
        market_push(market.symbol, low, high, price);
        market_push(market.symbol, low, high, price);
    }
    // The server's bars keep their own time when the local clock is set back.
    void market_push(const QString& symbol, double low, double high, double close) {
        const EpochSeconds now =
            FakeClock::DEFAULT_START +
            std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic() - started).count();
        engine->push_live_bar(
            ':' + symbol, "M1",
            {.time = now / 60 * 60, .open = close, .high = high, .low = low, .close = close});
    }

    void trader_changes_target() {
        const auto rows = positions();
        if (rows.empty())
            return;
        const PositionRow row = rows[random() % rows.size()];
        const bool remove = chance(0.6) || row.tp <= 0;
        const double tp = row.side == Side::Buy
                              ? prices[row.symbol] + 40 * market_of(row.symbol).step
                              : prices[row.symbol] - 40 * market_of(row.symbol).step;
        actions.proxy_position_modify(row.ticket, row.symbol,
                                      row.sl > 0 ? std::optional(row.sl) : std::nullopt,
                                      remove ? 0.0 : tp);
        settle();
        if (remove)
            target_removed.insert(row.ticket);
        else
            target_removed.erase(row.ticket);
        trader_tp[row.ticket] = remove ? 0.0 : tp;
    }

    void close_one() {
        const auto rows = positions();
        if (rows.empty())
            return;
        const PositionRow row = rows[random() % rows.size()];
        actions.request_position_close(row.ticket, row.symbol);
        settle();
        closed.insert(row.ticket);
    }

    void place_pending() {
        const Market& market = any_market();
        const double price = prices[market.symbol] - uniform(4, 12) * market.step;
        const double sl = price - uniform(8, 20) * market.step;
        const QString tag = QString("magic_%1").arg(++tags, 10, 16, QChar('0'));
        const auto placed =
            engine->order_create(SESSION, {market.symbol, OrderKind::BuyLimit, 0.1, price, sl,
                                           std::nullopt, "Morvane-magic morvane-zell:" + tag});
        if (!placed)
            return;
        pending.put({.client_tag = tag,
                     .chart_id = market.symbol == QString("XAUUSD") ? 3 : 1,
                     .symbol = market.symbol,
                     .volume = 0.1,
                     .broker_volume = 0.1,
                     .price = price,
                     .sl = sl,
                     .account_key = key,
                     .comment = "Morvane-magic morvane-zell:" + tag,
                     .order_ticket = placed->order,
                     .created_ms = clock.now_ms(),
                     .placed_ms = clock.now_ms()});
    }

    std::optional<PendingOrderState> any_record() {
        if (pending.all().empty())
            return std::nullopt;
        return pending.all()[random() % pending.all().size()];
    }

    static drawings::DrawingShape line(const PendingOrderState& state, const QString& role,
                                       double price) {
        return {.id = state.client_tag + role,
                .kind = drawings::ShapeKind::HLine,
                .style = drawings::ShapeStyle(Json{{"tag", "trade_pending_order"},
                                                   {"client_tag", state.client_tag},
                                                   {"role", role},
                                                   {"symbol", state.symbol}}),
                .geometry = drawings::AtPrice{price}};
    }

    void drag_stop() {
        const auto state = any_record();
        if (!state || !state->sl)
            return;
        const Market& market = market_of(state->symbol);
        const double moved = state->price - uniform(5, 25) * market.step;
        const PendingOrderRow before = order_of(state->order_ticket);
        drags.process_drawings(state->chart_id, state->symbol,
                               {line(*state, "order", state->price), line(*state, "sl", moved)});
        scheduler.advance(PendingOrderDrags::SEND_DELAY);
        settle();
        const PendingOrderRow after = order_of(state->order_ticket);
        if (after.ticket > 0 && before.ticket > 0 && after.sl != before.sl)
            ++drags_sent;
        if (after.ticket > 0 && before.ticket > 0) {
            EXPECT_NEAR(after.price, before.price, market.point) << "a drag never moves the order";
            EXPECT_DOUBLE_EQ(after.volume, before.volume) << "nor its volume";
        }
    }

    void edit_one() {
        const auto state = any_record();
        if (!state)
            return;
        const auto rows = book_rows();
        const auto row = std::ranges::find(rows, state->order_ticket, &PendingOrderBookRow::ticket);
        if (row == rows.end())
            return;
        const Market& market = market_of(state->symbol);
        const double entry = state->price - uniform(0, 4) * market.step;
        edits.request_edit(
            *row, {.entry = entry,
                   .sl = chance(0.3) ? std::nullopt : std::optional(entry - 15 * market.step)});
        settle();
    }

    void cancel_one() {
        const auto state = any_record();
        if (!state)
            return;
        actions.request_pending_order_cancel(state->client_tag, state->order_ticket, state->symbol,
                                             "panel");
        settle();
    }

    PendingOrderRow order_of(Ticket ticket) {
        for (const PendingOrderRow& row : orders()) {
            if (row.ticket == ticket)
                return row;
        }
        return {};
    }

    std::vector<PendingOrderBookRow> book_rows() const {
        return pending_order_book_rows(
            {.live_orders = book.pending_orders(), .records = pending, .account_key = key});
    }

    void check_positions(const std::vector<PositionRow>& rows) {
        const bool automated = auto_rr || tp_r > 0 || trail_r > 0;
        for (const PositionRow& row : rows) {
            const Json record = automation->record(uid(row.ticket));
            if (row.sl > 0 && automated && !seen_without_automation.contains(row.ticket))
                EXPECT_FALSE(record.empty()) << "position " << row.ticket << " has a stop";
            if (record.empty())
                continue;
            const double entry = number(record, "entry");
            const double initial = number(record, "initial_sl");
            const double r = std::abs(entry - initial);
            const double point = market_of(row.symbol).point;
            const int sign = row.side == Side::Buy ? 1 : -1;
            if (row.sl > 0 && r > 0) {
                const double steps = sign * (row.sl - initial) / r;
                EXPECT_GE(steps, -1e-6) << "a trailed stop moves only toward profit";
                EXPECT_NEAR(steps, std::round(steps), point / r + 1e-6)
                    << "the initial stop plus whole steps of R";
                if (last_sl.contains(row.ticket))
                    EXPECT_GE(sign * (row.sl - last_sl[row.ticket]), -point)
                        << "never back, ticket " << row.ticket;
            }
            last_sl[row.ticket] = row.sl;
            if (row.tp > 0 && !trader_tp.contains(row.ticket) && r > 0) {
                const double m = sign * (row.tp - entry) / r;
                EXPECT_NEAR(m, 2, point / r + 1e-6) << "a default take-profit is 2 R beyond";
            }
            if (target_removed.contains(row.ticket))
                EXPECT_EQ(row.tp, 0) << "removed by the trader, never set again";

            if (!auto_rr)
                continue;
            const auto boxes = charts.boxes_of(row.ticket);
            EXPECT_EQ(boxes.size(), 1u) << "one box per managed position, ticket " << row.ticket;
            for (const drawings::DrawingShape& box : boxes) {
                EXPECT_EQ(charts.symbols[box.owner_slot + 1], row.symbol);
                EXPECT_LE(std::abs(box.ends().first.time - row.time_msc / 1000), 1);
                EXPECT_DOUBLE_EQ(box.ends().first.price, entry);
                EXPECT_DOUBLE_EQ(box.ends().second.price, initial);
                EXPECT_EQ(box.style.get(drawings::keys::CANDLES), candles);
            }
        }
        for (const Ticket ticket : closed) {
            if (std::ranges::any_of(rows,
                                    [&](const PositionRow& row) { return row.ticket == ticket; }))
                continue;
            EXPECT_TRUE(automation->record(uid(ticket)).empty()) << "closed " << ticket;
            EXPECT_TRUE(records.get(uid(ticket)).empty()) << "closed " << ticket;
        }
    }

    void check_pending() {
        const std::vector<PendingOrderRow> listed = orders();
        const auto rows = book_rows();
        std::set<Ticket> live;
        for (const PendingOrderRow& order : listed) {
            live.insert(order.ticket);
            EXPECT_EQ(
                std::ranges::count(pending.all(), order.ticket, &PendingOrderState::order_ticket),
                1)
                << "one record per live order, ticket " << order.ticket;
            EXPECT_EQ(std::ranges::count(rows, order.ticket, &PendingOrderBookRow::ticket), 1)
                << "one book row per live order, ticket " << order.ticket;
        }
        for (const PendingOrderState& state : pending.all())
            EXPECT_TRUE(live.contains(state.order_ticket)) << "no record of a gone order";
        EXPECT_EQ(rows.size(), listed.size());
    }

    void run(unsigned seed, int steps) {
        random.seed(seed);
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step);
            const double what = uniform(0, 1);
            if (what < 0.14)
                open_market();
            else if (what < 0.40)
                walk();
            else if (what < 0.46)
                trader_changes_target();
            else if (what < 0.52)
                close_one();
            else if (what < 0.56) {
                random_settings();
                for (int i = 0; i < 3; ++i)
                    tick(1100ms);
            } else if (what < 0.66)
                place_pending();
            else if (what < 0.72)
                drag_stop();
            else if (what < 0.76)
                edit_one();
            else if (what < 0.80)
                cancel_one();
            else if (what < 0.82)
                restart();
            else if (what < 0.83)
                clock.set_now(clock.now_ms() / 1000 - 3600);
            for (int i = 0; i < 7; ++i)
                tick(i == 0 ? 500ms : 1100ms); // Answers in, retries and spacings run out.
            const auto rows = positions();
            if (!(auto_rr || tp_r > 0 || trail_r > 0)) {
                for (const PositionRow& row : rows)
                    if (automation->record(uid(row.ticket)).empty())
                        seen_without_automation.insert(row.ticket);
            }
            check_positions(rows);
            check_pending();
            stats_orders += orders().size();
            for (const PositionRow& row : rows) {
                stats_records += !automation->record(uid(row.ticket)).empty();
                stats_boxes += charts.boxes_of(row.ticket).size();
                const Json record = automation->record(uid(row.ticket));
                stats_trailed += !record.empty() && row.sl > 0 &&
                                 std::abs(row.sl - number(record, "initial_sl")) > 1e-9;
                stats_tp += row.tp > 0 && !trader_tp.contains(row.ticket);
            }
        }
    }

    const QString key = MORVANE_DEMO_PREFIX + "1001";
    const Millis started = clock.monotonic();
    std::mt19937 random;
    std::map<QString, double> prices;
    BoxCharts charts;
    ChartLines lines{charts};
    NoMovingLines moving;
    LiveBook book;
    PositionManagementStore records{store->state()};
    std::unique_ptr<MoneyManagement> automation;
    PendingOrderSync sync{{clock, pending, book}};
    PendingOrderDrags drags{{clock, scheduler, workers, status, pending, [this] { return key; }}};
    PendingOrderEdits edits{{clock, workers, status, pending, [this] { return key; }}};
    bool auto_rr = false;
    int candles = 3;
    double tp_r = 0, trail_r = 0;
    int tags = 0;
    // How much of what is checked the sessions reached.
    std::size_t stats_records = 0, stats_boxes = 0, stats_trailed = 0, stats_tp = 0,
                stats_orders = 0, drags_sent = 0;
    std::map<Ticket, double> last_sl, trader_tp;
    std::set<Ticket> closed, target_removed, seen_without_automation;
};

TEST_F(ManagedTrading, HoldsWhatATraderReliesOnThroughRandomSessions) {
    for (const unsigned seed : {11u, 23u, 37u, 41u}) {
        run(seed, 90);
        if (HasFailure())
            break;
    }
    // The sessions did reach what is checked.
    EXPECT_GT(stats_records, 500u);
    EXPECT_GT(stats_boxes, 500u);
    EXPECT_GT(stats_trailed, 50u);
    EXPECT_GT(stats_tp, 500u);
    EXPECT_GT(stats_orders, 300u);
    EXPECT_GT(drags_sent, 5u);
}

} // namespace
} // namespace morvane
