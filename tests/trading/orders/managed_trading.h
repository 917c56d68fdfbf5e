// Random trading sessions on one demo engine, with money management and the pending-order book
// run as the live trades monitor runs them: the poll's apply step every 500 ms. The charts that
// boxes are drawn on are a parameter: test fakes here, real views and kept drawings in the shell.
//
// A `Charts` type gives the charts and the kept drawings to money management
// (`AutoRrCharts`, `AutoRrDrawings`) and offers:
//   Charts(const Clock&, Scheduler&, TemporaryStore&)
//   std::map<int, QString> shown() const               the symbol of each chart
//   void show(int chart_id, const QString& symbol)    the chart now shows another symbol
//   void set_account(const QString& key)              the account whose boxes are shown
//   void reopen()                                     the program starts again
//   std::vector<drawings::DrawingShape> boxes_of(Ticket)  each box of the ticket, once, among
//                                                     the charts and every kept list
//   bool stored_once(Ticket, bool expected)           what is written to the store agrees
#pragma once

#include "chart/drawings/model/shape.h"
#include "chart/drawings/model/style_keys.h"
#include "order_fixture.h"
#include "trading/accounts/live_book.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/money/money_management.h"
#include "trading/orders/pending/pending_order_book.h"
#include "trading/orders/pending/pending_order_drags.h"
#include "trading/orders/pending/pending_order_edits.h"
#include "trading/orders/pending/pending_order_sync.h"

#include <QElapsedTimer>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace morvane::managed {

// All random distances are multiples of step, so one set of ranges suits both a price near 1 and
// one above 2000. The checks allow rounding of one point.
struct Market {
    const char* symbol;
    double price;
    double step; // A typical move.
    double point;
};

// any_market and market_of pick by index: EURUSD must stay first and XAUUSD second.
inline const Market MARKETS[] = {{"EURUSD", 1.085, 0.0004, 0.00001}, {"XAUUSD", 2355, 1.2, 0.01}};

// A missing field, or one that isn't a number, counts as 0, so a check for a positive value fails
// on it.
inline double number(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(0.0);
}

// The seeds of a run: the given ones, and more up to MANAGED_TRADING_SEEDS in all.
inline std::vector<unsigned> seeds(std::vector<unsigned> defaults) {
    const int asked = qEnvironmentVariableIntValue("MANAGED_TRADING_SEEDS");
    // Added seeds are 101, 113, 125 and so on. The variable can only add: unset, it reads as 0 and
    // the defaults stay as they are.
    for (unsigned seed = 101; std::ssize(defaults) < asked; seed += 12)
        defaults.push_back(seed);
    return defaults;
}

// The charts as the pending-order sync sees them; their lines are not looked at here.
template <class Charts>
class ChartLines final : public PendingOrderLineSync {
public:
    explicit ChartLines(const Charts& charts) : _charts(charts) {}
    // Asks the charts anew on each call, so the sync sees a symbol change at once.
    std::vector<ChartShowing> charts() const override {
        std::vector<ChartShowing> shown;
        for (const auto& [id, symbol] : _charts.shown())
            shown.push_back({id, symbol});
        return shown;
    }
    void draw_line(const PendingOrderState&, const QString&, std::optional<Millis>) override {}
    void remove_line(const QString&, Ticket, const QString&) override {}
    void prune(const QString&) override {}
    // No hold is ever reported, so a cancel never waits for the chart here.
    bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) override {
        return false;
    }

private:
    const Charts& _charts;
};

// Reports that no line is being moved and no sync is suspended, so the drags see only the drawings
// that drag_stop hands them.
class NoMovingLines final : public PendingOrderLineViews {
public:
    std::optional<MovingLine> moving_line(int) const override { return {}; }
    bool sync_suspended(int) const override { return false; }
    void draw(const PendingOrderState&, Millis) override {}
    void refresh_book() override {}
    void kick_sync_burst() override {}
};

// Random trades, walks, trader changes, settings, pending orders with drags, edits and cancels,
// symbol changes, restarts, an account switch and a clock set back. After each step the
// automation and the pending-order book must hold what a trader relies on.
template <class Charts>
class ManagedTrading : public PositionFixture {
protected:
    // The source is held by pointer, so the raw pointers given out by use_account stay valid when
    // the vector of accounts grows.
    struct Account {
        QString number;
        QString key;
        std::unique_ptr<DemoAccount> source;
    };

