/*
 * Runs 300 seeded random steps of trading, dragging, polling and chart switching, and after each
 * compares the lines on four charts with the demo engine's books. Each step changes the engine,
 * the host or the lines; settle() then polls four times, and apply() passes the result through the
 * holds to the line steps and moves the scheduler on. Dragged levels travel the other way, through
 * EngineDragPort into the engine. check() takes the engine as the truth and looks in both
 * directions: no line without its row, and no row without its line.
 */
#include "trade_lines_fixture.h"

#include "chart/drawings/model/shape_tags.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/symbol_repository.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/demo/demo_engine.h"
#include "trading/lines/position_drag_policy.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/trade_line_texts.h"
#include "trading/lines/ui/trade_line_steps.h"

#include <random>

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

const QStringList SYMBOLS = {"EURUSD", "XAUUSD"};
// Knows just the two symbols above: anything but EURUSD gets 0.01. A further symbol needs its own
// point here, as well as a starting price and an entry in the host's catalog.
double point_of(const QString& symbol) {
    return symbol == "EURUSD" ? 0.00001 : 0.01;
}

// Ties together the two names of one account: the session the engine is asked with and the key the
// lines are filed under.
struct Account {
    TradeSessionId session;
    QString key;
};
// There must be exactly two, because the other account is found as 1 - current.
const Account ACCOUNTS[] = {{"demo:1001", "trade-account:morvane:demo:1001"},
                            {"demo:1002", "trade-account:morvane:demo:1002"}};

// Level changes go to the demo engine itself; a position that the last poll does not list is
// sent unchecked, as the lines do, so that the engine's own refusal is met too.
class EngineDragPort final : public PositionDragPort {
public:
    // Searches the rows of the last applied poll and not the engine, so it can lag behind like the
    // real list does. hide_rows makes each position look unlisted.
    std::optional<PositionRow> live_position(Ticket ticket, const QString&) const override {
        if (hide_rows)
            return std::nullopt;
        for (const PositionRow& row : rows) {
            if (row.ticket == ticket)
                return row;
        }
        return std::nullopt;
    }
    double chart_last_price(int) const override { return 0.0; }
    std::optional<double> default_take_profit(double, double, Side, int, double) const override {
        return std::nullopt;
    }
    void modify_position(Ticket ticket, const QString& symbol, std::optional<double> sl,
                         std::optional<double> tp, std::function<void(bool)> done) override {
        const std::optional<PositionRow> row = live_position(ticket, symbol);
        if (row) {
            // A buy is closed at the bid and a sell at the ask, so that is the price its levels
            // have to clear.
            const double price = row->side == Side::Buy ? quote(symbol).bid : quote(symbol).ask;
            // Holds the lines to their own rule: when the position is listed, a level that would
            // trigger at once has to be stopped before it gets here.
            EXPECT_FALSE(position_levels_would_trigger_immediately(row->side, price, sl, tp,
                                                                   point_of(symbol)))
                << "a level that triggers at once was sent for " << ticket;
        }
        // Counts attempts, including those the engine then refuses.
        ++sent;
        // Answers before modify_position returns, so the lines must cope with a completion that
        // runs inside their own call.
        done(engine->position_modify(session, {ticket, symbol, sl, tp}).has_value());
    }
    void show_error(const QString&, Millis) override {}
    void kick_sync_burst() override {}
    SymbolTick quote(const QString& symbol) const {
        return engine->quote(session, symbol).value_or(SymbolTick{});
    }

    std::shared_ptr<DemoEngine> engine;
    TradeSessionId session;
    std::vector<PositionRow> rows;
    bool hide_rows = false;
    int sent = 0;
};

