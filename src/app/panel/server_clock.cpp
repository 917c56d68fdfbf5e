#include "app/panel/server_clock.h"

#include "base/core/numbers.h"
#include "data/market/bar_json.h"

#include <cstdlib>

namespace morvane {
namespace {

constexpr EpochMillis START_OF_2000 = 946'684'800'000;
constexpr std::int64_t MAX_BROKER_OFFSET_MINUTES = SECONDS_PER_WEEK / SECONDS_PER_MINUTE;

std::optional<int> broker_offset_of(const CandlePayload& bar) {
    if (bar.broker_offset_minutes || bar.broker_open_ts <= 0 || bar.time <= 0)
        return bar.broker_offset_minutes;
    const auto minutes =
        round_to_int(static_cast<double>(bar.broker_open_ts - bar.time) / SECONDS_PER_MINUTE);
    if (std::abs(minutes) > MAX_BROKER_OFFSET_MINUTES)
        return std::nullopt;
    return static_cast<int>(minutes);
}

// The record that opens a control session repeats the time of a tick of unknown age.
bool is_seeded_from_report(const StorageTime& record) {
    return !record.utc_time.isEmpty() && record.broker_time_msc <= 0 && record.utc_time_msc <= 0 &&
           record.updated_at.isEmpty();
}

} // namespace

void ServerClock::take_sample(const StorageTime& record) {
    if (is_seeded_from_report(record))
        return;
    const EpochMillis utc =
        record.utc_time_msc > 0 ? record.utc_time_msc : coerce_epoch_milliseconds(record.utc_time);
    if (utc > 0) {
        _remember(utc);
        return;
    }
    if (record.broker_time_msc <= 0)
        return;
    if (record.broker_offset_minutes)
        _broker_offset_minutes = record.broker_offset_minutes;
    if (const auto converted = _broker_time_in_utc(record.broker_time_msc))
        _remember(*converted);
}

void ServerClock::take_sample(const CandlePayload& bar) {
    if (bar.utc_time_msc > 0) {
        _remember(bar.utc_time_msc);
        return;
    }
    if (bar.broker_time_msc <= 0)
        return;
    if (const auto offset = broker_offset_of(bar))
        _broker_offset_minutes = offset;
    const auto converted = _broker_time_in_utc(bar.broker_time_msc);
    if (!converted)
        return;
    // Some senders stamp the bars themselves with the broker's clock.
    const EpochMillis open = bar.time * 1000;
    const bool on_broker_clock = std::abs(bar.broker_time_msc - open) < std::abs(*converted - open);
    _remember(on_broker_clock ? bar.broker_time_msc : *converted);
}

std::optional<EpochMillis> ServerClock::now_ms() const {
    if (!_origin)
        return std::nullopt;
    return *_origin + _clock.monotonic().count();
}

void ServerClock::_remember(EpochMillis time) {
    if (time > START_OF_2000)
        _origin = time - _clock.monotonic().count();
}

std::optional<EpochMillis> ServerClock::_broker_time_in_utc(EpochMillis broker_time) const {
    if (!_broker_offset_minutes)
        return std::nullopt;
    return broker_time - Millis(std::chrono::minutes(*_broker_offset_minutes)).count();
}

} // namespace morvane
