/*
 * Asks history for a pair's newest bars once its builder reports skipped minutes, and hands the
 * answer to that builder. One time per pair in _not_before holds back further requests, both while
 * one is under way and for a pause after it ends.
 */
#include "data/feeds/live/tail_repair.h"

#include "base/core/trace.h"
#include "data/feeds/chart_feed.h"
#include "data/feeds/live/live_streams.h"

namespace morvane {
namespace {

// No clock reading gets past this value, so a pair that waits for its answer is not requested
// twice.
constexpr Millis UNTIL_ANSWERED = Millis::max();

} // namespace

TailRepair::TailRepair(const ProxyAccess& access, LiveStreams& live, const Clock& clock,
                       Millis timeout)
    : _live(live), _clock(clock), _client(access, timeout) {
    connect(&_client, &HistoryClient::bootstrap_answered, this, &TailRepair::_on_answered);
    connect(&_client, &HistoryClient::bootstrap_failed, this, &TailRepair::_on_failed);
}

void TailRepair::repair_if_needed(const PairKey& pair) {
    if (pair.timeframe == u"M1" || !_live.builder(pair.symbol).has_skipped_minutes(pair.timeframe))
        return;
    if (const auto wait = _not_before.find(pair);
        wait != _not_before.end() && _clock.monotonic() < wait->second)
        return;
    _not_before[pair] = UNTIL_ANSWERED;
    _client.send({.kind = HistoryQuery::Kind::Preload, .pair = pair, .count = LIVE_TAIL_LIMIT});
}

void TailRepair::cancel_all() {
    _client.cancel_all();
    // A cancelled request must not leave its pair waiting at UNTIL_ANSWERED.
    _not_before.clear();
}

void TailRepair::_on_answered(const PairKey& pair, const BootstrapAnswer& answer) {
    _not_before[pair] = _clock.monotonic() + PAUSE;
    // The builder continues from the answer before the signal goes out, so listeners read the
    // mended tail.
    _live.builder(pair.symbol)
        .continue_history(pair.timeframe, answer.batch.bars, answer.latest_minute);
    Q_EMIT repaired(pair);
}

void TailRepair::_on_failed(const PairKey& pair, const QString& reason) {
    _not_before[pair] = _clock.monotonic() + PAUSE;
    trace_failure("repair the live tail", {reason});
}

} // namespace morvane
