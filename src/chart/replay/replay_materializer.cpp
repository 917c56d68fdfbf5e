#include "chart/replay/replay_materializer.h"

#include "base/core/trace.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/history/day_file_history.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/storage/candle_repository.h"
#include "data/storage/history_days.h"
#include "data/storage/history_file_store.h"

#include <QUuid>
#include <algorithm>
#include <tuple>
#include <utility>

namespace morvane {
namespace {

constexpr int DAY_PAGE_BARS = 5000;
constexpr int MAX_DAY_PAGES = 64;
constexpr EpochSeconds WEEK = 7 * SECONDS_PER_DAY;
const QString MATERIALIZING = "Materializing replay history...";
const QString MATERIALIZED = "Replay history materialized.";

int context_bars_of(const ReplayParticipant& p) {
    return replay_context_bars(p, 1200, 120);
}

QString fresh_token() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

// A requirement for work elsewhere: without its chart and panel, which only this thread may touch,
// nor the chart's times, which the store's reads never use and which take a while to copy for a
// chart of months of minutes.
ReplayHistoryRequirement detached(const ReplayHistoryRequirement& r) {
    const ReplayParticipant& p = r.participant;
    return {.participant = {.panel_idx = p.panel_idx,
                            .symbol = p.symbol,
                            .full_symbol = p.full_symbol,
                            .timeframe = p.timeframe,
                            .timeframe_seconds = p.timeframe_seconds},
            .start_time = r.start_time,
            .horizon_time = r.horizon_time,
            .coverage_start = r.coverage_start,
            .context_bars = r.context_bars};
}

EpochSeconds tolerance(EpochSeconds t, int bars) {
    return std::max<EpochSeconds>(bars * t, 60);
}

// Broker clock minus UTC, from the oldest stored bar near the replay that knows both. Reads only
// the store, so it may run on any thread.
std::optional<int> stored_offset(CandleRepository& candles, const ReplayHistoryRequirement& r) {
    const auto offset = candles.get_first_broker_offset(
        r.key(), std::max<EpochSeconds>(0, r.start_time - WEEK), r.horizon_time + SECONDS_PER_DAY);
    if (offset && *offset)
        return **offset;
    return std::nullopt;
}

// The requirement's own offset as stored, else the run's.
std::optional<int> offset_or(CandleRepository& candles, const ReplayHistoryRequirement& r,
                             std::optional<int> fallback) {
    const std::optional<int> offset = stored_offset(candles, r);
    return offset ? offset : fallback;
}

// The first and last stored times from the coverage start to just past the horizon; 0 and 0
// without any. Only the edges: a range of months of minutes would be long to read.
std::pair<EpochSeconds, EpochSeconds> stored_edges(CandleRepository& candles,
                                                   const ReplayHistoryRequirement& r) {
    const EpochSeconds right = r.horizon_time + 3 * r.participant.bar_seconds();
    if (auto bounds = candles.get_bar_time_bounds(r.key(), r.coverage_start, right);
        bounds && *bounds)
        return **bounds;
    return {0, 0};
}

// Bars missing between the coverage start and the horizon, where neither edge shows it: a stretch
// of more than three hours, and more than three bars, without a bar on days that the symbol
// trades. The replay would pass over it as if the market had been shut.
bool misses_bars(CandleRepository* candles, const ReplayHistoryRequirement& r,
                 std::optional<int> offset, const std::optional<ClosedWeekdays>& closed) {
    if (!candles || !closed || !offset || !has_day_files(r.key().timeframe))
        return false;
    const auto times = candles->get_bar_times_range(r.key(), r.coverage_start,
                                                    std::max(r.horizon_time, r.start_time) + 1);
    if (!times)
        return false;
    const EpochSeconds t = r.participant.bar_seconds();
    const EpochSeconds longest = std::max<EpochSeconds>(3 * SECONDS_PER_HOUR, 3 * t);
    const EpochSeconds week = 7 * SECONDS_PER_DAY;
    const auto is_closed = [&](EpochSeconds day) {
        return (*closed)[static_cast<std::size_t>((day % week + week) % week / SECONDS_PER_DAY)];
    };
    const auto open_seconds = [&](EpochSeconds from, EpochSeconds to) {
        EpochSeconds open = 0;
        for (EpochSeconds day = history_days::day_start_of(from + *offset); day < to + *offset;
             day += SECONDS_PER_DAY) {
            const EpochSeconds overlap =
                std::min(to + *offset, day + SECONDS_PER_DAY) - std::max(from + *offset, day);
            if (overlap > 0 && !is_closed(day))
                open += overlap;
        }
        return open;
    };
    for (std::size_t i = 1; i < times->size(); ++i) {
        const EpochSeconds after = (*times)[i - 1] + t;
        if ((*times)[i] - after > longest && open_seconds(after, (*times)[i]) > longest)
            return true;
    }
    return false;
}

// Read in small windows: a bar near the start, one near the horizon and one near the context's
// left edge. Reads only the store, so it may run on any thread.
ReplayCoverage replay_coverage(CandleRepository* candles, const ReplayHistoryRequirement& r,
                               std::optional<int> offset,
                               const std::optional<ClosedWeekdays>& closed) {
    if (r.start_time <= 0)
        return {true, true};
    if (!candles)
        return {};
    const EpochSeconds t = r.participant.bar_seconds();
    const EpochSeconds s = r.start_time;
    const EpochSeconds near = tolerance(t, 2);
    const EpochSeconds right = std::max(r.horizon_time, s) + 3 * t;

    const auto around_start = candles->get_bars_range(r.key(), s - 3 * t, s + near + 1);
    const auto newest = candles->get_bars_before_page(r.key(), right, 1);
    if (!around_start || !newest || newest->bars.empty() || newest->bars.back().time < s - 3 * t)
        return {};
    const bool anchored = std::ranges::any_of(
        *around_start, [&](const CandlePayload& bar) { return bar.time > 0 && bar.time <= s + t; });
    const bool near_start = std::ranges::any_of(*around_start, [&](const CandlePayload& bar) {
        return bar.time >= s && bar.time <= s + near;
    });
    const bool reaches_horizon = newest->bars.back().time >= r.horizon_time - near;
    ReplayCoverage coverage;
    coverage.core = anchored && near_start && reaches_horizon;
    if (!coverage.core)
        return coverage;
    if (r.coverage_start >= s) {
        coverage.full = true;
        return coverage;
    }
    const auto context =
        candles->get_bars_range(r.key(), r.coverage_start, r.coverage_start + tolerance(t, 3) + 1);
    coverage.full = context && !context->empty() && !misses_bars(candles, r, offset, closed);
    return coverage;
}

// Copies the day files into the candle store, as the bar writer stores bars: sanitised at the
// moment given, whole bars only, one per time. Answers, by pair, one stored bar of each day of the
// week that has any: all that the record of weekend trading learns from them.
std::vector<std::pair<PairKey, Bars>> copy_day_files(HistoryFileStore& day_files,
                                                     CandleRepository& candles,
                                                     std::optional<BarGuardMoment> moment,
                                                     const std::vector<DayFileCopy>& copies) {
    std::map<PairKey, std::map<EpochSeconds, CandlePayload>> by_weekday;
    for (const DayFileCopy& copy : copies) {
        EpochSeconds cursor = copy.cursor;
        std::set<EpochSeconds> used;
        for (int page_number = 0; page_number < MAX_DAY_PAGES; ++page_number) {
            if (cursor <= 0 || !used.insert(cursor).second)
                break;
            Result<BarPage> page = day_files.get_bars_before_page(copy.pair, cursor, DAY_PAGE_BARS);
            if (!page || page->bars.empty())
                break;
            EpochSeconds oldest = 0;
            for (const CandlePayload& bar : page->bars)
                if (bar.identity() > 0 && (oldest == 0 || bar.identity() < oldest))
                    oldest = bar.identity();
            Bars bars = page->bars;
            if (moment)
                bars = sanitize_bar_series(copy.pair.timeframe, std::move(bars), *moment);
            bars = clean_replay_bars(std::move(bars));
            if (!bars.empty()) {
                succeeded_or_traced("store replay bars", candles.upsert_bars(copy.pair, bars));
                auto& days = by_weekday[copy.pair];
                for (const CandlePayload& bar : bars) {
                    const EpochSeconds week = 7 * SECONDS_PER_DAY;
                    days.try_emplace(((bar.identity() % week) + week) % week / SECONDS_PER_DAY,
                                     bar);
                }
            }
            if (oldest <= 0 || oldest <= copy.floor || !page->has_more)
                break;
            cursor = oldest;
        }
    }
    std::vector<std::pair<PairKey, Bars>> stored;
    for (auto& [pair, days] : by_weekday) {
        Bars bars;
        for (auto& [day, bar] : days)
            bars.push_back(std::move(bar));
        stored.emplace_back(pair, std::move(bars));
    }
    return stored;
}

} // namespace

PairKey ReplayHistoryRequirement::key() const {
    return {participant.symbol_key(), participant.timeframe};
}

std::vector<ReplayHistoryRequirement>
replay_history_requirements(const std::vector<ReplayParticipant>& participants, EpochSeconds start,
                            EpochSeconds horizon) {
    start = std::max<EpochSeconds>(0, start);
    horizon = std::max(start, horizon);
    std::map<PairKey, ReplayHistoryRequirement> by_key;
    for (const ReplayParticipant& p : participants) {
        if (p.symbol_key().isEmpty())
            continue;
        ReplayHistoryRequirement r;
        r.participant = p;
        r.start_time = start;
        r.horizon_time = horizon;
        r.context_bars = context_bars_of(p);
        r.coverage_start =
            std::max<EpochSeconds>(0, start - EpochSeconds{p.bar_seconds()} * r.context_bars);
        const auto [at, added] = by_key.try_emplace(r.key(), r);
        if (!added && r.coverage_start < at->second.coverage_start)
            at->second = r;
    }
    std::vector<ReplayHistoryRequirement> ordered;
    for (auto& [key, r] : by_key)
        ordered.push_back(std::move(r));
    return ordered;
}

ReplayHistoryMaterializer::ReplayHistoryMaterializer(ReplayStores stores, ChartFeed* feed,
                                                     Scheduler& scheduler, Workers& workers)
    : _writer(stores), _feed(feed), _workers(workers), _timeout(scheduler) {
    if (_feed)
        connect(_feed, &ChartFeed::history_before, this,
                &ReplayHistoryMaterializer::on_history_before);
}

void ReplayHistoryMaterializer::cancel() {
    _pending.clear();
    _requirements.clear();
    _failures.clear();
    _completed.clear();
    _hydrated.clear();
    _failures_without_edges.clear();
    _finishing = false;
    _token.clear();
    _timeout.stop();
}

QString ReplayHistoryMaterializer::materialize(const std::vector<ReplayParticipant>& participants,
                                               EpochSeconds start, EpochSeconds horizon,
                                               Millis timeout) {
    cancel();
    _token = fresh_token();
    _timeout_ms = timeout > 0ms ? timeout : DEFAULT_TIMEOUT;
    _requirements = replay_history_requirements(participants, start, horizon > 0 ? horizon : start);
    _global_offset.reset();

    const ReplayStores& stores = _writer.stores();
    if (_requirements.empty() || !stores.candles || !_feed || !stores.day_files) {
        _last_result = {};
        _last_result.horizon_time = std::max<EpochSeconds>(start, horizon);
        for (const ReplayHistoryRequirement& r : _requirements)
            _last_result.horizon_time = std::max(_last_result.horizon_time, r.horizon_time);
        _token.clear();
        return {};
    }

    // The offsets are read once the bars queued before are written, the day files copied and the
    // coverage read, all elsewhere; the window goes on meanwhile.
    _offsets_elsewhere();
    return _token;
}

// The offset of each requirement as stored, read on a worker: a write held by another connection
// would hold the window up at the click. The first found is the run's global offset, and opens
// the day files to every requirement without one of its own.
void ReplayHistoryMaterializer::_offsets_elsewhere() {
    std::vector<ReplayHistoryRequirement> requirements;
    for (const ReplayHistoryRequirement& r : _requirements)
        requirements.push_back(detached(r));
    _workers.run(
        this,
        [candles = _writer.stores().candles, wait_for_writes = _writer.stores().writes_waiter(),
         requirements =
             std::move(requirements)](std::stop_token) -> Result<std::vector<std::optional<int>>> {
            wait_for_writes();
            std::vector<std::optional<int>> offsets;
            for (const ReplayHistoryRequirement& r : requirements)
                offsets.push_back(stored_offset(*candles, r));
            return offsets;
        },
        [this, token = _token](Result<std::vector<std::optional<int>>> stored) {
            if (token != _token)
                return;
            std::vector<std::optional<int>> offsets =
                stored ? std::move(*stored) : std::vector<std::optional<int>>{};
            offsets.resize(_requirements.size());
            for (const std::optional<int>& offset : offsets)
                if ((_global_offset = offset))
                    break;
            std::vector<DayFileCopy> copies;
            for (std::size_t i = 0; i < _requirements.size(); ++i)
                if (std::optional<DayFileCopy> copy =
                        _day_file_copy(_requirements[i], offsets[i] ? offsets[i] : _global_offset))
                    copies.push_back(std::move(*copy));
            if (copies.empty()) {
                _cover_elsewhere();
                return;
            }
            Q_EMIT progress_changed(0, MATERIALIZING);
            _copy_elsewhere(std::move(copies), [this] { _cover_elsewhere(); });
        });
}

// The pass over the day files that a requirement needs now: none without a broker offset, nor
// when one was made with the same offset, which would add nothing.
std::optional<DayFileCopy>
ReplayHistoryMaterializer::_day_file_copy(const ReplayHistoryRequirement& r,
                                          std::optional<int> offset) {
    const ReplayStores& stores = _writer.stores();
    if (!stores.day_files || !stores.candles)
        return std::nullopt;
    if (!offset || !_hydrated.insert({r.key(), *offset}).second)
        return std::nullopt;
    return DayFileCopy{r.key(), r.horizon_time + *offset + r.participant.bar_seconds(),
                       r.coverage_start + *offset};
}

// The day files are read, sanitised and stored on a worker; `then` runs here after, in the same
// run only.
void ReplayHistoryMaterializer::_copy_elsewhere(std::vector<DayFileCopy> copies,
                                                std::function<void()> then) {
    const ReplayStores& stores = _writer.stores();
    std::optional<BarGuardMoment> moment;
    if (stores.guard)
        moment = stores.guard->moment();
    _workers.run(
        this,
        [day_files = stores.day_files, candles = stores.candles,
         wait_for_writes = stores.writes_waiter(), moment, copies = std::move(copies)](
            std::stop_token) -> Result<std::vector<std::pair<PairKey, Bars>>> {
            // Bars queued before the copy stay beneath it.
            wait_for_writes();
            return copy_day_files(*day_files, *candles, moment, copies);
        },
        [this, token = _token,
         then = std::move(then)](Result<std::vector<std::pair<PairKey, Bars>>> stored) {
            if (token != _token)
                return;
            if (stored && _writer.stores().weekends)
                for (const auto& [pair, bars] : *stored)
                    _writer.stores().weekends->note_bars(pair, bars);
            then();
        });
}

// The coverage of every requirement, read on a worker with what the weekend record says now.
void ReplayHistoryMaterializer::_cover_elsewhere() {
    struct Input {
        ReplayHistoryRequirement requirement;
        std::optional<ClosedWeekdays> closed;
    };
    std::vector<Input> inputs;
    for (const ReplayHistoryRequirement& r : _requirements)
        inputs.push_back({detached(r), _closed_weekdays(r)});
    _workers.run(
        this,
        [candles = _writer.stores().candles, wait_for_writes = _writer.stores().writes_waiter(),
         fallback = _global_offset,
         inputs = std::move(inputs)](std::stop_token) -> Result<std::vector<Covered>> {
            wait_for_writes();
            std::vector<Covered> covered;
            for (const Input& input : inputs) {
                Covered c{{}, offset_or(*candles, input.requirement, fallback)};
                c.coverage =
                    replay_coverage(candles.get(), input.requirement, c.offset, input.closed);
                covered.push_back(c);
            }
            return covered;
        },
        [this, token = _token](Result<std::vector<Covered>> covered) {
            if (token != _token)
                return;
            _after_hydrating(covered ? *covered : std::vector<Covered>{});
            _finish_if_done();
        });
}

// With the day files in the store: what is covered is done, the rest is asked of the server.
void ReplayHistoryMaterializer::_after_hydrating(const std::vector<Covered>& covered) {
    for (std::size_t i = 0; i < _requirements.size(); ++i) {
        const ReplayHistoryRequirement& r = _requirements[i];
        if (i < covered.size() && covered[i].coverage.full)
            _completed.insert(r.key());
        else if (!_request_initial_page(r, i < covered.size() ? covered[i].offset : _global_offset))
            _fail(r, MATERIALIZER_REQUEST_FAILED);
    }
    if (_pending.empty())
        return;
    Q_EMIT progress_changed(0, MATERIALIZING);
    _arm_timeout();
}

// Of each day of the week, counted from the epoch's, whether the symbol is shut then; none without
// a record of weekends.
std::optional<ClosedWeekdays>
ReplayHistoryMaterializer::_closed_weekdays(const ReplayHistoryRequirement& r) const {
    TradingWeekends* weekends = _writer.stores().weekends;
    if (!weekends)
        return std::nullopt;
    ClosedWeekdays closed{};
    for (int day = 0; day < 7; ++day)
        closed[static_cast<std::size_t>(day)] =
            weekends->is_closed(r.key().symbol, day * SECONDS_PER_DAY);
    return closed;
}

bool ReplayHistoryMaterializer::_request_initial_page(const ReplayHistoryRequirement& r,
                                                      std::optional<int> offset) {
    const QString id = QString("replay_materialize_%1_%2").arg(_token).arg(_pending.size());
    const EpochSeconds t = r.participant.bar_seconds();
    const EpochSeconds span = std::max<EpochSeconds>(0, r.horizon_time - r.coverage_start);
    const int count =
        static_cast<int>(std::max<EpochSeconds>(300, std::min<EpochSeconds>(5000, span / t + 100)));
    const EpochSeconds utc_cursor = r.horizon_time + t;
    QString sent = _feed->request_history_before_utc(r.key(), utc_cursor, {count, id});
    if (sent.isEmpty()) {
        const EpochSeconds broker_cursor = utc_cursor + offset.value_or(0);
        if (broker_cursor > 0)
            sent = _feed->request_history_before_broker(r.key(), broker_cursor, {count, id});
    }
    if (sent.isEmpty())
        return false;
    _pending.emplace_back(sent, Pending{r, count, {}});
    return true;
}

void ReplayHistoryMaterializer::on_history_before(const PairKey& pair,
                                                  const HistoryPageResponse& answer) {
    if (answer.request_id.isEmpty())
        return;
    const auto found =
        std::ranges::find(_pending, answer.request_id, &decltype(_pending)::value_type::first);
    if (found == _pending.end())
        return;
    const QString id = found->first;
    const PairKey target = pair.is_valid() ? pair : found->second.requirement.key();
    const Bars stored = _writer.store(target, answer.bars);
    _writer.keep_page_days(target, stored, answer, found->second.request_count);
    // An answer again before the last one was settled adds its bars, nothing more.
    if (found->second.settling)
        return;
    found->second.settling = true;
    _check_elsewhere(id, answer);
}

// The store is read on a worker once the bars queued before are written: a range of months of
// minutes, or a write held by another connection, would hold the window up. The first check that
// tells the broker's offset opens the day files to the requirement: they are copied elsewhere, and
// the answer is checked again once they are in the store.
void ReplayHistoryMaterializer::_check_elsewhere(const QString& id,
                                                 const HistoryPageResponse& answer) {
    const auto found = std::ranges::find(_pending, id, &decltype(_pending)::value_type::first);
    if (found == _pending.end())
        return;
    const ReplayHistoryRequirement r = detached(found->second.requirement);
    _workers.run(
        this,
        [candles = _writer.stores().candles, wait_for_writes = _writer.stores().writes_waiter(), r,
         fallback = _global_offset,
         closed = _closed_weekdays(r)](std::stop_token) -> Result<Check> {
            wait_for_writes();
            Check check;
            check.offset = fallback;
            if (!candles)
                return check;
            check.offset = offset_or(*candles, r, fallback);
            check.coverage = replay_coverage(candles.get(), r, check.offset, closed);
            std::tie(check.local_first_time, check.local_last_time) = stored_edges(*candles, r);
            return check;
        },
        [this, token = _token, id, answer](Result<Check> check) {
            if (token != _token)
                return;
            const auto entry =
                std::ranges::find(_pending, id, &decltype(_pending)::value_type::first);
            if (entry == _pending.end())
                return; // timed out meanwhile
            const Check checked = check ? *check : Check{_global_offset};
            if (std::optional<DayFileCopy> copy =
                    _day_file_copy(entry->second.requirement, checked.offset)) {
                _copy_elsewhere({std::move(*copy)},
                                [this, id, answer] { _check_elsewhere(id, answer); });
                return;
            }
            entry->second.settling = false;
            _settle(id, answer, checked);
        });
}

// With the answer's bars, and the day files they opened, in the store: done, a page more, or a
// failure.
void ReplayHistoryMaterializer::_settle(const QString& id, const HistoryPageResponse& answer,
                                        const Check& check) {
    const auto found = std::ranges::find(_pending, id, &decltype(_pending)::value_type::first);
    if (found == _pending.end())
        return;
    const ReplayHistoryRequirement r = found->second.requirement;
    const Coverage coverage = check.coverage;
    if (coverage.full) {
        _complete(id);
        return;
    }
    if (_request_more(found->second, id, answer, check.offset)) {
        _emit_progress("Fetching older replay history...");
        _arm_timeout();
        return;
    }
    if (coverage.core) {
        _complete(id);
        return;
    }
    std::erase_if(_pending, [&](const auto& entry) { return entry.first == id; });
    _fail(r, answer.reason.isEmpty() ? MATERIALIZER_NO_MORE : answer.reason, check);
    _emit_progress(MATERIALIZED);
    _finish_if_done();
}

// Pages back only while they can still bring the context: once a page reaches the coverage
// start, an older one cannot fill a hole nearer the start.
bool ReplayHistoryMaterializer::_request_more(Pending& entry, const QString& id,
                                              const HistoryPageResponse& answer,
                                              std::optional<int> offset) {
    if (!answer.has_more)
        return false;
    EpochSeconds cursor = answer.next_cursor > 0 ? answer.next_cursor : answer.target_day_start;
    if (cursor <= 0)
        for (const CandlePayload& bar : answer.bars)
            if (bar.identity() > 0 && (cursor <= 0 || bar.identity() < cursor))
                cursor = bar.identity();
    if (cursor <= 0 || entry.seen_cursors.contains(cursor))
        return false;
    const ReplayHistoryRequirement& r = entry.requirement;
    if (cursor <= r.coverage_start + offset.value_or(0))
        return false;
    const QString sent =
        _feed->request_history_before_broker(r.key(), cursor, {entry.request_count, id});
    if (sent.isEmpty())
        return false;
    entry.seen_cursors.insert(cursor);
    return true;
}

// What the store holds of the requirement is read when the run ends, elsewhere.
void ReplayHistoryMaterializer::_fail(const ReplayHistoryRequirement& r, const QString& reason) {
    _failures_without_edges.push_back(_failures.size());
    _failures.push_back({r.participant, reason, r.start_time, r.horizon_time, 0, 0});
}

void ReplayHistoryMaterializer::_fail(const ReplayHistoryRequirement& r, const QString& reason,
                                      const Check& check) {
    _failures.push_back({r.participant, reason, r.start_time, r.horizon_time,
                         check.local_first_time, check.local_last_time});
}

void ReplayHistoryMaterializer::_complete(const QString& id) {
    const auto found = std::ranges::find(_pending, id, &decltype(_pending)::value_type::first);
    if (found != _pending.end()) {
        _completed.insert(found->second.requirement.key());
        _pending.erase(found);
    }
    _emit_progress(MATERIALIZED);
    _finish_if_done();
}

ReplayHistoryMaterializationResult
ReplayHistoryMaterializer::_result(const std::vector<Stored>& stored) const {
    ReplayHistoryMaterializationResult result;
    result.failures = _failures;
    std::set<PairKey> failed;
    for (const ReplayFailure& f : _failures)
        failed.insert({f.participant.symbol_key(), f.participant.timeframe});
    for (std::size_t i = 0; i < _requirements.size(); ++i) {
        const ReplayHistoryRequirement& r = _requirements[i];
        const Stored held = i < stored.size() ? stored[i] : Stored{};
        result.horizon_time = std::max(result.horizon_time, r.horizon_time);
        if (held.first > 0)
            result.earliest_common_start = std::max(result.earliest_common_start, held.first);
        for (const std::size_t f : _failures_without_edges) {
            ReplayFailure& failure = result.failures[f];
            if (PairKey{failure.participant.symbol_key(), failure.participant.timeframe} == r.key())
                std::tie(failure.local_first_time, failure.local_last_time) =
                    std::pair(held.first, held.last);
        }
        if (!_completed.contains(r.key()) && !failed.contains(r.key()) && !held.full)
            result.failures.push_back({r.participant, MATERIALIZER_MISSING, r.start_time,
                                       r.horizon_time, held.first, held.last});
    }
    result.ready = result.failures.empty();
    return result;
}

void ReplayHistoryMaterializer::_emit_progress(const QString& message) {
    std::set<PairKey> failed;
    for (const ReplayFailure& f : _failures)
        failed.insert({f.participant.symbol_key(), f.participant.timeframe});
    const std::size_t done = _completed.size() + failed.size();
    const auto total = std::max<std::size_t>(1, _requirements.size());
    Q_EMIT progress_changed(static_cast<int>(std::min<std::size_t>(99, done * 100 / total)),
                            message.isEmpty() ? MATERIALIZING : message);
}

void ReplayHistoryMaterializer::_finish_if_done() {
    if (!_pending.empty() || _token.isEmpty() || _finishing)
        return;
    _timeout.stop();
    _finishing = true;
    _finish_elsewhere();
}

// The result needs the store's edges of every requirement, and the coverage of those that ended
// neither completed nor failed: read on a worker once the bars queued before are written, which
// may take a while when charts that load have queued theirs. The run ends here after, with
// progress 100 and then `materialization_finished`, unless it was cancelled meanwhile.
void ReplayHistoryMaterializer::_finish_elsewhere() {
    struct Input {
        ReplayHistoryRequirement requirement;
        bool needs_coverage = false;
        std::optional<ClosedWeekdays> closed;
    };
    std::set<PairKey> failed;
    for (const ReplayFailure& f : _failures)
        failed.insert({f.participant.symbol_key(), f.participant.timeframe});
    std::vector<Input> inputs;
    for (const ReplayHistoryRequirement& r : _requirements) {
        Input input{detached(r), !_completed.contains(r.key()) && !failed.contains(r.key()),
                    std::nullopt};
        if (input.needs_coverage)
            input.closed = _closed_weekdays(r);
        inputs.push_back(std::move(input));
    }
    _workers.run(
        this,
        [candles = _writer.stores().candles, wait_for_writes = _writer.stores().writes_waiter(),
         fallback = _global_offset,
         inputs = std::move(inputs)](std::stop_token) -> Result<std::vector<Stored>> {
            wait_for_writes();
            std::vector<Stored> stored;
            for (const Input& input : inputs) {
                Stored held;
                std::tie(held.first, held.last) = stored_edges(*candles, input.requirement);
                if (input.needs_coverage)
                    held.full = replay_coverage(candles.get(), input.requirement,
                                                offset_or(*candles, input.requirement, fallback),
                                                input.closed)
                                    .full;
                stored.push_back(held);
            }
            return stored;
        },
        [this, token = _token](Result<std::vector<Stored>> stored) {
            if (token != _token || !_finishing)
                return;
            _finishing = false;
            _last_result = _result(stored ? *stored : std::vector<Stored>{});
            _token.clear();
            Q_EMIT progress_changed(100, MATERIALIZED);
            Q_EMIT materialization_finished(token, _last_result);
        });
}

// Bounds the wait for each answer, not the whole run.
void ReplayHistoryMaterializer::_arm_timeout() {
    _timeout.start(std::max(Millis(1000), _timeout_ms), [this] {
        for (const auto& [id, entry] : _pending)
            _fail(entry.requirement, MATERIALIZER_TIMED_OUT);
        _pending.clear();
        _finish_if_done();
    });
}

} // namespace morvane
