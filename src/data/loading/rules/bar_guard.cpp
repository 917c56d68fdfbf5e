/*
 * Cleans a bar series in one pass: each bar has its time repaired, is tested against the present,
 * and then has its wicks cut by the median range of the bars accepted before it. The order
 * matters, since the future test needs the repaired time and the median must not contain spikes
 * that were dropped or cut. BarGuard reads offset and clock from the control reports, and the free
 * function works only on the moment it is given.
 */
#include "data/loading/rules/bar_guard.h"

#include "base/core/clock.h"
#include "base/core/numbers.h"
#include "base/core/sorted_window.h"
#include "data/feeds/control_reports.h"
#include "data/market/bar_json.h"
#include "data/market/timeframe.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <span>

namespace morvane {
namespace {

constexpr std::size_t REFERENCE_BARS = 256;
// Differences between broker time and UTC beyond a week, either way, are not taken for an offset.
constexpr EpochSeconds MAX_BROKER_OFFSET = SECONDS_PER_WEEK;
constexpr EpochSeconds MIN_FUTURE_GRACE = 10;
constexpr EpochMillis MILLIS_PER_MINUTE = 60'000;

constexpr double WICK_CAP_MEDIANS = 6.0;
constexpr double WICK_CAP_BODIES = 4.0;
constexpr double MIN_WICK_CAP = 0.00000001;
constexpr double ABSURD_SPAN_MEDIANS = 35.0;
constexpr double ABSURD_SPAN_CAPS = 3.0;

// The median range of the last REFERENCE_BARS bars. Flat bars take a place but do not count.
class SlidingMedianSpan {
public:
    // The 257th bar pushes out the first. The range includes open and close, so a high below the
    // body cannot make it negative.
    void add(const CandlePayload& bar) {
        const double span =
            std::max({bar.high, bar.open, bar.close}) - std::min({bar.low, bar.open, bar.close});
        _in_order.push_back(span);
        const bool is_full = _in_order.size() > REFERENCE_BARS;
        const double oldest = is_full ? _in_order.front() : 0.0;
        if (is_full)
            _in_order.pop_front();
        // One replace does the work of an insert and an erase when both the new and the oldest
        // range count.
        if (span > 0.0 && oldest > 0.0) {
            _sorted.replace(oldest, span);
            return;
        }
        if (span > 0.0)
            _sorted.insert(span);
        if (oldest > 0.0)
            _sorted.erase(oldest);
    }

