/*
 * Runs seeded random trading sessions against two setups and then checks that the sessions
 * exercised enough to mean something. The first setup draws on in-memory charts with the base
 * fixture's own account; the second keeps those charts but sends commands through a relay to a
 * simulated trade desk. For the relay, the fixture overrides the hooks that list, create and move
 * trades, so expectations are read from the desk itself while the code under test goes through the
 * relay. Each step may slow or stall commands beforehand, and afterwards releases them and settles
 * before the next step starts.
 */
#include "box_charts.h"
#include "managed_trading.h"
#include "standin/standin.h"
#include "trading/model/row_readers.h"

namespace morvane::managed {
namespace {

// Charts that keep what they draw as their own lists: the box tests' fakes.
class FakeCharts final : public AutoRrCharts, public AutoRrDrawings {
public:
    // Charts 1 and 2 share EURUSD, so a symbol lookup can find more than one chart, while chart 3
    // gives a second symbol. The arguments go unused because nothing is scheduled or stored here.
    FakeCharts(const Clock&, Scheduler&, TemporaryStore&) {
        _boxes.symbols = {{1, "EURUSD"}, {2, "EURUSD"}, {3, "XAUUSD"}};
    }

    std::optional<QString> chart_symbol(int chart_id) const override {
        return _boxes.chart_symbol(chart_id);
    }
    std::vector<int> charts_of(const QString& symbol) const override {
        return _boxes.charts_of(symbol);
    }
    bool create_auto_rr(int chart_id, double entry, double sl, int candles,
                        const AutoRrIdentity& identity) override {
        return _boxes.create_auto_rr(chart_id, entry, sl, candles, identity);
    }
    void remove_auto_rr(int chart_id, const AutoRrIdentity& identity) override {
        _boxes.remove_auto_rr(chart_id, identity);
    }
    std::vector<CachedShapes> cached_shapes(const QString& symbol,
                                            std::optional<int> preferred) override {
        return _boxes.cached_shapes(symbol, preferred);
    }
    void remove_boxes(const BoxOwner& owner, std::optional<int> chart_id) override {
        _boxes.remove_boxes(owner, chart_id);
    }

    // Returns a copy, so a caller can loop over it while show() changes the symbols.
    std::map<int, QString> shown() const { return _boxes.symbols; }
    void show(int chart_id, const QString& symbol) { _boxes.symbols[chart_id] = symbol; }
    // The lists live only in memory and are not split by account, so switching account or
    // reopening has nothing to load.
    void set_account(const QString&) {}
    void reopen() {}
    std::vector<drawings::DrawingShape> boxes_of(Ticket ticket) const {
        return _boxes.boxes_of(ticket);
    }
    bool stored_once(Ticket, bool) const { return true; } // What is drawn is what is kept.

private:
    BoxCharts _boxes;
};

using ManagedTradingOnFakes = ManagedTrading<FakeCharts>;

TEST_F(ManagedTradingOnFakes, HoldsWhatATraderReliesOnThroughRandomSessions) {
    // Stops at the first failing seed, so the output belongs to one session that can be replayed.
    for (const unsigned seed : seeds({11u, 23u})) {
        run(seed, 70, {.account = 0.02});
        if (HasFailure())
            break;
    }
    // The sessions did reach what is checked.
    EXPECT_GT(stats_records, 300u);
    EXPECT_GT(stats_boxes, 200u);
    EXPECT_GT(stats_trailed, 50u);
    EXPECT_GT(stats_tp, 150u);
    EXPECT_GT(stats_orders, 50u);
    EXPECT_GT(drags_sent, 2u);
    EXPECT_LT(longest_gui_call, 1000) << "ms: the GUI thread never waits for long";
}

// The same sessions on a remote account, whose commands go over the stand-in's relay to its trade
// desk: the desk's book is polled, its market moves with the clock, and the relay answers some
// commands late or holds them until the step ends. The GUI goes on meanwhile.
class ManagedTradingOnRelay : public ManagedTrading<FakeCharts> {
protected:
    // The server must be started before the account key is read from the relay. The base fixture
    // was built before the relay existed, so restart() comes after all account sources are
    // switched, and prices are loaded last for the first step.
    ManagedTradingOnRelay() {
        EXPECT_TRUE(succeeded(server.start()));
        key = *relay.selection().monitor_account_key();
        // Nothing here knows the relay's symbols: each record's math is what the relay answers.
        automation_math = &knows_nothing;
        trade_on(&relay);
        actions.set_account_source(&relay);
        drags.set_account_source(&relay);
        edits.set_account_source(&relay);
        restart();
        refresh_prices();
    }

