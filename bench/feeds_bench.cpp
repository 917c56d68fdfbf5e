// The chart feed's hot paths: a live message, a history answer, and stopping under load.
#include "data/feeds/dp_chart_feed.h"
#include "data/feeds/live/live_protocol.h"
#include "data/market/bar_json.h"
#include "data/market/history_container.h"
#include "standin/market_paths.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

// The feed's form of the symbol has a leading colon, while the recorded messages carry it without
// one.
const PairKey PAIR{":EURUSD", "M1"};

// An hour of ticks, so that bars also close and open.
std::vector<QByteArray> record_messages(FakeClock& clock, const standin::Market& market) {
    std::vector<QByteArray> messages;
    // One message a second makes 3600 in all, spread over 60 minutes.
    for (Millis elapsed = 0ms; elapsed < 1h; elapsed += 1s) {
        // `market` has to be built on this same clock: moving it is what makes the next newest bar
        // differ from the last.
        clock.advance(1s);
        const Bars minute = market.newest_bars(PAIR.symbol, "M1", 1);
        // The bar's high stands in for the ask, which therefore never falls below the bid taken
        // from the close.
        messages.push_back(json_bytes({{"type", "bars"},
                                       {"symbol", "EURUSD"},
                                       {"bars", bars_to_rows(minute)},
                                       {"bid", minute[0].close},
                                       {"ask", minute[0].high},
                                       {"time_msc", clock.now_ms()}}));
    }
    return messages;
}

// Decodes one message and updates all nine timeframes.
void live_message(benchmark::State& state) {
    FakeClock clock;
    const standin::Market market(clock, {});
    // The history is loaded before the messages are recorded, because recording moves the clock on
    // by an hour. This way the bars end where the first message begins.
    TimeframeBuilder loaded;
    for (const QString& timeframe : SUPPORTED_TIMEFRAMES) {
        loaded.continue_history(timeframe, market.newest_bars(PAIR.symbol, timeframe, 11),
                                market.newest_bars(PAIR.symbol, "M1", 1).back());
    }
    const std::vector<QByteArray> messages = record_messages(clock, market);

    TimeframeBuilder builder;
    std::size_t next = 0;
    for (auto _ : state) {
        // After the last message the builder returns to the loaded history, since replaying from
        // the first message would otherwise take it an hour back in time. The copy is timed, but
        // falls on one iteration in 3600.
        if (next == 0)
            builder = loaded;
        builder.apply(read_live_message(messages[next]).value().minutes);
        next = (next + 1) % messages.size();
    }
}
BENCHMARK(live_message)->Unit(benchmark::kMicrosecond);

void history_decode(benchmark::State& state) {
    const FakeClock clock;
    const Bars bars =
        standin::Market(clock, {}).newest_bars(PAIR.symbol, "M1", static_cast<int>(state.range(0)));
    // The answer is encoded once, outside the loop, so only the decoding is timed.
    const HttpResult answer = HttpResponse{
        .status = 200,
        .body = encode_container(ContainerKind::bootstrap, {{"bars", bars_to_rows(bars)}})};
    for (auto _ : state)
        benchmark::DoNotOptimize(read_bootstrap_answer({.pair = PAIR}, answer).value());
}
BENCHMARK(history_decode)->Arg(2000)->Unit(benchmark::kMillisecond);

// Stops and destroys a feed that has so many live sockets and as many stalled requests.
void feed_stop(benchmark::State& state) {
    const SystemClock clock;
    EventLoopScheduler scheduler;
    const TemporaryStore store(clock);
    standin::StandIn server;
    server.start().value();
    // The stall lasts until it is cleared, so the bootstrap requests are still open when the feed
    // is stopped.
    server.faults().add(standin::BOOTSTRAP_PATH, standin::fault::Stall{},
                        standin::FaultScript::UNTIL_CLEARED);

    for (auto _ : state) {
        state.PauseTiming();
        auto feed = std::make_unique<DpChartFeed>(
            store->candles(), [&] { return server.token(); }, clock, scheduler);
        feed->set_api_base_url(server.base_url());
        // The server lives through all iterations and its count goes on rising, so each iteration
        // waits for requests beyond this number.
        const int requests_before = server.server().request_count();
        LiveChartTargets targets;
        // The targets are numbered from 1, the symbols from 0. The argument must not exceed the
        // number of default symbols.
        for (int chart = 0; chart < state.range(0); ++chart) {
            targets[chart + 1] = {full_symbol(DEFAULT_SYMBOLS[chart]), "M1"};
            feed->send_chart_handshake(targets[chart + 1], 0);
        }
        feed->set_live_chart_targets(targets);
        // Two requests are expected for each chart, its handshake and its live socket: 12 for six
        // charts. Stopping earlier would time a feed that is not yet under load. The wait sleeps
        // until an event comes instead of spinning.
        while (server.server().request_count() < requests_before + 2 * state.range(0))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();

        feed->stop();
        feed.reset();
    }
}
// Real time also counts any waiting in the stop, which this thread's CPU time would leave out.
BENCHMARK(feed_stop)->Arg(6)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