    double median() const { return _sorted.empty() ? 0.0 : _sorted.median(); }

private:
    std::deque<double> _in_order;
    SortedWindow _sorted;
};

// Stands in for the history that the first accepted bar does not have, and is taken from the
// ranges before repair.
double opening_median_span(std::span<const CandlePayload> bars) {
    SlidingMedianSpan spans;
    for (const CandlePayload& bar : bars.first(std::min(bars.size(), REFERENCE_BARS)))
        spans.add(bar);
    return spans.median();
}

// A broker_open_ts 7200 seconds ahead of the time gives 120 minutes. More than 10080 minutes
// either way gives nothing.
std::optional<int> inferred_offset_minutes(const CandlePayload& bar) {
    if (bar.broker_open_ts <= 0 || bar.time <= 0)
        return std::nullopt;
    const auto minutes = round_to_int(static_cast<double>(bar.broker_open_ts - bar.time) / 60.0);
    if (std::abs(minutes) > MAX_BROKER_OFFSET / SECONDS_PER_MINUTE)
        return std::nullopt;
    return static_cast<int>(minutes);
}

// 0 when the bar carries no usable stamp.
EpochMillis clock_stamp_of(const CandlePayload& bar, std::optional<int> storage_offset) {
    if (bar.utc_time_msc > 0)
        return bar.utc_time_msc;
    if (bar.broker_time_msc <= 0)
        return 0;
    // The bar's own offset comes first, then the one its two open times imply, and the storage
    // offset last.
    std::optional<int> offset = bar.broker_offset_minutes;
    if (!offset)
        offset = inferred_offset_minutes(bar);
    if (!offset)
        offset = storage_offset;
    if (!offset)
        return 0;

    // Some senders put UTC in the broker's field, which shows by how near it is to the open time.
    const EpochMillis converted = bar.broker_time_msc - *offset * MILLIS_PER_MINUTE;
    const auto distance = [&](EpochMillis stamp) {
        return std::abs(static_cast<double>(stamp) / 1000.0 - static_cast<double>(bar.time));
    };
    // With an open time of 36000, an offset of 120 and a stamp of 36005000, the stamp lies 5
    // seconds away and the converted 28805000 lies 7195 away, so the stamp is kept as UTC.
    const bool is_utc_already = bar.time > 0 && distance(bar.broker_time_msc) < distance(converted);
    return is_utc_already ? bar.broker_time_msc : converted;
}

EpochMillis clock_stamp_of(const StorageTime& report) {
    // The record that is seeded from the proxy's report names an old tick, not the present.
    if (report.broker_time_msc <= 0 && report.utc_time_msc <= 0 && report.updated_at.isEmpty())
        return 0;
    if (report.utc_time_msc > 0)
        return report.utc_time_msc;
    if (const EpochMillis tick = coerce_epoch_milliseconds(report.utc_time); tick > 0)
        return tick;
    // A broker time without an offset cannot be converted, so it counts as no stamp.
    if (report.broker_time_msc > 0 && report.broker_offset_minutes)
        return report.broker_time_msc - *report.broker_offset_minutes * MILLIS_PER_MINUTE;
    return 0;
}

bool is_broker_stamped(const CandlePayload& bar, int timeframe_seconds) {
    // A whole bar as tolerance would also catch correct long bars of the other daylight-saving
    // season.
    const EpochSeconds tolerance = std::min<EpochSeconds>(timeframe_seconds, SECONDS_PER_MINUTE);
    const auto is_near_broker = [&](EpochSeconds time) {
        return std::abs(time - bar.broker_open_ts) <= tolerance;
    };
    // A missing open_time_utc does not speak against a broker stamp, but one that lies away from
    // the broker's time does.
    return bar.broker_open_ts > 0 && is_near_broker(bar.time) &&
           (bar.open_time_utc <= 0 || is_near_broker(bar.open_time_utc)) &&
           bar.source != VISIBLE_RELOAD_SOURCE;
}

void repair_time(CandlePayload& bar, int timeframe_seconds, int storage_offset) {
    const EpochSeconds utc = bar.open_time_utc;
    if (bar.time <= 0)
        bar.time = utc;
    if (bar.time <= 0)
        return;
    // On H1, a time and broker_open_ts of 43200 with a UTC open of 36000 differ by more than a
    // bar, so the time becomes 36000. It is then no longer near the broker's time, and the next
    // step does not shift it again.
    if (bar.broker_open_ts > 0 && utc > 0 &&
        std::abs(bar.broker_open_ts - utc) <= MAX_BROKER_OFFSET &&
        std::abs(bar.time - utc) > timeframe_seconds)
        bar.time = utc;

    // With an offset of 120, a bar stamped 43200 in both fields moves to 36000.
    if (storage_offset != 0 && is_broker_stamped(bar, timeframe_seconds)) {
        bar.time = bar.broker_open_ts - storage_offset * SECONDS_PER_MINUTE;
        bar.open_time_utc = bar.time;
        bar.broker_offset_minutes = storage_offset;
    }
    // Comes last, because before the shift a broker-stamped bar would yield an offset of about 0.
    if (!bar.broker_offset_minutes)
        bar.broker_offset_minutes = inferred_offset_minutes(bar);
}

void repair_prices(CandlePayload& bar, double median_span) {
    const double body_top = std::max(bar.open, bar.close);
    const double body_bottom = std::min(bar.open, bar.close);
    bar.high = std::max(bar.high, body_top);
    bar.low = std::min(bar.low, body_bottom);
    // Without a median there is no measure for a wick, so only high and low are widened to hold
    // the body.
    if (median_span <= 0.0)
        return;

    const double cap = std::max(
        {WICK_CAP_MEDIANS * median_span, WICK_CAP_BODIES * (body_top - body_bottom), MIN_WICK_CAP});
    // With a median of 1, open 100, close 100.5, high 150 and low 99, the cap is 6 and the limit
    // 35. The range of 51 exceeds it, so the high drops to 106.5 and the low stays at 99. Large
    // bodies raise both cap and limit, so a long real move is not cut.
    if (bar.high - bar.low > std::max(ABSURD_SPAN_MEDIANS * median_span, ABSURD_SPAN_CAPS * cap)) {
        bar.high = std::min(bar.high, body_top + cap);
        bar.low = std::max(bar.low, body_bottom - cap);
    }
}

} // namespace

BarGuard::BarGuard(const ControlReports& control, const Clock& clock)
    : _control(control), _clock(clock) {}

Bars BarGuard::sanitize_bar_series_for_chart(const QString& timeframe, Bars bars) const {
    return sanitize_bar_series(timeframe, std::move(bars), moment());
}

BarGuardMoment BarGuard::moment() const {
    return {storage_broker_offset_minutes(), trusted_now_seconds()};
}

Bars sanitize_bar_series(const QString& timeframe, Bars bars, const BarGuardMoment& moment) {
    const int length = timeframe_seconds(timeframe);
    const std::optional<int> storage_offset = moment.storage_offset_minutes;
    const EpochSeconds shared_now = moment.now;

    // Comes first, because a NaN would upset the order within the median window.
    std::erase_if(bars, [](const CandlePayload& bar) { return !bar.has_finite_prices(); });
    if (!std::ranges::is_sorted(bars, {}, &CandlePayload::identity))
        std::ranges::stable_sort(bars, {}, &CandlePayload::identity);
    const double opening_median = opening_median_span(bars);

    Bars accepted;
    accepted.reserve(bars.size());
    SlidingMedianSpan recent;
    for (CandlePayload& bar : bars) {
        repair_time(bar, length, storage_offset.value_or(0));
        const EpochMillis stamp = clock_stamp_of(bar, storage_offset);
        // A bar's own stamp outranks the shared clock. If both are 0, the future test is left out.
        const EpochSeconds now = stamp > 0 ? stamp / 1000 : shared_now;
        if (bar.time <= 0 || (now > 0 && bar.time > now + future_grace_seconds(length)))
            continue;
        // The median excludes the bar under test, and the bar joins the window only after its
        // repair, so a cut spike hardly widens the limit for the next ones.
        repair_prices(bar, accepted.empty() ? opening_median : recent.median());
        recent.add(bar);
        accepted.push_back(std::move(bar));
    }
    // Repaired times can change the order or make two bars coincide, so the sort before the loop
    // is not enough.
    return sorted_unique_bars(std::move(accepted));
}

EpochSeconds BarGuard::trusted_now_seconds() const {
    const std::optional<StorageTime>& report = _control.snapshot().storage_time;
    const EpochMillis stamp = report ? clock_stamp_of(*report) : 0;
    // The storage age is in milliseconds: a stamp of 1000000 that is 5000 old gives 1005 seconds.
    if (stamp <= 0)
        return _clock.now();
    // Time goes on while the control channel is silent, or new bars would lie in its future.
    return (stamp + _control.storage_time_age().count()) / 1000;
}

// The bar's stamp is used as it stands, without adding the time since it arrived.
EpochSeconds BarGuard::trusted_now_seconds(const CandlePayload& bar) const {
    const EpochMillis stamp = clock_stamp_of(bar, storage_broker_offset_minutes());
    return stamp > 0 ? stamp / 1000 : trusted_now_seconds();
}

// A negative report counts as 0, and no age is added here.
EpochSeconds BarGuard::broker_time_seconds() const {
    return std::max<EpochMillis>(_control.latest_broker_time_msc(), 0) / 1000;
}

// No value differs from an offset of 0: neither shifts a bar's open time, but a known 0 lets
// clock_stamp_of convert a broker stamp.
std::optional<int> BarGuard::storage_broker_offset_minutes() const {
    const std::optional<StorageTime>& report = _control.snapshot().storage_time;
    return report ? report->broker_offset_minutes : std::nullopt;
}

// Two bars ahead, and never under 10 seconds: 120 seconds for M1, 600 for M5.
EpochSeconds future_grace_seconds(int timeframe_seconds) {
    return std::max<EpochSeconds>(MIN_FUTURE_GRACE, 2 * EpochSeconds{timeframe_seconds});
}

} // namespace morvane