// Random trading on two demo accounts over four real views of two symbols, the account polled
// and the poll applied every 500 ms as the live trades monitor does.
class SeededDemoLines : public TradeLinesFixture {
protected:
    SeededDemoLines() {
        EXPECT_TRUE(succeeded(store->symbols().seed_default_symbols()));
        EXPECT_TRUE(succeeded(store->demo_accounts().replace_demo_accounts_cache(
            {Json{{"account_no", "1001"}, {"initial_margin", 100000}, {"leverage", 100}},
             Json{{"account_no", "1002"}, {"initial_margin", 100000}, {"leverage", 100}}})));
        // check() computes the amounts in the labels without a point value, which is right for
        // gold because one point is set to 1.0 here.
        LineSymbolMath gold;
        gold.point = 0.01;
        gold.digits = 2;
        gold.point_value_usd = 1.0;
        host.catalog["XAUUSD"] = gold;
        port.engine = engine;
        lines.set_drag_port(&port);
        steps.set_pending_records(&records);
        steps.set_holds(&holds);
        // Has to come before the quotes and the views, since quote() takes the close from prices
        // and open_view() places the trader's line by them.
        prices = {{"EURUSD", 1.1}, {"XAUUSD", 2000.0}};
        for (const QString& symbol : SYMBOLS)
            quote(symbol, prices[symbol], prices[symbol]);
        switch_account(0);
        // Charts 1 and 3 start with EURUSD, 2 and 4 with XAUUSD, so each symbol is on two charts
        // and the choice of chart matters.
        for (int chart = 1; chart <= 4; ++chart)
            open_view(chart, SYMBOLS[(chart - 1) % 2]);
    }

    // Feeds the engine a one-minute bar that spans low to high and closes at the price in prices;
    // callers must update that entry first.
    void quote(const QString& symbol, double low, double high) {
        // Integer division rounds down to the start of the minute: 125 / 60 * 60 = 120.
        const EpochSeconds minute = clock.now() / 60 * 60;
        for (int i = 0; i < 2; ++i)
            engine->push_live_bar(
                ':' + symbol, "M1",
                {.time = minute, .open = low, .high = high, .low = low, .close = prices[symbol]});
    }
    void open_view(int chart, const QString& symbol) {
        NativeChartView& view = host.open(chart, symbol);
        // The trader's own line, which no trade line may disturb.
        drawings::DrawingsPayload own;
        // Lies at one and a half times the price, 1.65 for EURUSD at 1.1, away from where the
        // trade levels are placed. check() looks it up by its id.
        drawings::DrawingShape line;
        line.id = "own-" + QString::number(chart);
        line.kind = drawings::ShapeKind::HLine;
        line.geometry = drawings::AtPrice{prices[symbol] * 1.5};
        own.shapes.append(line);
        view.set_drawings_state(own);
        lines.schedule_chart_flush(chart, {}, 0ms);
    }
    // Key and session have to change together; otherwise the lines of one account would send their
    // changes to the other. The old book is left in place, and the next apply() notices the change
    // by its key.
    void switch_account(int index) {
        current = index;
        host.account = ACCOUNTS[index].key;
        port.session = ACCOUNTS[index].session;
    }
    const Account& account() const { return ACCOUNTS[current]; }

