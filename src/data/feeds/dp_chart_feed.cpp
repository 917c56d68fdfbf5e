/*
 * Joins history requests and live streams into one feed. Requests pass through `_send` to the
 * history client, and a bootstrap answer goes to the symbol's bar builder before it is signalled.
 * Changed bars, finished repairs and pairs marked ready meet in `_queue_tail`; a timer then runs
 * `_flush_tails`, which emits the tails that the gate still lets through. `_stopped` turns away
 * new work, and `_connected_pairs` lets the feed count as connected while no stream is up.
 */
#include "data/feeds/dp_chart_feed.h"

#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/feeds/history/broker_cursors.h"

#include <QUuid>
#include <algorithm>

namespace morvane {
namespace {

constexpr auto SOURCE_NAME = "data-proxy";
constexpr Millis FRESH_LIVE_DATA = 6s;

} // namespace

DpChartFeed::DpChartFeed(CandleRepository& candles, TokenProvider token, const Clock& clock,
                         Scheduler& scheduler, Millis history_timeout)
    : _candles(candles),
      _access(std::move(token)),
      _history(_access, history_timeout),
      _live(_access, clock, scheduler),
      _repair(_access, _live, clock, history_timeout),
      _flush(scheduler),
      _scheduler(scheduler) {
    connect(&_history, &HistoryClient::bootstrap_answered, this,
            &DpChartFeed::_on_bootstrap_answered);
    connect(&_history, &HistoryClient::bootstrap_failed, this, &DpChartFeed::_on_bootstrap_failed);
    connect(&_history, &HistoryClient::page_answered, this, &DpChartFeed::_on_page_answered);
    connect(&_repair, &TailRepair::repaired, this, &DpChartFeed::_queue_tail);
    connect(&_live, &LiveStreams::bars_changed, this, &DpChartFeed::_on_bars_changed);
    connect(&_live, &LiveStreams::provider_state_changed, this, &ChartFeed::provider_state_changed);
    // A stream serves a whole symbol, so losing it takes out all its timeframes, EURUSD/M1 along
    // with EURUSD/H1.
    connect(&_live, &LiveStreams::unreachable, this, [this](const QString& symbol) {
        std::erase_if(_connected_pairs, [&](const PairKey& pair) { return pair.symbol == symbol; });
    });
}

void DpChartFeed::set_api_base_url(const QString& api_base) {
    if (!_access.set_api_base_url(api_base))
        return;
    _connected_pairs.clear();
    // History is sent again because callers still wait for those ids. Repairs are only dropped,
    // since `_queue_tail` checks the need for one each time.
    _history.resend_all();
    _repair.cancel_all();
    _live.restart();
}

// `stop` has emptied the gate, so the chart targets must be set again before live tails flow.
void DpChartFeed::start() {
    _stopped = false;
}

void DpChartFeed::stop() {
    // First, so that a receiver of the last tails cannot start anything new.
    _stopped = true;
    // Needs the gate, which is reset below; with an empty one the queued tails would be skipped.
    _flush_tails();
    _history.cancel_all();
    _repair.cancel_all();
    _live.stop();
    _gate = {};
    _connected_pairs.clear();
}

QString DpChartFeed::send_chart_handshake(const PairKey& pair, int count) {
    return _send({.kind = HistoryQuery::Kind::Preload,
                  .pair = pair,
                  .count = count > 0 ? count : DEFAULT_PRELOAD_COUNT});
}

QString DpChartFeed::request_chart_sync_broker(const PairKey& pair, EpochSeconds broker_cursor,
                                               const ChartSyncOptions& options) {
    // The limit can only raise the preload: 600 asks for 600 bars, 100 still for 300.
    if (broker_cursor <= 0)
        return send_chart_handshake(pair, std::max(DEFAULT_PRELOAD_COUNT, options.limit));
    return _send({.kind = HistoryQuery::Kind::Recover,
                  .pair = pair,
                  .request_id = options.sync_id,
                  .broker_cursor = broker_cursor});
}

QString DpChartFeed::request_chart_sync(const PairKey& pair, EpochSeconds from_t,
                                        EpochSeconds baseline_t, const ChartSyncOptions& options) {
    return request_chart_sync_broker(pair, recovery_cursor(_candles, pair, from_t, baseline_t),
                                     options);
}

QString DpChartFeed::request_history_before_broker(const PairKey& pair, EpochSeconds broker_cursor,
                                                   const HistoryPageOptions& options) {
    // Unlike a recovery, a page has no substitute for a missing cursor, so nothing is sent.
    if (broker_cursor <= 0)
        return {};
    return _send({.kind = HistoryQuery::Kind::Older,
                  .pair = pair,
                  .request_id = options.request_id,
                  .count = std::max(1, options.count),
                  .broker_cursor = broker_cursor});
}

QString DpChartFeed::request_history_before(const PairKey& pair, EpochSeconds before_t,
                                            const HistoryPageOptions& options) {
    const EpochSeconds cursor = stored_bar_cursor(_candles, pair, before_t);
    // Only traced here; the call below then turns the cursor away and returns an empty id.
    if (cursor <= 0) {
        trace_failure("older history",
                      {format_text("dp history before requires broker cursor: {}/{} before_t={}",
                                   pair.symbol, pair.timeframe, before_t)});
    }
    return request_history_before_broker(pair, cursor, options);
}

QString DpChartFeed::request_history_before_utc(const PairKey& pair, EpochSeconds before_t,
                                                const HistoryPageOptions& options) {
    return request_history_before_broker(pair, utc_to_cursor(_candles, pair, before_t), options);
}

void DpChartFeed::set_live_chart_targets(const LiveChartTargets& targets) {
    if (_stopped)
        return;
    _gate.set_targets(targets);
    const std::set<PairKey> pairs = _gate.target_pairs();
    // A pair that no chart shows any more would otherwise keep the feed counted as connected.
    std::erase_if(_connected_pairs, [&](const PairKey& pair) { return !pairs.contains(pair); });

    std::set<QString> symbols;
    for (const PairKey& pair : pairs)
        symbols.insert(pair.symbol);
    _live.watch(symbols);
}

void DpChartFeed::mark_stream_pending(const PairKey& pair) {
    _gate.mark_pending(pair);
}

void DpChartFeed::mark_stream_pending(int chart_id) {
    _gate.mark_pending(chart_id);
}

void DpChartFeed::mark_stream_ready(const PairKey& pair) {
    _gate.mark_ready(pair);
    _queue_tail(pair);
}

void DpChartFeed::mark_stream_ready(int chart_id) {
    if (const std::optional<PairKey> pair = _gate.mark_ready(chart_id))
        _queue_tail(*pair);
}

void DpChartFeed::seed_chart_tail(const PairKey& pair, const Bars& bars) {
    Bars usable = bars;
    // A NaN or infinite price must not get into the tail that live data continues.
    std::erase_if(usable, [](const CandlePayload& bar) { return !bar.has_finite_prices(); });
    _live.builder(pair.symbol).seed(pair.timeframe, usable);
}

FeedStats DpChartFeed::get_stats() const {
    const bool is_live = _live.is_connected();
    const std::optional<Millis> age = _live.last_data_age();
    FeedStats stats{.connected = is_live || !_connected_pairs.empty(),
                    .bytes_down =
                        _history.bytes_down() + _repair.client().bytes_down() + _live.bytes_down(),
                    .bytes_up = _history.bytes_up() + _repair.client().bytes_up(),
                    .source = SOURCE_NAME,
                    .last_live_data_wall_ts = static_cast<double>(_live.last_data_at()) / 1000.0};
    // With a stream up, data 4 s old gives green, data 9 s old or none at all yellow. Without a
    // stream, an answered pair still gives yellow.
    if (is_live && age && *age <= FRESH_LIVE_DATA)
        stats.live_line_state = LiveLineState::Green;
    else if (stats.connected)
        stats.live_line_state = LiveLineState::Yellow;
    return stats;
}

// Counts tail repairs too, which no caller of the feed has asked for.
bool DpChartFeed::has_open_requests() const {
    return _history.has_open_queries() || _repair.client().has_open_queries();
}

QString DpChartFeed::_send(HistoryQuery query) {
    if (_stopped || display_symbol_from_full(query.pair.symbol).isEmpty())
        return {};
    // An id of mere spaces is replaced as well. A fresh one is 32 hex digits, without braces or
    // hyphens.
    if (query.request_id.trimmed().isEmpty())
        query.request_id = QUuid::createUuid().toString(QUuid::Id128);
    if (is_supported_timeframe(query.pair.timeframe))
        _history.send(query);
    else
        _refuse_timeframe(query.pair);
    return query.request_id;
}

void DpChartFeed::_refuse_timeframe(const PairKey& pair) {
    // Posted, so that the caller has its id before the failure arrives. The feed may be stopped in
    // between, hence the second look at `_stopped`.
    _scheduler.post(this, [this, pair] {
        if (!_stopped)
            Q_EMIT snapshot_failed(pair,
                                   "History API currently supports M1/M5/M15/M30/H1/H2/H4/D1/W1.");
    });
}

void DpChartFeed::_on_bootstrap_answered(const PairKey& pair, const BootstrapAnswer& answer) {
    const HistoryBatchResponse& batch = answer.batch;
    _connected_pairs.insert(pair);
    // Comes before the signals, so that a receiver that marks the pair ready finds a builder that
    // has already been given this history.
    _live.builder(pair.symbol).continue_history(pair.timeframe, batch.bars, answer.latest_minute);

    Q_EMIT history_batch(pair, batch);
    // A recovery ends with `history_batch`; the other two signals belong to a preload.
    if (batch.mode != HistoryMode::Preload)
        return;
    // Any receiver may have stopped the feed.
    if (!_stopped)
        Q_EMIT bars_snapshot(pair, batch.bars);
    if (!_stopped)
        Q_EMIT history_synced(pair);
}

void DpChartFeed::_on_bootstrap_failed(const PairKey& pair, const QString& reason) {
    _connected_pairs.erase(pair);
    Q_EMIT snapshot_failed(pair, reason);
}

// Pages and bootstraps share one set, and the latest answer decides: a failed page takes out a
// pair that an earlier preload had put in.
void DpChartFeed::_on_page_answered(const PairKey& pair, const HistoryPageResponse& page) {
    if (page.request_failed())
        _connected_pairs.erase(pair);
    else
        _connected_pairs.insert(pair);
    Q_EMIT history_before(pair, page);
}

void DpChartFeed::_on_bars_changed(const QString& symbol) {
    // A pair that is held back misses nothing for good, since `mark_stream_ready` queues its tail
    // later.
    for (const PairKey& pair : _gate.ready_pairs()) {
        if (pair.symbol == symbol)
            _queue_tail(pair);
    }
}

// Messages that arrive in one turn of the event loop make one tail.
void DpChartFeed::_queue_tail(const PairKey& pair) {
    if (_stopped)
        return;
    _repair.repair_if_needed(pair);
    _queued_tails.insert(pair);
    // Five messages for a pair in one turn leave one entry in the set and start the timer once.
    if (!_flush.is_active())
        _flush.start(0ms, [this] { _flush_tails(); });
}

void DpChartFeed::_flush_tails() {
    // `stop` calls this directly, while the timer may still be waiting.
    _flush.stop();
    // The set is swapped out first, because a receiver may queue a tail during the loop; that one
    // goes into the new set and gets a flush of its own.
    for (const PairKey& pair : std::exchange(_queued_tails, {})) {
        // Asked anew each time, since the receiver of one tail may hold back the next.
        if (!_gate.ready_pairs().contains(pair))
            continue;
        // The tail is read only now, so it holds what came in after the pair was queued.
        if (const Bars tail = _live.builder(pair.symbol).tail(pair.timeframe); !tail.empty())
            Q_EMIT live_tail_batch(pair, tail);
    }
}

} // namespace morvane
