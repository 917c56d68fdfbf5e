/*
 * Measures how long a GatewayStreamReducer takes to fold a batch of queued broker events into an
 * account's positions, orders and state. The benchmark builds a snapshot and a batch of mixed
 * events once, wraps both as shared immutable Json, and then loops. Each pass clears the reducer
 * and feeds it the snapshot off the clock, then times one call over the batch. Snapshot and batch
 * must go in under the same session and key, or the batch would not meet the opened book.
 */
#include "support/fake_time.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/partial_close_holds.h"

#include <benchmark/benchmark.h>

namespace morvane {
namespace {

const QString KEY = "trade-account:broker:7";
const TradeSessionId SESSION = "broker-gateway:bench";

// Every fifth ticket is gold, so 50 positions give 40 in EURUSD and 10 in XAUUSD, and a quote for
// one symbol concerns a different share of the book than a quote for the other.
Json position(Ticket ticket, double volume, double sl) {
    const bool gold = ticket % 5 == 0;
    return {{"ticket", ticket},
            {"symbol", gold ? "XAUUSD" : "EURUSD"},
            {"type", int(ticket % 2)},
            {"volume", volume},
            {"price_open", gold ? 2000.0 : 1.1},
            {"price_current", gold ? 2001.0 : 1.1001},
            {"sl", sl},
            {"tp", 0},
            {"profit", 1.5},
            {"swap", 0},
            {"time", 1'768'392'000 + ticket},
            {"comment", "Morvane-classic"},
            {"magic", 2026}};
}

Json order(Ticket ticket, double price) {
    return {{"ticket", ticket}, {"symbol", "EURUSD"}, {"type_name", "buy_limit"},
            {"volume", 0.1},    {"price", price},     {"sl", 0},
            {"tp", 0}};
}

// Copies each event into its own shared allocation. This is done before the timed loop, which
// passes the same queue by const reference on every pass.
std::vector<BrokerGatewayStreamEvent> as_events(const std::vector<Json>& events) {
    std::vector<BrokerGatewayStreamEvent> queued;
    for (const Json& event : events)
        queued.push_back(std::make_shared<const Json>(event));
    return queued;
}

// The timed reduction alone, which a profile can count with `--toggle-collect='*timed_reduce*'`.
[[gnu::noinline]] void timed_reduce(GatewayStreamReducer& reducer,
                                    const std::vector<BrokerGatewayStreamEvent>& queued) {
    const BrokerGatewayStreamReduction reduction =
        reducer.broker_gateway_reduce_stream_events(SESSION, KEY, 0, queued, {});
    // Marks the result as used, so that the compiler cannot drop work whose outcome nobody reads.
    benchmark::DoNotOptimize(reduction.positions.data());
}

// One tick of a busy stream: quotes that move every position of the symbol, stops moved, orders
// repriced and account values, over a book of `positions` positions and 20 pending orders. Each
// run starts from the book as opened: a tick reduced twice would find its quotes and account
// values older than those it applied the first time, and skip them.
void stream_reduce(benchmark::State& state) {
    const int events = int(state.range(0));
    const int positions = int(state.range(1));
    FakeClock clock;
    BrokerTime broker_time(clock);
    PartialCloseHolds holds(clock);
    StreamReducerLookups lookups;
    GatewayStreamReducer reducer({clock, broker_time, holds, lookups});

    Json rows = Json::array();
    for (int i = 1; i <= positions; ++i)
        rows.push_back(position(i, 0.1, 0));
    Json orders = Json::array();
    for (int i = 1; i <= 20; ++i)
        orders.push_back(order(10'000 + i, 1.0 + i * 0.001));
    const Json opening = {{"type", "snapshot.full"},
                          {"positions", rows},
                          {"positions_authoritative", true},
                          {"orders", orders},
                          {"state", {{"balance", 10000}, {"equity", 10000}, {"margin", 50}}},
                          {"received_at_ms", clock.now_ms()}};
    const std::vector<BrokerGatewayStreamEvent> opened = as_events({opening});
    // Clearing must come first, so that the snapshot lands on an empty state and not on the one
    // the last pass left.
    const auto open = [&] {
        reducer.clear_stream_states();
        reducer.broker_gateway_reduce_stream_events(SESSION, KEY, 0, opened, {});
    };

    std::vector<Json> tick;
    for (int i = 0; i < events; ++i) {
        Json event;
        // Of every ten events four are quotes, three move a stop, one carries account values and
        // two reprice an order. Quotes change symbol every ten events: 0 to 3 are EURUSD, 10 to 13
        // XAUUSD.
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            event = {{"type", "quote.tick"},
                     {"symbol", i % 20 < 10 ? "EURUSD" : "XAUUSD"},
                     {"quote", i % 20 < 10
                                   ? Json{{"bid", 1.1 + i * 1e-6}, {"ask", 1.1002 + i * 1e-6}}
                                   : Json{{"bid", 2000 + i * 0.01}, {"ask", 2000.3 + i * 0.01}}}};
            break;
        case 4:
        case 5:
        case 6:
            event = {{"type", "position.upsert"},
                     {"position", position(1 + i % positions, 0.1, 0.5 + i * 1e-5)}};
            break;
        case 7:
            event = {
                {"type", "account.state"},
                {"state", {{"balance", 10000}, {"equity", 10000 + i}, {"margin", 50 + i % 3}}}};
            break;
        default:
            // Here i % 20 is 8, 9, 18 or 19, so the tickets are 10009, 10010, 10019 and 10020, all
            // of them in the opening book: orders are repriced, never added.
            event = {{"type", "order.upsert"}, {"order", order(10'001 + i % 20, 1.0 + i * 1e-5)}};
            break;
        }
        // The fake clock is not advanced here, so i alone makes each event one millisecond later
        // than the one before.
        event["received_at_ms"] = clock.now_ms() + i;
        tick.push_back(std::move(event));
    }
    const std::vector<BrokerGatewayStreamEvent> queued = as_events(tick);
    for (auto _ : state) {
        state.PauseTiming();
        open();
        state.ResumeTiming();
        timed_reduce(reducer, queued);
    }
}
// The 300 stop moves fall on 15 tickets, 20 times each, with 50 positions, and on 150 tickets,
// twice each, with 500.
BENCHMARK(stream_reduce)->Args({1000, 50})->Args({1000, 500})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
