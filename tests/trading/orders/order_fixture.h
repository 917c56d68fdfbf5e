// A funded demo account on a real store and engine, with order entry attached to fakes of the
// account selection, the charts and the trade lines.
#pragma once

#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "data/market/candle_payload.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"
#include "trading/lines/classic_latency.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/order_entry.h"
#include "trading/orders/position_actions.h"

#include <map>

namespace morvane {

// Fakes the account selection on top of the real demo engine. No symbol is refused and prices have
// five digits. A test can change the two public fields between steps, for example clear the
// connection to make the next command fail.
class DemoAccount final : public OrderAccountSource {
public:
    DemoAccount(std::shared_ptr<DemoEngine> engine, const Clock& clock,
                const QString& account_no = "1001");

    SelectedTradeAccount selection() const override { return _selection; }
    TradeConnectionContext connection() const override { return connected; }
    QString symbol_refusal(const QString&) const override { return {}; }
    AccountTrading trading() const override;
    std::optional<TradeAccountInfo> polled_account_info() const override { return {}; }
    int live_trade_price_digits(const QString&) const override { return 5; }

    // Read afresh by connection() and trading() at each call, so assigning to it takes effect with
    // the next command.
    TradeConnectionContext connected;
    // Whether the snapshot carries the book as the live poll last saw it.
    bool polled = true;

private:
    // Shared with the fixture: orders placed through _client and positions read from _engine
    // belong to one book.
    std::shared_ptr<DemoEngine> _engine;
    SelectedTradeAccount _selection;
    TradeClient _client;
};

// A remote account whose commands go to the stand-in's relay.
class RelayAccount final : public OrderAccountSource {
public:
    RelayAccount(standin::StandIn& server, std::shared_ptr<DemoEngine> engine, const Clock& clock)
        : _server(server),
          _client(std::move(engine), TradeTransport(make_detached_gateway()), clock) {}

    SelectedTradeAccount selection() const override { return _selection; }
    // The relay listens once the server has started.
    TradeConnectionContext connection() const override {
        // Put together at each call and not kept as a member, so an account made before the server
        // starts still gets the port it listens on.
        return {"127.0.0.1", _server.relay().tcp_port(),
                standin::Relay::SESSION + "::" + _server.token(), 4};
    }
    QString symbol_refusal(const QString&) const override { return {}; }
    AccountTrading trading() const override {
        // Positions and pending orders are left out of this snapshot, unlike in the demo account
        // with polled set.
        return {_client, AccountSnapshot{.selection = _selection, .connection = connection()}};
    }
    std::optional<TradeAccountInfo> polled_account_info() const override { return {}; }
    int live_trade_price_digits(const QString&) const override { return 5; }

private:
    SelectedTradeAccount _selection = parse_selected_trade_account_state("morvane:remote:4");
    standin::StandIn& _server;
    TradeClient _client;
};

// Charts as two maps that the test fills by chart id. A chart that is in neither has no symbol and
// a last price of 0.
class Charts final : public OrderCharts {
public:
    std::optional<QString> symbol(int chart_id) const override;
    double last_price(int chart_id) const override;
    // Keeps the chart ids in call order, so a test can check which drafts were cleared and how
    // often.
    void clear_parallel_draft(int chart_id) override { cleared.push_back(chart_id); }

    std::map<int, QString> symbols;
    std::map<int, double> prices;
    std::vector<int> cleared;
};

// Records what order entry reports after a command instead of drawing anything.
class FollowUp final : public OrderFollowUp {
public:
    void position_opened(const OpenedPosition& position) override { opened.push_back(position); }
    void pending_order_placed(const PendingOrderState& state, bool) override {
        placed.push_back(state);
    }
    void kick_sync_burst() override { ++bursts; }

    std::vector<OpenedPosition> opened;
    std::vector<PendingOrderState> placed;
    int bursts = 0;
};

// The members are declared in the order they depend on each other: the clock comes first because
// the others refer to it, and the store precedes the engine, which opens its database path. Keep
// that order when adding a member.
class OrderFixture : public testing::Test {
protected:
    // The same session that the account forms from its default number 1001, so direct engine calls
    // and commands through order entry reach one account.
    static inline const TradeSessionId SESSION = "demo:1001";

    OrderFixture();