    // The monitor's apply step, as far as the lines are concerned; a result may come late, for
    // an account no longer selected, or empty.
    struct Result {
        QString key;
        std::vector<PositionRow> rows;
        std::vector<PendingOrderRow> orders;
    };
    // Takes an index so that the account that is not selected can be fetched as well, for results
    // that arrive too late.
    Result fetch(int index) const {
        return {ACCOUNTS[index].key, engine->positions(ACCOUNTS[index].session).value(),
                engine->pending_orders(ACCOUNTS[index].session).value()};
    }
    void poll() {
        // Kept for case 8, which applies it again later. apply() takes its argument by value, so
        // moving the rows out there leaves this copy whole.
        stale = fetch(current);
        apply(stale);
    }
    // Brings one poll result to the lines: filter, find what closed, project the order records,
    // then remove, reconcile and prune. The previous book is needed to find the closed positions,
    // so it is replaced only after that comparison.
    void apply(Result result) {
        if (result.key != host.account)
            return; // Dropped: no longer the selected account.
        const Account& of = account();
        std::vector<PositionRow> rows = std::move(result.rows);
        std::vector<PendingOrderRow> orders = std::move(result.orders);
        // Filtered before the comparison below, so a position just marked as closed counts as gone
        // even if the result still lists it.
        rows = holds.filter_recently_closed_positions(std::move(rows));
        orders = holds.filter_recently_canceled_pending_orders(std::move(orders), of.key);
        std::set<Ticket> closed;
        // Compared only within one account. After a switch each row of the old book would be
        // missing from the new one and would wrongly pass for closed.
        if (book_key == of.key) {
            for (const PositionRow& row : book) {
                if (std::ranges::none_of(rows,
                                         [&](const auto& r) { return r.ticket == row.ticket; }))
                    closed.insert(row.ticket);
            }
        }
        // Must be worked out before book_key is overwritten, or a switch of account would never be
        // seen and the pruning for it would not happen.
        const bool other = book_key != of.key;
        book = rows;
        book_key = of.key;
        // The port gets the same filtered rows as the lines, so a drag is judged against the list
        // that was last applied.
        port.rows = rows;
        // Done before the reconciling, because the steps hold a pointer to these records and
        // should find them already cleared of orders that are gone.
        project_records(of.key, orders);
        for (const Ticket ticket : closed)
            steps.remove_position_lines(ticket, of.key);
        steps.reconcile_trade_visuals(of.key, rows, orders);
        steps.sync_open_positions_cache(rows, of.key);
        if (!closed.empty() || other)
            steps.prune_positions(rows, of.key);
        // Rebuilt before the clock moves, so that whatever the scheduler runs in the next 500 ms
        // finds the current pending rows.
        lines_from_records();
        scheduler.advance(500ms);
    }
    // Order entry's projection of a demo account's book, reduced: records of the account whose
    // order is gone are dropped, and a record keeps its chart only while that shows its symbol.
    void project_records(const QString& key, const std::vector<PendingOrderRow>& orders) {
        // The iterator moves on only for a record that stays; erase() already returns the next
        // one.
        for (auto it = records.records.begin(); it != records.records.end();) {
            const bool listed = std::ranges::any_of(orders, [&](const PendingOrderRow& row) {
                return row.ticket == it->second.found.order_ticket;
            });
            // A record does not survive a switch of account or an empty result, even though its
            // order may still be pending in the engine. Such an order later has no record, a case
            // check() allows for.
            if (it->second.account != key || !listed) {
                it = records.records.erase(it);
                continue;
            }
            // A reference, so the new chart is written straight into the record. If the chart no
            // longer shows the symbol, the first one that does takes over; 0 means none does, and
            // the search is repeated at the next poll.
            int& chart = it->second.found.chart_id;
            if (host.chart_symbol(chart) != it->second.symbol) {
                chart = 0;
                for (const auto& [id, shown] : host.charts) {
                    if (shown.symbol == it->second.symbol) {
                        chart = id;
                        break;
                    }
                }
            }
            ++it;
        }
    }
    void lines_from_records() {
        // Built anew each time instead of being updated, so rows of dropped records cannot linger.
        host.pending.clear();
        for (const auto& [tag, record] : records.records) {
            PendingLineRow row;
            row.client_tag = tag;
            row.chart_id = record.found.chart_id;
            row.symbol = record.symbol.toUpper();
            row.order_kind = order_kind_name(record.found.order_kind.value_or(OrderKind::BuyLimit));
            row.side = side_of(record.found.order_kind.value_or(OrderKind::BuyLimit));
            row.price = record.found.price;
            row.account_key = record.account;
            row.order_ticket = record.found.order_ticket;
            row.state = "placed";
            host.pending.push_back(row);
        }
    }
    // Four polls move the scheduler on by 2 seconds, which gives redraws and short delays left by
    // the step time to finish before check() looks. It also repairs what a stale or empty result
    // did to the lines.
    void settle() {
        for (int i = 0; i < 4; ++i)
            poll();
    }

    void check(int step);

