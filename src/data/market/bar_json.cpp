#include "data/market/bar_json.h"

#include "base/core/numbers.h"

#include <QDateTime>

#include <algorithm>

namespace morvane {
namespace {

enum RowColumn : std::size_t { TIME, BROKER_TIME, OPEN, HIGH, LOW, CLOSE, VOLUME, CONFIRMED };

// Times beyond the year 9999 are garbage, and arithmetic on them could overflow.
constexpr EpochSeconds LATEST_TIME = 253'402'300'799;

constexpr double LARGEST_SECONDS = 1e10;
constexpr double LARGEST_MILLISECONDS = 1e13;

// 0 for a value that is no usable time.
EpochSeconds seconds_from(const Json& value) {
    const EpochSeconds time = as_integer(value).value_or(0);
    return time > 0 && time <= LATEST_TIME ? time : 0;
}

std::optional<CandlePayload> bar_from_row(const Json& row) {
    if (!row.is_array() || row.size() <= VOLUME)
        return std::nullopt;
    const EpochSeconds time = seconds_from(row[TIME]);
    const auto open = as_number(row[OPEN]);
    const auto high = as_number(row[HIGH]);
    const auto low = as_number(row[LOW]);
    const auto close = as_number(row[CLOSE]);
    if (time == 0 || !open || !high || !low || !close)
        return std::nullopt;
    return CandlePayload{.time = time,
                         .broker_open_ts = seconds_from(row[BROKER_TIME]),
                         .open = *open,
                         .high = *high,
                         .low = *low,
                         .close = *close,
                         .volume = as_number(row[VOLUME]).value_or(0.0),
                         .confirmed = row.size() <= CONFIRMED || is_truthy(row[CONFIRMED]),
                         .open_time_utc = time};
}

EpochMillis milliseconds_from_iso(const QString& text) {
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.isValid() ? std::max<EpochMillis>(0, time.toMSecsSinceEpoch()) : 0;
}

} // namespace

Json bars_to_rows(const Bars& bars) {
    Json rows = Json::array();
    for (const CandlePayload& bar : bars) {
        Json row = Json::array(
            {bar.time, bar.broker_open_ts, bar.open, bar.high, bar.low, bar.close, bar.volume});
        if (!bar.is_confirmed())
            row.push_back(0);
        rows.push_back(std::move(row));
    }
    return rows;
}

Bars bars_from_rows(const Json& rows, const QString& source) {
    Bars bars;
    if (!rows.is_array())
        return bars;
    bars.reserve(rows.size());
    for (const Json& row : rows) {
        if (std::optional<CandlePayload> bar = bar_from_row(row)) {
            bar->source = source;
            bars.push_back(std::move(*bar));
        }
    }
    return bars;
}

EpochMillis coerce_epoch_milliseconds(const Json& value) {
    const double number = value.is_boolean() ? 0.0 : as_number(value).value_or(0.0);
    if (number <= 0.0)
        return value.is_string() ? milliseconds_from_iso(as_text(value)) : 0;
    if (number > LARGEST_MILLISECONDS)
        return number / 1e6 > LATEST_TIME ? 0 : round_to_int(number / 1000.0);
    return round_to_int(number > LARGEST_SECONDS ? number : number * 1000.0);
}

} // namespace morvane