    // Pushes the running minute twice, so that the symbol can be traded at `price`.
    void quote(const QString& symbol, double price);
    // Open equals close, while low and high can be set apart from it, which lets a test reach a
    // level within the bar.
    void push(const QString& symbol, double low, double high, double close);
    void store_settings(const QString& json);
    // Runs posted turns and worker answers until nothing is left.
    void settle();

    // Throws when the engine has no answer for the session, which fails the test instead of
    // passing for an empty book.
    std::vector<PositionRow> positions() { return engine->positions(SESSION).value(); }
    std::vector<PendingOrderRow> orders() { return engine->pending_orders(SESSION).value(); }
    // Needs at least one toast; last_message() is the one to use when there may be none.
    const ToastRequest& last_toast() const { return toasts.back(); }
    QString last_message() const { return toasts.empty() ? QString() : toasts.back().message; }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    std::shared_ptr<DemoEngine> engine = std::make_shared<DemoEngine>(store->db_path(), clock);
    Workers workers;
    StatusMessages status{clock};
    LocalTradeMath local_math{store->symbols(), engine};
    DemoAccount account{engine, clock};
    Charts charts;
    FollowUp follow_up;
    ClassicLatency latency{clock};
    // The sleeps order entry asks for are noted here and not waited out, so retries take no real
    // time and their pauses can be checked.
    std::vector<Millis> pauses;
    PendingOrderStates pending;
    // Holds references to the members above and is therefore declared after them. Its sources and
    // follow-up are attached in the constructor body.
    OrderEntry entry{{.clock = clock,
                      .scheduler = scheduler,
                      .workers = workers,
                      .status = status,
                      .state = store->state(),
                      .local_math = local_math,
                      .pending = pending,
                      .gates = {},
                      .sleep = [this](Millis pause) { pauses.push_back(pause); }}};
    std::vector<ToastRequest> toasts;
};

// The lines and the live book as position actions tell them.
class Lines final : public PositionFollowUp {
public:
    // One call of show_levels(). An empty level means that the call named none, which is different
    // from a level of 0.
    struct Shown {
        Ticket ticket;
        std::optional<double> sl;
        std::optional<double> tp;
    };

    // Reports no line for any ticket, so position actions have to manage without a drawn position.
    std::optional<LinePosition> line_position(Ticket, const QString&) const override { return {}; }
    void show_levels(Ticket ticket, const QString&, std::optional<double> sl,
                     std::optional<double> tp) override {
        shown.push_back({ticket, sl, tp});
    }
    void levels_modified(Ticket ticket, const QString&, std::optional<double>,
                         std::optional<double>) override {
        modified.push_back(ticket);
    }
    void position_closed(Ticket ticket, const QString&) override { closed.push_back(ticket); }
    void position_missing(Ticket ticket, const QString&) override { missing.push_back(ticket); }
    // The volume expected at the start and the volume told at the end go into one list, so a
    // single partial close leaves two entries: first the expected one, then the final one.
    void partial_close_started(Ticket, const QString&, double expected) override {
        volumes.push_back(expected);
    }
    void partial_close_ended(Ticket, const QString&, bool, double volume) override {
        volumes.push_back(volume);
    }
    void pending_order_canceled(const QString& tag, Ticket, const QString&,
                                const QString&) override {
        canceled.push_back(tag);
    }
    void kick_sync_burst() override { ++bursts; }

    std::vector<Shown> shown;
    std::vector<Ticket> modified, closed, missing;
    std::vector<double> volumes;
    std::vector<QString> canceled;
    int bursts = 0;
};

// Adds position actions to the order fixture. They share its account, engine, store and pending
// records, so a position opened here is visible to both.
class PositionFixture : public OrderFixture {
protected:
    PositionFixture() {
        actions.set_account_source(&account);
        actions.set_follow_up(&lines);
    }

    // Opens straight on the engine, past order entry, and returns the position's ticket. The quote
    // moves to the given price first.
    Ticket open(Side side, double volume, double price, std::optional<double> sl = {},
                std::optional<double> tp = {});
    PositionRow position(Ticket ticket);

    Lines lines;
    // Declared after lines, which it is given as follow-up, so the actions are destroyed before
    // the object they point to.
    PositionActions actions{{workers, status, store->state(), local_math, pending}};
};

} // namespace morvane