    // Read straight from the desk, not through the relay, so the list is current even while
    // commands are stalled.
    std::vector<PositionRow> rows() override {
        std::vector<PositionRow> open;
        for (const auto& [ticket, row] : server.desk().position_rows())
            open.push_back(position_row_from(server.desk().listed_position(row)));
        return open;
    }
    std::vector<PendingOrderRow> listed() override {
        std::vector<PendingOrderRow> orders;
        for (const auto& [ticket, row] : server.desk().order_rows())
            orders.push_back(pending_order_row_from(row));
        return orders;
    }
    // Places the order directly on the desk, bypassing any stall or delay. An absent price, sl or
    // tp is sent as 0.0, and a refusal comes back as a failure with the desk's message.
    Result<OrderResult> create(const OrderRequest& order) override {
        // Indexed by the numeric value of order.kind, so the order must match that enum: value 2
        // sends "buy_limit".
        static const char* const TYPES[] = {"buy",        "sell",     "buy_limit",
                                            "sell_limit", "buy_stop", "sell_stop"};
        const auto placed =
            server.desk().answer("order.create", {{"symbol", order.symbol.toStdString()},
                                                  {"order_type", TYPES[int(order.kind)]},
                                                  {"volume", order.volume},
                                                  {"price", order.price.value_or(0.0)},
                                                  {"sl", order.sl.value_or(0.0)},
                                                  {"tp", order.tp.value_or(0.0)},
                                                  {"comment", order.comment.toStdString()}});
        if (!placed)
            return fail(placed.error().message);
        const Ticket ticket = as_integer(field(*placed, "order")).value_or(0);
        // The one ticket serves as both order and position.
        return OrderResult{.order = ticket, .position = ticket};
    }
    // The desk's market runs on the clock; what crosses a level is closed at it.
    void walk() override {
        // The clock moves first, by 1 to 15 minutes, because the desk's prices follow it; the
        // refreshed prices then decide which trades close.
        clock.advance(std::chrono::seconds(std::uniform_int_distribution<int>(60, 900)(random)));
        refresh_prices();
        for (const auto& [symbol, price] : prices) {
            for (const std::int64_t ticket : server.desk().close_crossed(symbol, price, price))
                closed[key].insert(ticket);
        }
    }
    void refresh_prices() {
        for (const Market& market : MARKETS) {
            const auto tick = server.desk().answer("symbol.tick", {{"symbol", market.symbol}});
            // A symbol whose tick request fails keeps its previous price.
            if (tick)
                prices[market.symbol] = as_number(field(field(*tick, "tick"), "bid")).value_or(0);
        }
    }

    // What the relay holds is left out; the rest comes in.
    void answers() override {
        // Full settling is used only when nothing is held and no stall is set for this step.
        // Otherwise a bounded number of rounds runs, as a held command gets no answer until
        // after_step() releases it.
        if (server.relay().held() == 0 && !stalling) {
            OrderFixture::settle();
            return;
        }
        for (int round = 0; round < 5; ++round) {
            scheduler.run_due();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    void before_step() override {
        static const char* const COMMANDS[] = {"order.modify", "position.modify", "symbol.info",
                                               "order.cancel", "position.close"};
        // Drawn once per step, so the commands picked in a step are either all stalled or all
        // delayed, each delay being 0 to 300 ms.
        const bool stall = chance(0.3);
        for (const char* command : COMMANDS) {
            if (!chance(0.5))
                continue;
            if (stall) {
                // Set only once a command is really picked; a stall step that picks none still
                // settles normally.
                stalling = true;
                server.relay().stall(command);
            } else {
                server.relay().delay(
                    command,
                    std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
            }
        }
    }
    void after_step() override {
        // Counted before the release, which lets the held commands go. Two commands held at the
        // end of one step add 2.
        stalls_held += server.relay().held();
        stalling = false;
        server.relay().release();
        OrderFixture::settle();
        tick();
    }

    // Declared before the relay, which takes a reference to it: members are built in this order
    // and destroyed in reverse.
    standin::StandIn server{{}, &clock};
    RelayAccount relay{server, engine, clock};
    LocalTradeMath knows_nothing{store->symbols(), nullptr};
    bool stalling = false;
    int stalls_held = 0;
};

TEST_F(ManagedTradingOnRelay, HoldsWhatATraderReliesOnThroughDelaysAndStalls) {
    for (const unsigned seed : seeds({7u})) {
        // Restarts and backward clock jumps are given zero weight here; options not named keep
        // their defaults.
        run(seed, 40, {.restart = 0, .clock_back = 0});
        if (HasFailure())
            break;
    }
    EXPECT_GT(stalls_held, 1) << "the relay did hold commands back";
    EXPECT_GT(stats_records, 80u);
    EXPECT_GT(stats_trailed, 5u);
    EXPECT_LT(longest_gui_call, 1000) << "ms: no command waits on the GUI thread";
}

} // namespace
} // namespace morvane::managed