    // Members are initialised in the order they are declared: the engine needs the store's path,
    // and the steps need the latency object, so these must stay in this sequence.
    TemporaryStore store{clock};
    std::shared_ptr<DemoEngine> engine = std::make_shared<DemoEngine>(store->db_path(), clock);
    EngineDragPort port;
    FakeRecords records;
    TradeHolds holds{clock};
    ClassicLatency latency{clock};
    TradeLineSteps steps{lines, host, latency};
    std::map<QString, double> prices;
    int current = 0;
    Result stale;
    std::vector<PositionRow> book;
    QString book_key;
    // Count how many comparisons were really made, so the test cannot pass with hardly anything on
    // the charts.
    int positions_checked = 0;
    int orders_checked = 0;
    bool clock_set_back = false;
};

// Walks the shapes first and requires a matching engine row for each trade line, collecting where
// the lines were found; then walks the rows and requires the lines to be on the right charts. An
// ASSERT leaves only this function, so the caller has to look at HasFailure() itself.
void SeededDemoLines::check(int step) {
    SCOPED_TRACE(step);
    // Asked from the engine afresh rather than taken from book, so an error in the polling or
    // filtering shows up too.
    const std::vector<PositionRow> open = engine->positions(account().session).value();
    const std::vector<PendingOrderRow> orders = engine->pending_orders(account().session).value();
    std::map<Ticket, int> entries;
    std::map<Ticket, std::set<int>> order_charts;
    for (const auto& [chart_id, chart] : host.charts) {
        // The lines of pending orders are stored among the chart's ordinary drawings, next to the
        // trader's own; position lines have a payload of their own, read further down.
        const drawings::DrawingsPayload& drawings = chart.view->export_drawings_state();
        ASSERT_NE(drawings.find("own-" + QString::number(chart_id)), nullptr)
            << "the trader's line is gone from chart " << chart_id;
        for (const drawings::DrawingShape& shape : drawings.shapes) {
            if (drawings::shape_tag(shape) != drawings::ShapeTag::PendingOrderLine)
                continue;
            const Ticket ticket = shape.style.get(keys::ORDER_TICKET);
            const auto row = std::ranges::find(orders, ticket, &PendingOrderRow::ticket);
            // Fatal, because row is dereferenced right after this.
            ASSERT_NE(row, orders.end()) << "a line of an order that is not pending: " << ticket;
            EXPECT_EQ(chart.symbol, row->symbol);
            if (shape.style.get(keys::ROLE) == "order") {
                // A set of charts rather than a count, since an order may rightly be shown on
                // several charts.
                order_charts[ticket].insert(chart_id);
                // Compared with the engine's price, because case 3 moves an order in the engine
                // without touching its record.
                EXPECT_DOUBLE_EQ(shape.price(), row->price);
                EXPECT_EQ(shape.style.get(keys::TEXT),
                          pending_order_label(order_kind_name(row->kind)));
            }
        }
        for (const drawings::DrawingShape& shape :
             chart.view->export_trade_positions_state().shapes) {
            const TradeShapeRef ref = shape_ref(shape, account().key);
            ASSERT_EQ(ref.account_key, account().key) << "a line of another account";
            const auto row = std::ranges::find(open, ref.ticket, &PositionRow::ticket);
            ASSERT_NE(row, open.end()) << "a closed position's line stayed: " << ref.ticket;
            EXPECT_EQ(chart.symbol, row->symbol);
            const double points_per = point_of(row->symbol);
            const double sign = row->side == Side::Buy ? 1 : -1;
            if (ref.role == "entry") {
                // Counted over all charts together, so a position drawn on two charts gives 2 and
                // fails below.
                ++entries[ref.ticket];
                EXPECT_DOUBLE_EQ(shape.price(), row->price_open);
                EXPECT_EQ(shape.style.get(keys::TEXT),
                          QString(row->side == Side::Buy ? "BUY " : "SELL ") +
                              QString::number(row->volume, 'g', 6));
            } else if (ref.role == "sl") {
                EXPECT_DOUBLE_EQ(shape.price(), row->sl);
                // The amount is the distance in points times the volume, negative for a loss. A
                // buy of 0.02 XAUUSD from 2000 with its stop at 1990 gives -10 / 0.01 * 0.02 =
                // -20; for a sell the sign turns round.
                EXPECT_EQ(shape.style.get(keys::TEXT),
                          "sl" +
                              trade_level_format_signed_amount(sign * (row->sl - row->price_open) /
                                                               points_per * row->volume));
            } else if (ref.role == "tp") {
                EXPECT_DOUBLE_EQ(shape.price(), row->tp);
                EXPECT_EQ(shape.style.get(keys::TEXT),
                          "tp" +
                              trade_level_format_signed_amount(sign * (row->tp - row->price_open) /
                                                               points_per * row->volume));
            }
        }
    }
    std::set<int> all_charts;
    for (const PositionRow& row : open) {
        // Empty when no chart shows the symbol, which case 9 can bring about; such a position has
        // nowhere to be drawn and is not counted as checked.
        const std::vector<int> showing = candidate_chart_ids_for_symbol(row.symbol, [&] {
            std::vector<ChartShowing> charts;
            for (const auto& [id, chart] : host.charts)
                charts.push_back({id, chart.symbol});
            return charts;
        }());
        if (!showing.empty()) {
            // The map yields 0 for a ticket that was never seen, so a missing entry line fails
            // here just as a double one does.
            EXPECT_EQ(entries[row.ticket], 1) << "position " << row.ticket << " on one chart";
            ++positions_checked;
        }
    }
    for (const PendingOrderRow& row : orders) {
        std::set<int> expected;
        const auto record = std::ranges::find_if(records.records, [&](const auto& entry) {
            return entry.second.found.order_ticket == row.ticket;
        });
        // A record that names a chart ties the order to that chart alone. Without one the order is
        // expected on each chart that shows its symbol, which may also be none.
        if (record != records.records.end() && record->second.found.chart_id > 0)
            expected = {record->second.found.chart_id};
        else
            for (const auto& [id, chart] : host.charts)
                if (chart.symbol == row.symbol)
                    expected.insert(id);
        EXPECT_EQ(order_charts[row.ticket], expected) << "order " << row.ticket;
        ++orders_checked;
    }
}