    // The order matters: use_account sets the key and the trading source, and restart then builds
    // the automation on both. The lines are set before any poll can reach the sync, drags or
    // edits. The settings are drawn before run seeds the generator, so a new fixture starts with
    // the same ones whatever its seed.
    ManagedTrading() {
        EXPECT_TRUE(succeeded(store->demo_accounts().replace_demo_accounts_cache(
            {Json{{"account_no", "1001"}, {"initial_margin", 10000}, {"leverage", 100}},
             Json{{"account_no", "1002"}, {"initial_margin", 10000}, {"leverage", 100}}})));
        for (const QString number : {"1001", "1002"}) {
            auto source = std::make_unique<DemoAccount>(engine, clock, number);
            const QString key = *source->selection().monitor_account_key();
            accounts.push_back({number, key, std::move(source)});
        }
        for (const Market& market : MARKETS) {
            prices[market.symbol] = market.price;
            quote(market.symbol, market.price);
        }
        sync.set_lines(&chart_lines);
        drags.set_lines(&moving);
        edits.set_lines(&chart_lines);
        use_account(0);
        restart();
        random_settings();
    }

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    // With a share of 0 this is never true, as the draw is not below 0.
    bool chance(double p) { return uniform(0, 1) < p; }
    const Market& any_market() { return MARKETS[std::uniform_int_distribution<int>(0, 1)(random)]; }
    // Any symbol other than XAUUSD is treated as EURUSD.
    static const Market& market_of(const QString& symbol) {
        return symbol == "XAUUSD" ? MARKETS[1] : MARKETS[0];
    }
    QString uid(Ticket ticket) const { return position_uid(key, ticket); }

    // The account's book, where orders are placed and the market moves: the demo engine's.
    virtual std::vector<PositionRow> rows() { return engine->positions(session).value(); }
    // Virtual like rows and create, so that a derived session can take its book from elsewhere;
    // all steps and checks here go through these three.
    virtual std::vector<PendingOrderRow> listed() {
        return engine->pending_orders(session).value();
    }
    virtual Result<OrderResult> create(const OrderRequest& order) {
        return engine->order_create(session, order);
    }
    // Posted turns and answers are in; where a command may be held, only what is not held.
    virtual void answers() { OrderFixture::settle(); }
    // Hides the fixture's own settle, so that each step here goes through answers and a derived
    // class can hold commands back. answers names OrderFixture::settle in full, as a plain call
    // would come back here without end.
    void settle() { answers(); }

