/*
 * Turns the failures of a replay check into requests to the feed and follows the answers until
 * none is owed. A worker first reads from the store where each request may begin; _send_all then
 * picks the requests and keeps each one sent in _pending under its id. Answers are looked up by
 * that id, written through _writer, and either settle their entry or lead to an older page on the
 * same entry. The token tells one batch from the next, and _planning covers the time before
 * _pending is filled. A batch that has run dry and one that has timed out end with the same
 * signal.
 */
#include "chart/replay/replay_data_provider.h"

#include "chart/replay/replay_availability.h"
#include "data/feeds/chart_feed.h"
#include "data/storage/candle_repository.h"

#include <QUuid>
#include <algorithm>
#include <tuple>

namespace morvane {
namespace {

const QString FETCHING = "Fetching replay data...";
const QString COMPLETED = "Replay data check completed.";
// How far past a given bar the store is searched for one that knows its broker time. A week
// reaches across a weekend without bars.
constexpr EpochSeconds WEEK = 7 * SECONDS_PER_DAY;

// Both the size of a request and the left edge at which paging stops are worked out from this
// count, so the two must go on sharing it.
int context_bars_of(const ReplayParticipant& p) {
    return replay_context_bars(p, 1000, 80);
}

// How far after the start a bar may open and still count as being at the start: two bars, and at
// least a minute. For hourly bars that is 7200 seconds.
EpochSeconds near_start_window(EpochSeconds t) {
    return std::max<EpochSeconds>(2 * t, 60);
}

PairKey pair_of(const ReplayParticipant& p) {
    return {p.symbol_key(), p.timeframe};
}

// The first stored bar after the start that knows its broker time, as (UTC, broker).
std::pair<EpochSeconds, EpochSeconds> first_bar_after(CandleRepository* candles,
                                                      const PairKey& pair, EpochSeconds start) {
    if (!candles || start <= 0)
        return {0, 0};
    // The range begins one second after the start, so a bar that opens exactly at the start is not
    // taken for the far side of a gap.
    if (auto rows = candles->get_bars_range(pair, start + 1, start + 1 + WEEK))
        for (const CandlePayload& bar : *rows)
            if (bar.broker_open_ts > 0)
                return {bar.time, bar.broker_open_ts};
    return {0, 0};
}

// Where an older page should begin: the oldest stored bar of the stretch that the check saw,
// not an older island further back, which would turn the request away from the gap.
EpochSeconds older_cursor_from(CandleRepository* candles, const PairKey& pair,
                               EpochSeconds local_first) {
    if (!candles)
        return 0;
    // Three tries, from the closest to the widest: the broker time of that very bar, then that of
    // a bar in the week from it, then the pair's whole store. Bars without a broker time are
    // passed over, as they cannot serve as a cursor.
    if (local_first > 0) {
        if (auto exact = candles->get_broker_open_ts(pair, local_first);
            exact && *exact && **exact > 0)
            return **exact;
        if (auto rows = candles->get_bars_range(pair, local_first, local_first + WEEK))
            for (const CandlePayload& bar : *rows)
                if (bar.broker_open_ts > 0)
                    return bar.broker_open_ts;
    }
    if (auto rows = candles->get_bars(pair))
        for (const CandlePayload& bar : *rows)
            if (bar.broker_open_ts > 0)
                return bar.broker_open_ts;
    // Zero means no cursor, and _send then turns to another kind of request.
    return 0;
}

// What a failure asks of the server, by its reason and what the check saw.
struct Needs {
    EpochSeconds start = 0;
    EpochSeconds horizon = 0;
    bool older = false;
    bool utc = false;
    bool after = false; // to bridge to the first stored bar after the start
};

// The flags are not exclusive: a failure for missing context that saw no local bars sets both
// older and utc. Reasons are compared by their beginning, in lower case, so a reworded reason
// changes the request. The times count as well: with a start of 5000 and a first local bar at
// 8000, older is set whatever the reason says.
Needs needs_of(const ReplayFailure& f, EpochSeconds batch_start) {
    Needs needs;
    needs.start = f.start_time > 0 ? f.start_time : batch_start;
    needs.horizon = f.horizon_time > 0 ? f.horizon_time : needs.start;
    const QString reason = f.reason.trimmed().toLower();
    needs.older = reason.startsWith("missing start") || reason.startsWith(MISSING_REPLAY_CONTEXT) ||
                  (needs.start > 0 && f.local_first_time > needs.start);
    needs.utc = reason.startsWith("no local candles") ||
                (f.local_first_time <= 0 && f.local_last_time <= 0);
    needs.after = reason.startsWith("missing candles after start");
    return needs;
}

// What the store is asked for one failure, without its chart.
struct StoreAsk {
    PairKey pair;
    Needs needs;
    EpochSeconds local_first = 0;
};

// Bars to ask for: the span to fill divided by the bar length, plus 50 to spare, held between 300
// and 5000. With minute bars that end 36000 seconds before the horizon, that is 600 + 50 = 650.
// Where no case applies, the span of 300 bars gives 350. The order of the cases matters, since a
// failure with no local bars has no local edge to measure from. The bar length must be above zero.
int request_count(const ReplayFailure& f, EpochSeconds start, EpochSeconds horizon, bool needs_utc,
                  bool needs_older, bool needs_bridge, EpochSeconds first_after) {
    const ReplayParticipant& p = f.participant;
    const EpochSeconds t = p.bar_seconds();
    // Left edge of the context, held at zero so that a start early in the epoch gives no negative
    // time.
    const EpochSeconds left = std::max<EpochSeconds>(0, start - t * context_bars_of(p));
    EpochSeconds span = 300 * t;
    if (needs_utc)
        span = std::max(300 * t, std::max(horizon, start + t) - left);
    else if (needs_older && f.local_first_time > 0)
        span = std::max<EpochSeconds>(0, f.local_first_time - left);
    else if (needs_bridge)
        span = std::max<EpochSeconds>(
            0, (first_after > 0 ? first_after : (horizon > 0 ? horizon : start)) - left);
    else if (horizon > f.local_last_time && f.local_last_time > 0)
        span = horizon - f.local_last_time;
    return static_cast<int>(std::clamp<EpochSeconds>(span / t + 50, 300, 5000));
}

} // namespace

ReplayDataProvider::ReplayDataProvider(ReplayStores stores, ChartFeed* feed, Scheduler& scheduler,
                                       Workers& workers)
    : _writer(stores), _feed(feed), _workers(workers), _timeout(scheduler) {
    if (!_feed)
        return;
    connect(_feed, &ChartFeed::history_batch, this, &ReplayDataProvider::on_history_batch);
    connect(_feed, &ChartFeed::history_before, this, &ReplayDataProvider::on_history_before);
    connect(_feed, &ChartFeed::bars_snapshot, this, &ReplayDataProvider::on_bars_snapshot);
    connect(_feed, &ChartFeed::snapshot_failed, this, &ReplayDataProvider::on_snapshot_failed);
}

QString ReplayDataProvider::request_missing_failures(const std::vector<ReplayFailure>& failures,
                                                     EpochSeconds start, Millis timeout) {
    // Entries of the previous batch go first, so its late answers find nothing to settle, and its
    // timer is stopped so that it cannot end the new batch.
    _pending.clear();
    _planning = false;
    _timeout.stop();
    _token = QUuid::createUuid().toString(QUuid::Id128);
    _total = 0;
    _done = 0;
    _timeout_ms = timeout > 0ms ? timeout : DEFAULT_TIMEOUT;
    // A copy, because a listener to the signals below may start another batch and replace _token;
    // the caller still gets the token of its own call.
    const QString token = _token;
    if (!_feed || failures.empty()) {
        Q_EMIT fetch_progress_changed(100, COMPLETED);
        Q_EMIT fetches_finished(token);
        return token;
    }
    std::vector<StoreAsk> asks;
    asks.reserve(failures.size());
    // The batch keeps its charts, not the times that they hold, which it has no use for.
    std::vector<ReplayFailure> kept;
    kept.reserve(failures.size());
    for (const ReplayFailure& f : failures) {
        // The worker gets only what it needs to query the store. Asks, kept failures and plans
        // share one order, and _send_all pairs them by index.
        asks.push_back({pair_of(f.participant), needs_of(f, start), f.local_first_time});
        kept.push_back({f.participant.untimed(), f.reason, f.start_time, f.horizon_time,
                        f.local_first_time, f.local_last_time});
    }
    // Set before the worker starts, so that pending() holds while _pending is still empty and the
    // timeout knows that there is a batch to end.
    _planning = true;
    // A store that never answers ends the batch as a silent server would.
    _arm_timeout();
    _workers.run(
        this,
        [candles = _writer.stores().candles, wait_for_writes = _writer.stores().writes_waiter(),
         asks = std::move(asks)](std::stop_token) -> Result<std::vector<Plan>> {
            // The bars queued before the batch are part of what its requests begin from.
            wait_for_writes();
            std::vector<Plan> plans;
            for (const StoreAsk& ask : asks) {
                // One plan is added for each ask even without a repository, or the plans after it
                // would be matched with the wrong failures.
                Plan& plan = plans.emplace_back();
                if (!candles)
                    continue;
                if (ask.needs.after)
                    std::tie(plan.after_utc, plan.after_broker) =
                        first_bar_after(candles.get(), ask.pair, ask.needs.start);
                if (ask.needs.older)
                    plan.older_cursor = older_cursor_from(candles.get(), ask.pair, ask.local_first);
                // A failed read and a pair with no known broker time both come out as zero, which
                // makes _send fall back on a sync by the batch's start.
                plan.last_broker =
                    candles->get_last_broker_open_ts(ask.pair).value_or(std::nullopt).value_or(0);
            }
            return plans;
        },
        [this, token, failures = std::move(kept), start](Result<std::vector<Plan>> plans) {
            // The timeout clears _planning and a newer batch changes _token; in either case these
            // plans belong to a batch that is over, and nothing may be sent for it.
            if (!_planning || token != _token)
                return;
            _planning = false;
            // A store that could not be read tells no cursor.
            _send_all(failures, start, plans ? *plans : std::vector<Plan>(failures.size()));
        });
    return token;
}

void ReplayDataProvider::_send_all(const std::vector<ReplayFailure>& failures,
                                   EpochSeconds batch_start, const std::vector<Plan>& plans) {
    for (std::size_t i = 0; i < failures.size() && i < plans.size(); ++i) {
        const ReplayFailure& failure = failures[i];
        // Each request has an id of its own, so that a chart and its companion cannot take each
        // other's answer.
        const QString id = QString("replay_%1_%2_%3")
                               .arg(_token)
                               .arg(failure.participant.panel_idx)
                               .arg(++_sequence);
        QString sent;
        // The entry is filed under the id that the feed gave back, as the answers are looked up by
        // it.
        if (auto entry = _send(failure, batch_start, plans[i], id, sent))
            _pending.emplace_back(sent, std::move(*entry));
    }
    // Nothing could be sent, so no answer will come to end the batch, and it has to be ended here.
    if (_pending.empty()) {
        _timeout.stop();
        Q_EMIT fetch_progress_changed(100, COMPLETED);
        Q_EMIT fetches_finished(_token);
        return;
    }
    _total = static_cast<int>(_pending.size());
    Q_EMIT fetch_progress_changed(0, FETCHING);
    // Armed anew, so that the time spent reading the store is not taken from the server's.
    _arm_timeout();
}

std::optional<ReplayDataProvider::Pending>
ReplayDataProvider::_send(const ReplayFailure& f, EpochSeconds batch_start, const Plan& plan,
                          const QString& id, QString& sent) {
    const ReplayParticipant& p = f.participant;
    const PairKey pair = pair_of(p);
    const EpochSeconds t = p.bar_seconds();
    const Needs needs = needs_of(f, batch_start);
    const EpochSeconds s = needs.start;
    const EpochSeconds h = needs.horizon;
    const bool needs_older = needs.older;
    const bool needs_utc = needs.utc;
    const EpochSeconds after_utc = plan.after_utc;
    // A bridge is wanted only when the first bar lies beyond the window at the start. With minute
    // bars the window is 120 seconds: a bar 180 seconds after the start asks for one, a bar at 120
    // does not.
    const bool needs_bridge = after_utc > 0 && after_utc > s + near_start_window(t);
    const int count = request_count(f, s, h, needs_utc, needs_older, needs_bridge, after_utc);

    Pending entry{p, s, f.horizon_time, count, false, {}};
    const EpochSeconds older = needs_older    ? plan.older_cursor
                               : needs_bridge ? plan.after_broker
                                              : 0;
    // Requests are tried from the most exact to the most general: back from a known broker time,
    // back from a UTC time when the store has no cursor, then a plain sync. A kind that the feed
    // does not send falls through to the sync.
    if (older > 0) {
        sent = _feed->request_history_before_broker(pair, older, {count, id});
        if (!sent.isEmpty()) {
            entry.older = true;
            // Remembered so that a server which names this cursor again ends the paging instead of
            // being asked for the same page.
            entry.seen_cursors.insert(older);
            return entry;
        }
    }
    if (older <= 0 && needs_utc) {
        // One bar, and at least a minute, past the later of start and horizon, so that the bar
        // opening there still lies before the cursor.
        const EpochSeconds cursor = std::max(h, s) + std::max<EpochSeconds>(t, 60);
        sent = _feed->request_history_before_utc(pair, cursor, {count, id});
        if (!sent.isEmpty()) {
            entry.older = true;
            return entry;
        }
    }
    if (plan.last_broker > 0)
        sent = _feed->request_chart_sync_broker(pair, plan.last_broker, {count, id});
    else
        sent = _feed->request_chart_sync(pair, batch_start, batch_start, {count, id});
    // An empty id means that nothing was sent and no answer will come.
    if (sent.isEmpty())
        return std::nullopt;
    return entry;
}

ReplayDataProvider::Entries::iterator ReplayDataProvider::_find(const QString& id) {
    return std::ranges::find(_pending, id, &Entries::value_type::first);
}

void ReplayDataProvider::on_history_batch(const PairKey& pair, const HistoryBatchResponse& answer) {
    // An answer without an id, or with one that is not pending, is left alone: it belongs to
    // another asker or to a batch that has ended.
    const auto found = answer.request_id.isEmpty() ? _pending.end() : _find(answer.request_id);
    if (found == _pending.end())
        return;
    const PairKey target = pair.is_valid() ? pair : pair_of(found->second.participant);
    const Bars stored = _writer.store(target, answer.bars);
    _writer.keep_historical_days(target, stored, answer.current_day_start);
    // Older pages only where the server has them.
    if (answer.has_more)
        _request_more(answer.request_id, answer.next_cursor, answer.oldest_broker_open_ts, stored);
    else
        _answered(answer.request_id, false);
}

void ReplayDataProvider::on_history_before(const PairKey& pair, const HistoryPageResponse& answer) {
    const auto found = answer.request_id.isEmpty() ? _pending.end() : _find(answer.request_id);
    if (found == _pending.end())
        return;
    const PairKey target = pair.is_valid() ? pair : pair_of(found->second.participant);
    const Bars stored = _writer.store(target, answer.bars);
    _writer.keep_page_days(target, stored, answer, found->second.request_count);
    // Paging goes on only for an entry that was asked backwards.
    if (answer.has_more && found->second.older)
        _request_more(answer.request_id, answer.next_cursor, answer.target_day_start, answer.bars);
    else
        _answered(answer.request_id, false);
}

// With keep, an older page is already on its way for this entry: the page that came is counted,
// but the entry stays and so the batch stays open. Otherwise the entry goes, and the last one to
// go ends the batch.
void ReplayDataProvider::_answered(const QString& id, bool keep) {
    if (keep) {
        _mark_done();
        return;
    }
    std::erase_if(_pending, [&](const auto& entry) { return entry.first == id; });
    _mark_done();
    _finish_if_done();
}

// Stops once a page has reached the context's left edge, since an older page cannot fill a hole
// nearer the start, and once the context is there. Whether it is there is read on a worker once
// the bars queued before are written, which may take a while when charts that load have queued
// theirs; the answer is settled here after, unless its batch has ended meanwhile.
void ReplayDataProvider::_request_more(const QString& id, EpochSeconds next_cursor,
                                       EpochSeconds second_cursor, const Bars& bars) {
    const auto found = _find(id);
    if (found == _pending.end())
        return;
    const Pending& entry = found->second;
    const EpochSeconds s = entry.start_time;
    if (s <= 0) {
        _answered(id, false);
        return;
    }
    const EpochSeconds t = entry.participant.bar_seconds();
    const EpochSeconds left = std::max<EpochSeconds>(0, s - t * context_bars_of(entry.participant));
    EpochSeconds oldest_utc = 0;
    for (const CandlePayload& bar : bars)
        if (bar.time > 0 && (oldest_utc == 0 || bar.time < oldest_utc))
            oldest_utc = bar.time;
    // The server's own cursor comes first, then the second one that the caller passes, then the
    // earliest broker time among the bars.
    EpochSeconds cursor = next_cursor > 0 ? next_cursor : second_cursor;
    if (cursor <= 0)
        for (const CandlePayload& bar : bars)
            if (bar.broker_open_ts > 0 && (cursor <= 0 || bar.broker_open_ts < cursor))
                cursor = bar.broker_open_ts;
    // Without the check for a cursor already used, a server that repeats itself would keep the
    // batch paging over the same bars.
    if ((oldest_utc > 0 && oldest_utc <= left) || cursor <= 0 ||
        entry.seen_cursors.contains(cursor)) {
        _answered(id, false);
        return;
    }
    // The entry stays in _pending during the read, so other answers cannot end the batch
    // meanwhile. The context counts as there when the store has a bar at or before the left edge
    // and one in the window at the start. If the context is 1000 minute bars and the start is
    // 1,000,000, the edge is 940,000. When the edge is zero, the start itself takes its place.
    _workers.run(
        this,
        [candles = _writer.stores().candles, wait_for_writes = _writer.stores().writes_waiter(),
         pair = pair_of(entry.participant), s, t,
         threshold = left > 0 ? left : s](std::stop_token) -> Result<bool> {
            if (!candles)
                return false;
            wait_for_writes();
            const auto before = candles->get_bars_before_page(pair, threshold + 1, 1);
            const auto near = candles->get_bars_range(pair, s, s + near_start_window(t) + 1);
            return before && !before->bars.empty() && before->bars.back().time > 0 && near &&
                   !near->empty();
        },
        [this, id, cursor](Result<bool> available) {
            // Looked up again because the entry may have gone during the read, through the
            // timeout, a failed snapshot or a new batch.
            const auto found = _find(id);
            if (found == _pending.end())
                return;
            // A store that could not be read asks for nothing more.
            const bool more = available && !*available && _send_older(found->second, id, cursor);
            _answered(id, more);
        });
}

bool ReplayDataProvider::_send_older(Pending& entry, const QString& id, EpochSeconds cursor) {
    const QString sent = _feed->request_history_before_broker(pair_of(entry.participant), cursor,
                                                              {entry.request_count, id});
    if (sent.isEmpty())
        return false;
    entry.older = true;
    entry.seen_cursors.insert(cursor);
    // Raised before _answered counts the page that came, so the bar does not show the end too
    // soon: one request with one more page goes from 0 of 1 to 0 of 2, then 1 of 2. The percentage
    // can fall: 1 of 2 becomes 1 of 3.
    ++_total;
    Q_EMIT fetch_progress_changed(_total > 0 ? _done * 100 / _total : 0,
                                  "Fetching older replay data...");
    // Each further page gets the full time again, so a batch that keeps paging may last longer
    // than one timeout.
    _arm_timeout();
    return true;
}

void ReplayDataProvider::on_bars_snapshot(const PairKey& pair, const Bars& bars) {
    const PairKey target(pair.symbol, pair.timeframe.isEmpty() ? QString("M1") : pair.timeframe);
    // The chart that asked for these bars has kept their days already, with the broker's clock at
    // the time of asking; only the candles are the replay's to keep, and nothing here waits for
    // them.
    _writer.keep(target, bars);
}

void ReplayDataProvider::on_snapshot_failed(const PairKey& pair, const QString&) {
    // The failure names a pair and no request, so the entries of every panel on that pair are
    // dropped.
    const auto removed = std::erase_if(
        _pending, [&](const auto& entry) { return pair_of(entry.second.participant) == pair; });
    for (std::size_t i = 0; i < removed; ++i)
        _mark_done();
    // Without this condition, a failure for some other chart would announce an end while the store
    // is still being read, or a second end after the batch, since _pending is empty at both times.
    if (removed > 0)
        _finish_if_done();
}

void ReplayDataProvider::_mark_done(const QString& message) {
    _done = std::min(_done + 1, std::max(1, _total));
    const int total = std::max(1, _total);
    Q_EMIT fetch_progress_changed(std::clamp(_done, 0, total) * 100 / total,
                                  message.isEmpty() ? FETCHING : message);
}

void ReplayDataProvider::_finish_if_done() {
    if (!_pending.empty())
        return;
    _timeout.stop();
    Q_EMIT fetch_progress_changed(100, COMPLETED);
    Q_EMIT fetches_finished(_token);
}

void ReplayDataProvider::_arm_timeout() {
    _timeout.start(_timeout_ms, [this] {
        if (_pending.empty() && !_planning)
            return;
        // Cleared before the signals, so that later answers and plans are ignored and a batch
        // started by a listener is not wiped. Bars already handed to the writer are not taken
        // back.
        _pending.clear();
        _planning = false;
        Q_EMIT fetch_progress_changed(100, COMPLETED);
        Q_EMIT fetches_finished(_token);
    });
}

} // namespace morvane