TEST_F(SeededDemoLines, EveryPositionAndOrderStandsWhereItBelongsAtTheEnginesLevels) {
    // A fixed seed repeats the same run, so the step number in a failure's trace leads back to the
    // same state.
    std::mt19937 random(20261229);
    // Gives 0 to n - 1. With n = 0 it would divide by zero, so the cases below make sure a list is
    // not empty before picking from it.
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const auto any_symbol = [&] { return SYMBOLS[pick(2)]; };
    // A random distance as a price, with high itself excluded: 200 to 2000 points of XAUUSD is
    // 2.00 to 19.99.
    const auto away = [&](const QString& symbol, int low, int high) {
        return point_of(symbol) * (low + pick(high - low));
    };
    for (int step = 0; step < 300; ++step) {
        const Account& acc = account();
        // Copies taken before the step, so references to their rows stay valid while the scheduler
        // runs and the engine's book changes.
        const std::vector<PositionRow> open = engine->positions(acc.session).value();
        const std::vector<PendingOrderRow> orders = engine->pending_orders(acc.session).value();
        // Trades and drags have two numbers each and so come up twice as often as the others; 13
        // falls to the default, a step in which nothing happens but the polls.
        switch (pick(14)) {
        case 0:
        case 1: { // A trade from a given chart.
            const int chart = 1 + pick(4);
            const QString symbol = host.chart_symbol(chart);
            const bool buy = pick(2);
            const double price = prices[symbol];
            OrderRequest order{symbol, buy ? OrderKind::Buy : OrderKind::Sell,
                               (1 + pick(5)) / 100.0};
            // Four times in five the order gets a stop, and likewise a target, so positions with
            // one level or none occur as well. Both lie on the side where they do not trigger at
            // once.
            if (pick(5))
                order.sl = price + (buy ? -1 : 1) * away(symbol, 200, 2000);
            if (pick(5))
                order.tp = price + (buy ? 1 : -1) * away(symbol, 200, 2000);
            // The engine may refuse the order; then there is no position, and no context may be
            // added for it.
            if (const auto result = engine->order_create(acc.session, order)) {
                // Tells the lines which chart the trade came from, before the first poll that
                // lists the position.
                latency.add_context(result->position,
                                    {"t", 0ms, chart, symbol, buy ? "buy" : "sell"});
                host.last_interacted = chart;
            }
            break;
        }
        case 2: { // A pending order placed from a chart.
            const int chart = 1 + pick(4);
            const QString symbol = host.chart_symbol(chart);
            const bool buy = pick(2);
            // A buy limit goes 100 to 999 points below the price and a sell limit as far above it,
            // so neither is due for filling when placed.
            const double price = prices[symbol] + (buy ? -1 : 1) * away(symbol, 100, 1000);
            // The step number makes the tag unique, so no record overwrites an earlier one.
            const QString tag = "t" + QString::number(step);
            const OrderRequest order{symbol,
                                     buy ? OrderKind::BuyLimit : OrderKind::SellLimit,
                                     0.01,
                                     price,
                                     {},
                                     {},
                                     "morvane-zell:" + tag};
            if (const auto result = engine->order_create(acc.session, order);
                result && result->order > 0) {
                // Written at once, so the poll that first lists the order already finds a record
                // with the chart it was placed from.
                records.records[tag] = {{.chart_id = chart,
                                         .order_ticket = result->order,
                                         .price = price,
                                         .order_kind = order.kind},
                                        symbol,
                                        acc.key};
            }
            break;
        }
        case 3: // A pending order moved, or cancelled.
            if (!orders.empty()) {
                const PendingOrderRow& row = orders[size_t(pick(int(orders.size())))];
                if (pick(2)) {
                    // A shift of 1 to 49 points may be refused. The result is ignored because
                    // check() compares with whatever the engine's book says afterwards.
                    const double price = row.price + (pick(2) ? 1 : -1) * away(row.symbol, 1, 50);
                    (void)engine->pending_order_modify(acc.session,
                                                       {row.ticket, row.symbol, price});
                } else {
                    (void)engine->pending_order_cancel(acc.session, {row.ticket, row.symbol});
                    holds.mark_recently_canceled({}, row.ticket, row.symbol, acc.key);
                }
            }
            break;
        case 4: { // The market walks, and may fill orders or hit levels.
            const QString symbol = any_symbol();
            // Between 10 and 1499 points, while levels are set from 200 points away, so a single
            // move can pass a stop, a target or a pending order.
            const double move = (pick(2) ? 1 : -1) * away(symbol, 10, 1500);
            const double before = prices[symbol];
            prices[symbol] += move;
            // The bar reaches from the old price to the new one, so a level between the two is
            // touched even though the price jumps.
            quote(symbol, std::min(before, prices[symbol]), std::max(before, prices[symbol]));
            break;
        }
        case 5:
        case 6: { // A stop or target dragged on the chart, as the view echoes it.
            if (open.empty())
                break;
            const PositionRow& row = open[size_t(pick(int(open.size())))];
            // Asks the lines where the position is drawn, since only a chart that has its lines
            // can echo them.
            const std::vector<int> charts =
                lines.get_position_snapshot(row.ticket, acc.key).chart_ids;
            if (charts.empty())
                break;
            NativeChartView& view = *host.chart_view(charts.front());
            // In one drag of five the position looks unlisted to the lines, so a bad level can
            // reach the engine and come back refused.
            port.hide_rows = pick(5) == 0;
            const int before = port.sent;
            const double sign = row.side == Side::Buy ? 1 : -1;
            // One level moved in a few quick releases; now and then past the price.
            if (row.sl <= 0 && row.tp <= 0)
                break;
            // Picks a level that exists: the stop if there is no target, the target if there is no
            // stop, and either one when both are set.
            const QString role = row.tp <= 0 || (row.sl > 0 && pick(2)) ? "sl" : "tp";
            // One time in six the level lands on the wrong side of the price: with a buy at 2000
            // and an offset of 5, the stop goes to 2005 instead of 1995.
            const double past = pick(6) ? 1 : -1;
            for (int echo = 0, echoes = 1 + pick(4); echo < echoes; ++echo) {
                drawings::DrawingsPayload payload = view.export_trade_positions_state();
                for (drawings::DrawingShape& shape : payload.shapes) {
                    // The payload holds the lines of each position on the chart, so ticket and
                    // role have to match before a shape is moved.
                    const TradeShapeRef ref = shape_ref(shape, acc.key);
                    if (ref.ticket != row.ticket || ref.role != role)
                        continue;
                    const double offset = away(row.symbol, 20, 800) * past;
                    shape.geometry =
                        drawings::AtPrice{role == "sl" ? prices[row.symbol] - sign * offset
                                                       : prices[row.symbol] + sign * offset};
                }
                lines.handle_trade_positions_changed(charts.front(), row.symbol, payload);
                // The gaps are 40 to 189 ms, shorter than the 260 ms the lines wait after an echo,
                // so the whole burst has to end in one modification.
                scheduler.advance(Millis(40 + pick(150)));
            }
            // Takes the time since the last echo to at least 340 ms, enough for the wait to run
            // out and the change to be sent.
            scheduler.advance(300ms);
            // Zero is allowed too, since a level past the price is refused before it is sent.
            EXPECT_LE(port.sent - before, 1)
                << "a burst sent more than one modification: " << row.ticket;
            port.hide_rows = false;
            scheduler.advance(5500ms); // The hold after a sent change.
            break;
        }
        case 7: // A close.
            if (!open.empty()) {
                const PositionRow& row = open[size_t(pick(int(open.size())))];
                // Marked only after a close that succeeded, and then half the time, so positions
                // vanish both through the hold's filter and simply by missing from the next poll.
                if (engine->position_close(acc.session, {row.ticket, row.symbol}) && pick(2))
                    holds.mark_recently_closed(row.ticket);
            }
            break;
        case 8: { // A late result of the other account, a stale one, an empty one.
            const Result late = fetch(1 - current);
            // Copied before poll(), which overwrites stale.
            const Result old = stale;
            poll();
            // Has the other account's key, so apply() must drop it without touching a line.
            apply(late);
            apply(old);
            // Has the right key but no rows, so it makes everything look closed. The polls in
            // settle() then have to bring all lines back.
            apply({account().key, {}, {}});
            break;
        }
        case 9: { // A chart shows the other symbol.
            const int chart = 1 + pick(4);
            const QString symbol = any_symbol();
            // The host's entry and the view's context have to agree: the lines choose charts by
            // the first, as check() does.
            host.charts[chart].symbol = symbol;
            host.charts[chart].view->set_context(symbol, "M1");
            lines.schedule_chart_flush(chart, {}, 0ms);
            break;
        }
        case 10: // A workspace switch replaces every view.
            for (int chart = 1; chart <= 4; ++chart)
                open_view(chart, host.charts[chart].symbol);
            break;
        case 11: // Another account.
            // Switches one time in three, so an account usually keeps trading for a while. Its
            // engine book lives on and is met again after the next switch.
            if (pick(3) == 0)
                switch_account(1 - current);
            break;
        case 12: // The wall clock set back an hour, once.
            if (!clock_set_back) {
                // Timed waits must not depend on the wall clock. From here on quote() also stamps
                // its bars with earlier minutes.
                clock.set_now(clock.now() - 3600);
                clock_set_back = true;
            }
            break;
        default:
            break;
        }
        settle();
        check(step);
        // Stops at the first bad step; later ones build on the same state and would only repeat
        // the failure.
        if (HasFailure())
            return;
    }
    // Over 300 steps this asks for more than one checked position per step on average, and the
    // next two lines ask for enough orders and sent drags to make the run meaningful.
    EXPECT_GT(positions_checked, 300);
    EXPECT_GT(orders_checked, 100);
    EXPECT_GT(port.sent, 10);
}

} // namespace
} // namespace morvane::test