    // What the GUI thread does must never wait for long: it is timed, one call at a time.
    template <class Work>
    void on_gui(Work work) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Only the longest call of the session is kept. Reading the engine and settling stay
        // outside the timed work, so they don't count as GUI time.
        longest_gui_call = std::max(longest_gui_call, timer.elapsed());
    }

    // Moves all that sends commands to the same account in one go. The automation, drags and edits
    // read the key through callbacks, so they follow as soon as it changes. Records of the account
    // that is left are not cleared here; switch_account does that beforehand.
    void use_account(int index) {
        current = index;
        key = accounts[index].key;
        session = accounts[index].source->connected.session;
        DemoAccount* source = accounts[index].source.get();
        trade_on(source);
        actions.set_account_source(source);
        drags.set_account_source(source);
        edits.set_account_source(source);
        charts.set_account(key);
    }

    // New records take their symbol's math from this account.
    void trade_on(OrderAccountSource* source) {
        // Remembered because restart builds a new symbol math and must give it the same source. In
        // the constructor the first call comes before there is any symbol math.
        trading_source = source;
        if (symbol_math)
            symbol_math->set_account_source(source);
    }

    // Plays a new start of the program: charts, symbol math and automation are made again, while
    // the store, the engine and the pending orders live on. What the new automation knows of
    // earlier positions must come from the stored records.
    void restart() {
        charts.reopen();
        // The old automation goes first, since it holds a plain pointer to the symbol math
        // replaced next. Its destruction also ends its connection to the actions, so levels are
        // registered only once.
        automation.reset();
        symbol_math = std::make_unique<AccountSymbolMath>(workers, *automation_math);
        symbol_math->set_account_source(trading_source);
        automation = std::make_unique<MoneyManagement>(
            MoneyManagement::Parts{clock, scheduler, store->state(), records, *automation_math,
                                   actions, [this] { return key; }});
        automation->set_symbol_math(symbol_math.get());
        automation->set_auto_rr(&charts, &charts);
        // As the program connects them: a modification that went through registers its levels.
        QObject::connect(&actions, &PositionActions::levels_modified, automation.get(),
                         &MoneyManagement::register_after_level_modify);
    }

    // The members keep what the stored text says, because the checks later measure against them.
    // tp_r and trail_r are multiples of R, with 0 for switched off, and agree with the values 2
    // and 1 in the text.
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

    // One poll. The book is read first, outside the timed work. Pending orders are synced, then
    // those that have become positions are dropped, and only then do the positions reach the
    // automation. Without answers_in, the commands sent by this poll stay out, which
    // switch_account needs.
    void apply_step(bool answers_in = true) {
        const std::vector<PositionRow> polled = rows();
        const std::vector<PendingOrderRow> orders = listed();
        on_gui([&] {
            sync.sync_demo_pending_projection(key, orders);
            sync.drop_converted_pending_projection_for_positions(key, polled);
            automation->process_positions(polled);
        });
        if (answers_in)
            settle();
    }
    // Time moves first, then timers that are due run and their answers come in, so the poll at the
    // end sees their effect.
    void tick(Millis step = 500ms) {
        clock.advance(step);
        on_gui([&] { scheduler.run_due(); });
        settle();
        apply_step();
    }

    void open_market() {
        const Market& market = any_market();
        const double price = prices[market.symbol];
        const Side side = chance(0.5) ? Side::Buy : Side::Sell;
        // The stop lies two to six steps from the price, close enough for later walks to reach it
        // or to earn whole steps of R. One position in five has no stop, and the automation must
        // cope with that too.
        const double distance = uniform(2, 6) * market.step;
        std::optional<double> sl;
        if (chance(0.8))
            sl = side == Side::Buy ? price - distance : price + distance;
        const auto opened = create({market.symbol,
                                    side == Side::Buy ? OrderKind::Buy : OrderKind::Sell,
                                    0.1,
                                    {},
                                    sl,
                                    std::nullopt,
                                    "Morvane-magic"});
        ASSERT_TRUE(succeeded(opened));
    }

    virtual void walk() {
        const Market& market = any_market();
        // A reference, so the walk goes on from where the last one ended. The close moves by up to
        // four steps, and low and high reach at most one step beyond it.
        double& price = prices[market.symbol];
        price += uniform(-4, 4) * market.step;
        const double low = price - uniform(0, 1) * market.step;
        const double high = price + uniform(0, 1) * market.step;
        market_push(market.symbol, low, high, price);
        market_push(market.symbol, low, high, price);
    }
    // The server's bars keep their own time when the local clock is set back.
    void market_push(const QString& symbol, double low, double high, double close) {
        // Taken from the monotonic clock, which setting the wall clock does not move. The bar's
        // time is cut to its minute: 125 seconds after a full minute becomes 120.
        const EpochSeconds now =
            FakeClock::DEFAULT_START +
            std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic() - started).count();
        engine->push_live_bar(
            ':' + symbol, "M1",
            {.time = now / 60 * 60, .open = close, .high = high, .low = low, .close = close});
    }

    void trader_changes_target() {
        const auto open = rows();
        if (open.empty())
            return;
        const PositionRow row = open[random() % open.size()];
        // A position without a target always takes the removing branch, which sends a target of 0.
        // Otherwise four in ten get a new target 40 steps beyond the price, too far for a few
        // walks to hit.
        const bool remove = chance(0.6) || row.tp <= 0;
        const double tp = row.side == Side::Buy
                              ? prices[row.symbol] + 40 * market_of(row.symbol).step
                              : prices[row.symbol] - 40 * market_of(row.symbol).step;
        on_gui([&] {
            // The present stop is sent along, so that a change of the target leaves it alone.
            actions.proxy_position_modify(row.ticket, row.symbol,
                                          row.sl > 0 ? std::optional(row.sl) : std::nullopt,
                                          remove ? 0.0 : tp);
        });
        settle();
        if (remove)
            target_removed.insert(uid(row.ticket));
        else
            target_removed.erase(uid(row.ticket));
        // That the uid is in this map, with any value, tells check_positions to stop expecting the
        // default target of 2 R.
        trader_tp[uid(row.ticket)] = remove ? 0.0 : tp;
    }

    void close_one() {
        const auto open = rows();
        if (open.empty())
            return;
        const PositionRow row = open[random() % open.size()];
        on_gui([&] { actions.request_position_close(row.ticket, row.symbol); });
        settle();
        // Noted whether or not the close went through; check_positions passes over a ticket that
        // is still open.
        closed[key].insert(row.ticket);
    }

    void place_pending() {
        const Market& market = any_market();
        // A buy limit four to twelve steps below the price, with its stop a further eight to
        // twenty below, so walks fill some orders and leave others waiting.
        const double price = prices[market.symbol] - uniform(4, 12) * market.step;
        const double sl = price - uniform(8, 20) * market.step;
        // The counter is written as ten hexadecimal digits, so the first tag is magic_0000000001.
        // The tag goes into the order's comment and into the local record, which ties the two
        // together.
        const QString tag = QString("magic_%1").arg(++tags, 10, 16, QChar('0'));
        const auto placed = create({market.symbol, OrderKind::BuyLimit, 0.1, price, sl,
                                    std::nullopt, "Morvane-magic morvane-zell:" + tag});
        // A refused order leaves no record; one without a live order would fail check_pending.
        if (!placed)
            return;
        // The first chart that shows the symbol, or 0 when none does.
        int chart = 0;
        for (const auto& [id, symbol] : charts.shown()) {
            if (symbol == market.symbol) {
                chart = id;
                break;
            }
        }
        // Stored with the engine's ticket before the next poll, so that the sync finds a record
        // for the new order and must not make a second.
        pending.put({.client_tag = tag,
                     .chart_id = chart,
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

    // Returns a copy, so the caller can go on using it after a command has changed or removed the
    // record.
    std::optional<PendingOrderState> any_record() {
        if (pending.all().empty())
            return std::nullopt;
        return pending.all()[random() % pending.all().size()];
    }

    // A line as a chart would report it. The role in the style tells the entry line from the stop
    // line, and the client tag ties both to the record.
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
        // Only the stop moves, to between 5 and 25 steps below the entry; the entry line is handed
        // over at its old price.
        const double moved = state->price - uniform(5, 25) * market.step;
        const PendingOrderRow before = order_of(state->order_ticket);
        on_gui([&] {
            drags.process_drawings(
                state->chart_id, state->symbol,
                {line(*state, "order", state->price), line(*state, "sl", moved)});
        });
        // The drag is sent only after this delay, so the order is compared after it has passed and
        // the answer is in.
        scheduler.advance(PendingOrderDrags::SEND_DELAY);
        settle();
        const PendingOrderRow after = order_of(state->order_ticket);
        // Counts only drags that changed the stop at the engine. A ticket of 0 means that the
        // order was not listed, and then there is nothing to compare.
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
        // An edit starts from a row of the book, as a trader's would, so a record without a row is
        // passed over.
        const auto shown = book_rows();
        const auto row =
            std::ranges::find(shown, state->order_ticket, &PendingOrderBookRow::ticket);
        if (row == shown.end())
            return;
        const Market& market = market_of(state->symbol);
        // The entry stays or goes down by up to four steps. Three edits in ten take the stop away;
        // the others put it 15 steps below the new entry.
        const double entry = state->price - uniform(0, 4) * market.step;
        on_gui([&] {
            edits.request_edit(
                *row, {.entry = entry,
                       .sl = chance(0.3) ? std::nullopt : std::optional(entry - 15 * market.step)});
        });
        settle();
    }

    void cancel_one() {
        const auto state = any_record();
        if (!state)
            return;
        on_gui([&] {
            actions.request_pending_order_cancel(state->client_tag, state->order_ticket,
                                                 state->symbol, "panel");
        });
        settle();
    }

    void change_symbol() {
        // The copy must stay alive while its iterator is used. At least one chart is needed, as
        // the remainder by its size would otherwise divide by zero.
        const auto shown = charts.shown();
        auto chart = shown.begin();
        std::advance(chart, random() % shown.size());
        const QString other = chart->second == "EURUSD" ? "XAUUSD" : "EURUSD";
        on_gui([&] { charts.show(chart->first, other); });
        // Never taken out again: boxes drawn earlier may stay with this chart, so the check of a
        // box's chart skips it for the rest of the session.
        switched_charts.insert(chart->first);
    }

    // The trader selects the other account while commands of this one are still out: their late
    // answers change nothing that the other account shows.
    void switch_account() {
        clock.advance(1100ms);
        on_gui([&] { scheduler.run_due(); });
        // The poll may send commands; their answers are left out until the other account is in
        // use.
        apply_step(false);
        // The monitor of this account stops.
        automation->clear_live_records();
        sync.clear_pending_order_states();
        use_account(1 - current);
        // The late answers of the account that was left arrive here, with the new one already
        // selected.
        settle();
        tick();
        // Taken after the first tick, when the late answers are in. From here on these records
        // must stay the same until the next switch. use_account has already changed current, so 1
        // - current is the account just left.
        kept_of_other.clear();
        const QString other = accounts[1 - current].key;
        for (const QString& stored : records.uids()) {
            if (stored.startsWith(other + ":"))
                kept_of_other[stored] = records.get(stored);
        }
    }

    // Gives an empty row when the order is filled or cancelled; callers test its ticket against 0.
    PendingOrderRow order_of(Ticket ticket) {
        for (const PendingOrderRow& row : listed()) {
            if (row.ticket == ticket)
                return row;
        }
        return {};
    }

    // Reads the book that the sync fills, not the engine, so comparing it with listed checks what
    // a trader is shown.
    std::vector<PendingOrderBookRow> book_rows() const {
        return pending_order_book_rows(
            {.live_orders = book.pending_orders(), .records = pending, .account_key = key});
    }

    void check_positions(const std::vector<PositionRow>& open) {
        // With every automation off a position needs no record, and one first seen then may go
        // without later.
        const bool automated = auto_rr || tp_r > 0 || trail_r > 0;
        const std::map<int, QString> shown = charts.shown();
        for (const PositionRow& row : open) {
            const Json record = automation->record(uid(row.ticket));
            if (row.sl > 0 && automated && !seen_without_automation.contains(uid(row.ticket)))
                EXPECT_FALSE(record.empty()) << "position " << row.ticket << " has a stop";
            if (record.empty())
                continue;
            EXPECT_GT(number(record, "risk_money"), 0)
                << "money at risk from the symbol's math, ticket " << row.ticket;
            const double entry = number(record, "entry");
            const double initial = number(record, "initial_sl");
            const double r = std::abs(entry - initial);
            const double point = market_of(row.symbol).point;
            const int sign = row.side == Side::Buy ? 1 : -1;
            const QString id = uid(row.ticket);
            if (row.sl > 0 && r > 0) {
                // The stop's distance from its start, in R and counted toward profit. A buy at 1.1
                // with an initial stop of 1.095 has R 0.005, so a stop at 1.105 gives 2. Trader
                // changes here keep the stop, so only trailing moves it and the result must be
                // whole, within one point.
                const double steps = sign * (row.sl - initial) / r;
                EXPECT_GE(steps, -1e-6) << "a trailed stop moves only toward profit";
                EXPECT_NEAR(steps, std::round(steps), point / r + 1e-6)
                    << "the initial stop plus whole steps of R";
                // The first sight of a position has nothing to compare with, and a lookup without
                // this test would add a 0.
                if (last_sl.contains(id))
                    EXPECT_GE(sign * (row.sl - last_sl[id]), -point)
                        << "never back, ticket " << row.ticket;
            }
            last_sl[id] = row.sl;
            // Only a target that the trader never touched must be the default one, 2 R from the
            // entry.
            if (row.tp > 0 && !trader_tp.contains(id) && r > 0) {
                const double m = sign * (row.tp - entry) / r;
                EXPECT_NEAR(m, 2, point / r + 1e-6) << "a default take-profit is 2 R beyond";
            }
            if (target_removed.contains(id))
                EXPECT_EQ(row.tp, 0)
                    << "removed by the trader, never set again " << id.toStdString() << " "
                    << record.dump() << " stored " << records.get(id).dump();

            if (!auto_rr)
                continue;
            // boxes_of also looks at kept lists, so a box left behind on another chart counts as a
            // second one.
            const auto boxes = charts.boxes_of(row.ticket);
            const bool shown_somewhere = std::ranges::any_of(
                shown, [&](const auto& chart) { return chart.second == row.symbol; });
            // When no chart shows the symbol, the count is compared with itself, so any number
            // passes.
            EXPECT_EQ(boxes.size(), shown_somewhere ? 1u : boxes.size())
                << "one box per managed position, ticket " << row.ticket;
            for (const drawings::DrawingShape& box : boxes) {
                // A box stays with the drawings of the chart that drew it, also once that chart
                // shows another symbol: it is there again when the chart shows its own.
                const int chart = box.owner_slot + 1;
                if (shown_somewhere && !switched_charts.contains(chart))
                    EXPECT_EQ(shown.at(chart), row.symbol) << "on a chart of it";
                // The box holds seconds and the row milliseconds; one second of difference is
                // allowed.
                EXPECT_LE(std::abs(box.ends().first.time - row.time_msc / 1000), 1);
                EXPECT_DOUBLE_EQ(box.ends().first.price, entry);
                EXPECT_DOUBLE_EQ(box.ends().second.price, initial);
                // Boxes of running positions must take a changed candle count too, not just those
                // of new ones.
                EXPECT_EQ(box.style.get(drawings::keys::CANDLES), candles);
            }
            if (shown_somewhere)
                EXPECT_TRUE(charts.stored_once(row.ticket, true)) << "box kept, " << row.ticket;
        }
        for (const Ticket ticket : closed[key]) {
            // A close may not have gone through; such a ticket is judged once it has left the open
            // list.
            if (std::ranges::any_of(open,
                                    [&](const PositionRow& row) { return row.ticket == ticket; }))
                continue;
            // A closed position must be gone in four places: the running record, the stored
            // record, the charts and their store.
            EXPECT_TRUE(automation->record(uid(ticket)).empty()) << "closed " << ticket;
            EXPECT_TRUE(records.get(uid(ticket)).empty()) << "closed " << ticket;
            EXPECT_TRUE(charts.boxes_of(ticket).empty()) << "closed " << ticket;
            EXPECT_TRUE(charts.stored_once(ticket, false)) << "closed " << ticket;
        }
        for (const auto& [stored, record] : kept_of_other)
            EXPECT_EQ(records.get(stored), record)
                << "another account's record " << stored.toStdString();
    }

    // Checks both directions: every live order has exactly one record and one book row, and every
    // record belongs to a live order. A filled order must therefore lose its record, and nothing
    // may be adopted twice.
    void check_pending() {
        const std::vector<PendingOrderRow> live = listed();
        const auto shown = book_rows();
        std::set<Ticket> tickets;
        for (const PendingOrderRow& order : live) {
            tickets.insert(order.ticket);
            EXPECT_EQ(
                std::ranges::count(pending.all(), order.ticket, &PendingOrderState::order_ticket),
                1)
                << "one record per live order, ticket " << order.ticket;
            EXPECT_EQ(std::ranges::count(shown, order.ticket, &PendingOrderBookRow::ticket), 1)
                << "one book row per live order, ticket " << order.ticket;
        }
        for (const PendingOrderState& state : pending.all())
            EXPECT_TRUE(tickets.contains(state.order_ticket)) << "no record of a gone order";
        EXPECT_EQ(shown.size(), live.size());
    }

    // The share of steps of each kind; what is left walks the market.
    struct Mix {
        // The default shares add up to 0.83, so about one step in six picks nothing and only lets
        // time pass. Symbol changes and account switches have a share of 0 and must be asked for.
        double open = 0.14, walk = 0.26, target = 0.06, close = 0.06, settings = 0.04, place = 0.10,
               drag = 0.06, edit = 0.04, cancel = 0.04, restart = 0.02, clock_back = 0.01,
               symbol = 0, account = 0;
    };

    // Before a step and after it, once its ticks have run and before what it left is checked.
    virtual void before_step() {}
    virtual void after_step() {}

    // The seed fixes the choices that follow, so a failed session can be run again from the seed
    // and step in its trace. The loop ends at the first failure, as later steps would mostly
    // repeat it.
    void run(unsigned seed, int steps, Mix mix = {}) {
        random.seed(seed);
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step);
            before_step();
            double what = uniform(0, 1);
            // One draw serves the whole chain, each share being taken off in turn. A draw of 0.30
            // leaves 0.16 after open and falls below 0 at walk, so the step walks. Moving a branch
            // changes what each seed does.
            const auto pick = [&](double share) {
                what -= share;
                return what < 0;
            };
            if (pick(mix.open))
                open_market();
            else if (pick(mix.walk))
                walk();
            else if (pick(mix.target))
                trader_changes_target();
            else if (pick(mix.close))
                close_one();
            else if (pick(mix.settings)) {
                // New settings get three more ticks, so they reach the boxes before the usual ones
                // run.
                random_settings();
                for (int i = 0; i < 3; ++i)
                    tick(1100ms);
            } else if (pick(mix.place))
                place_pending();
            else if (pick(mix.drag))
                drag_stop();
            else if (pick(mix.edit))
                edit_one();
            else if (pick(mix.cancel))
                cancel_one();
            else if (pick(mix.restart))
                restart();
            else if (pick(mix.clock_back))
                clock.set_now(clock.now_ms() / 1000 - 3600);
            else if (pick(mix.symbol))
                change_symbol();
            else if (pick(mix.account))
                switch_account();
            // The seven ticks cover 7.1 seconds, more than the pauses of about three seconds
            // between attempts.
            for (int i = 0; i < 7; ++i)
                tick(i == 0 ? 500ms : 1100ms); // Answers in, retries and spacings run out.
            after_step();
            const auto open = rows();
            // Done before the checks, so a position met while all is off is already excused when
            // an automation comes on.
            if (!(auto_rr || tp_r > 0 || trail_r > 0)) {
                for (const PositionRow& row : open)
                    if (automation->record(uid(row.ticket)).empty())
                        seen_without_automation.insert(uid(row.ticket));
            }
            check_positions(open);
            check_pending();
            // These counts grow at every step, so an order that lives for ten steps adds ten. They
            // show how often a check had something to look at, not how many orders there were.
            stats_orders += listed().size();
            for (const PositionRow& row : open) {
                const Json record = automation->record(uid(row.ticket));
                stats_records += !record.empty();
                stats_boxes += charts.boxes_of(row.ticket).size();
                // Counts as trailed once the stop differs from the initial one by more than
                // rounding.
                stats_trailed += !record.empty() && row.sl > 0 &&
                                 std::abs(row.sl - number(record, "initial_sl")) > 1e-9;
                stats_tp += row.tp > 0 && !trader_tp.contains(uid(row.ticket));
            }
        }
    }

    std::vector<Account> accounts;
    int current = 0;
    QString key;
    TradeSessionId session;
    // The zero point of the market's own time, from which market_push dates its bars.
    const Millis started = clock.monotonic();
    std::mt19937 random;
    std::map<QString, double> prices;
    Charts charts{clock, scheduler, store};
    // Keeps a reference to the charts, so it must be declared after them.
    ChartLines<Charts> chart_lines{charts};
    NoMovingLines moving;
    LiveBook book;
    PositionManagementStore records{store->state()};
    // What money management reads of symbols on this machine; the relay's account knows more.
    const LocalTradeMath* automation_math = &local_math;
    OrderAccountSource* trading_source = nullptr;
    // Declared before the automation, and so destroyed after it, because the automation points to
    // it.
    std::unique_ptr<AccountSymbolMath> symbol_math;
    std::unique_ptr<MoneyManagement> automation;
    PendingOrderSync sync{{clock, pending, book}};
    // The key is read at each call, so drags follow an account switch without being built again.
    PendingOrderDrags drags{{clock, scheduler, workers, status, pending, [this] { return key; }}};
    PendingOrderEdits edits{{clock, workers, status, pending, [this] { return key; }}};
    bool auto_rr = false;
    int candles = 3;
    double tp_r = 0, trail_r = 0;
    int tags = 0;
    qint64 longest_gui_call = 0; // ms
    // How much of what is checked the sessions reached.
    std::size_t stats_records = 0, stats_boxes = 0, stats_trailed = 0, stats_tp = 0,
                stats_orders = 0, drags_sent = 0;
    // This map and the uid sets below use the account's key and the ticket together, so equal
    // tickets of two accounts don't mix.
    std::map<QString, double> last_sl;
    std::map<QString, double> trader_tp;
    // Tickets by account key, so only those of the account in use are checked.
    std::map<QString, std::set<Ticket>> closed;
    std::set<QString> target_removed;
    std::set<QString> seen_without_automation;
    std::set<int> switched_charts; // Charts that have shown another symbol since the start.
    std::map<QString, Json> kept_of_other;
};

} // namespace morvane::managed
