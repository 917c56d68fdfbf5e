#include "data/market/bar_json.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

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

EpochMillis first_stamp(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const EpochMillis stamp = coerce_epoch_milliseconds(field(record, key)); stamp > 0)
            return stamp;
    }
    return 0;
}

EpochMillis milliseconds_from_iso(const QString& text) {
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.isValid() ? std::max<EpochMillis>(0, time.toMSecsSinceEpoch()) : 0;
}

std::optional<bool> confirmed_from(const Json& record) {
    if (trimmed_lower(as_text(field(record, "status"))) == u"closed")
        return true;
    const Json& confirmed = field(record, "confirmed");
    return confirmed.is_null() ? std::nullopt : std::optional(is_truthy(confirmed));
}

std::optional<int> offset_minutes_from(const Json& record) {
    const auto minutes = as_integer(field(record, "broker_offset_minutes"));
    return minutes ? std::optional(saturate_to_int(*minutes)) : std::nullopt;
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

Json bar_to_json(const CandlePayload& bar) {
    Json record = {{"time", bar.time}, {"open", bar.open},   {"high", bar.high},
                   {"low", bar.low},   {"close", bar.close}, {"volume", bar.volume}};
    const auto put_if_known = [&](const char* key, auto value) {
        if (value != 0)
            record[key] = value;
    };
    put_if_known("broker_open_ts", bar.broker_open_ts);
    put_if_known("open_time_utc", bar.open_time_utc);
    put_if_known("close_time_utc", bar.close_time_utc);
    put_if_known("utc_time_msc", bar.utc_time_msc);
    put_if_known("broker_time_msc", bar.broker_time_msc);
    put_if_known("time_msc", bar.time_msc);
    put_if_known("bid", bar.bid);
    put_if_known("ask", bar.ask);
    put_if_known("last", bar.last);
    if (bar.broker_offset_minutes)
        record["broker_offset_minutes"] = *bar.broker_offset_minutes;
    if (bar.confirmed)
        record["confirmed"] = *bar.confirmed;
    if (!bar.source.isEmpty())
        record["source"] = bar.source;
    return record;
}

std::optional<CandlePayload> bar_from_json(const Json& record) {
    const EpochSeconds time = seconds_from(first_truthy(record, {"time", "t"}));
    const EpochSeconds open_time_utc = first_stamp(record, {"open_time_utc", "open_time"}) / 1000;
    const auto open = first_number(record, {"open", "o"});
    const auto high = first_number(record, {"high", "h"});
    const auto low = first_number(record, {"low", "l"});
    const auto close = first_number(record, {"close", "c"});
    if ((time == 0 && open_time_utc == 0) || !open || !high || !low || !close)
        return std::nullopt;
    return CandlePayload{
        .time = time > 0 ? time : open_time_utc,
        .broker_open_ts = seconds_from(field(record, "broker_open_ts")),
        .open = *open,
        .high = *high,
        .low = *low,
        .close = *close,
        .volume = first_number(record, {"volume", "v"}).value_or(0.0),
        .confirmed = confirmed_from(record),
        .source = first_text(record, {"source"}),
        .open_time_utc = open_time_utc,
        .close_time_utc = first_stamp(record, {"close_time_utc"}) / 1000,
        .broker_offset_minutes = offset_minutes_from(record),
        .utc_time_msc = utc_stamp_milliseconds(record),
        .broker_time_msc = broker_stamp_milliseconds(record),
        .time_msc = first_non_zero_integer(record, {"time_msc", "t_msc"}).value_or(0),
        .bid = first_number(record, {"bid"}).value_or(0.0),
        .ask = first_number(record, {"ask"}).value_or(0.0),
        .last = first_number(record, {"last"}).value_or(0.0),
    };
}

EpochMillis coerce_epoch_milliseconds(const Json& value) {
    const double number = value.is_boolean() ? 0.0 : as_number(value).value_or(0.0);
    if (number <= 0.0)
        return value.is_string() ? milliseconds_from_iso(as_text(value)) : 0;
    if (number > LARGEST_MILLISECONDS)
        return number / 1e6 > LATEST_TIME ? 0 : round_to_int(number / 1000.0);
    return round_to_int(number > LARGEST_SECONDS ? number : number * 1000.0);
}

EpochMillis utc_stamp_milliseconds(const Json& record) {
    return first_stamp(record, {"utc_time_msc", "utc_time_ms", "server_utc_time_ms",
                                "server_time_ms", "utc_time", "server_utc_time", "tick_time_us",
                                "tick_time_msc", "tick_time_ms"});
}

EpochMillis broker_stamp_milliseconds(const Json& record) {
    return first_stamp(record, {"broker_time_msc", "broker_time_ms", "broker_time"});
}

} // namespace morvane
