/*
 * Turns the times of broker accounts into UTC by taking off a per-account offset. Replies and
 * stream snapshots pass through `coerce_broker_time_context` and `remember` into a map of
 * contexts; `current_context` reads that map first and the stream second, and `ensure_required`
 * goes on to ask the broker when forced. `chart_offset` hands the offset to the placing methods,
 * which work on single values, rows or whole books. One mutex guards the scope, the map and both
 * callbacks; it is not recursive, so it is held just for a copy or a store and released before
 * another locking method or a callback runs.
 */
#include "trading/accounts/broker_time.h"

#include "base/core/clock.h"
#include "base/platform/time_zones.h"
#include "trading/accounts/trade_texts.h"

#include <cmath>

namespace morvane {
namespace {

// The type is tested before the conversion, so text such as "5" does not count, whatever
// `as_integer` makes of it.
bool is_positive_integer(const Json& value) {
    const auto number = value.is_number() ? as_integer(value) : std::nullopt;
    return number && *number > 0;
}

// A whole number of seconds; none for what is not one, or is beyond 64 bits.
std::optional<std::int64_t> whole_offset(const Json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // -2^63 fits in 64 bits and 2^63 is the first value that does not, hence one closed and
        // one open bound; casting a double outside them is undefined. 7200.0 gives 7200, 7200.5
        // gives none.
        if (std::isfinite(number) && number == std::floor(number) && number >= -0x1p63 &&
            number < 0x1p63)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// None when the milliseconds, with those of a second's part, are beyond 64 bits.
std::optional<std::int64_t> milliseconds_of(std::int64_t seconds, std::int64_t part = 0) {
    std::int64_t milliseconds = 0;
    // The builtins return true on overflow. 1700000000 seconds with a part of 250 give
    // 1700000000250.
    if (__builtin_mul_overflow(seconds, 1000, &milliseconds) ||
        __builtin_add_overflow(milliseconds, part, &milliseconds))
        return std::nullopt;
    return milliseconds;
}

} // namespace

Json coerce_broker_time_context(const Json& value, EpochMillis now_ms) {
    if (!value.is_object())
        return Json::object();
    Json context = value;
    // A wrapper is replaced by the object inside it, `broker_time_context` before `broker_time`;
    // the wrapper's other fields are dropped from here on.
    if (const Json& nested = field(value, "broker_time_context"); nested.is_object())
        context = nested;
    else if (const Json& broker_time = field(value, "broker_time"); broker_time.is_object())
        context = broker_time;

    // Both flags are taken before anything is filled in, so a derived value is not mistaken for a
    // given one. When both offsets are given, neither is changed, even if they disagree.
    const bool has_seconds = !field(context, "broker_utc_offset_sec").is_null();
    const bool has_minutes = !field(context, "broker_offset_minutes").is_null();
    if (!has_seconds && has_minutes) {
        std::int64_t seconds = 0;
        // 120 minutes become 7200 seconds. Minutes that are no integer, or overflow when
        // multiplied, leave the seconds unset, and the context is then refused below.
        if (const auto minutes = as_integer(field(context, "broker_offset_minutes"));
            minutes && !__builtin_mul_overflow(*minutes, 60, &seconds))
            context["broker_utc_offset_sec"] = seconds;
    }
    // Rounded to the nearest minute, halves away from zero: 19800 seconds give 330, 5430 give 91.
    // Placing times uses the seconds, so the rounding does not reach them.
    if (!has_minutes && has_seconds)
        if (const auto seconds = as_number(field(context, "broker_utc_offset_sec")))
            context["broker_offset_minutes"] =
                static_cast<std::int64_t>(std::lround(*seconds / 60));
    // Zero, a negative number or text counts as no stamp; a positive `utc_time_msc` is enough by
    // itself.
    if (!is_positive_integer(field(context, "generated_at_utc_msc")) &&
        !is_positive_integer(field(context, "utc_time_msc")))
        context["generated_at_utc_msc"] = now_ms;
    // Comes after the filling above, so a context that gave only minutes passes.
    if (field(context, "broker_utc_offset_sec").is_null())
        return Json::object();
    const Json& valid = field(context, "valid");
    // A missing flag means valid. Whatever form it came in, it is stored as a boolean, which the
    // `get<bool>` below relies on.
    context["valid"] = valid.is_null() ? true : is_truthy(valid);
    if (!context["valid"].get<bool>())
        return Json::object();
    return context;
}

// An empty object, which is how the other methods say that there is no context, fails here for
// want of the offset.
bool broker_time_context_has_offset(const Json& context) {
    if (!context.is_object())
        return false;
    const Json& valid = field(context, "valid");
    if (!valid.is_null() && !is_truthy(valid))
        return false;
    return !field(context, "broker_utc_offset_sec").is_null();
}

// Spaces around the key and its case do not matter. " Demo:Broker:17 " matches by its middle part,
// while "mybroker:1" matches none of the forms.
bool account_key_is_broker(const QString& account_key) {
    const QString lower = account_key.trimmed().toLower();
    return lower.contains(":broker:") || lower.startsWith("broker:") ||
           lower.startsWith("trade-account:broker");
}

void BrokerTime::set_scope(BrokerTimeScope scope) {
    std::lock_guard lock(_mutex);
    _scope = std::move(scope);
}

// Returns a copy, so a caller can work through several steps on one consistent scope while another
// thread sets a new one.
BrokerTimeScope BrokerTime::scope() const {
    std::lock_guard lock(_mutex);
    return _scope;
}

void BrokerTime::set_snapshot_source(SnapshotContext source) {
    std::lock_guard lock(_mutex);
    _snapshot_context = std::move(source);
}

void BrokerTime::set_broker_time_request(AskBrokerTime ask) {
    std::lock_guard lock(_mutex);
    _ask = std::move(ask);
}

// The given key wins, then the monitor key, then the selected account's key while a broker is
// selected; empty when none applies. It locks through `scope()`, so it must not be called with the
// mutex held.
QString BrokerTime::context_key(const QString& account_key) const {
    if (const QString key = account_key.trimmed(); !key.isEmpty())
        return key;
    const BrokerTimeScope now = scope();
    if (const QString key = now.monitor_key.trimmed(); !key.isEmpty())
        return key;
    return now.broker_selected ? now.selected_account_key.trimmed() : QString();
}

// A record without a usable offset returns an empty object and leaves an earlier kept context in
// place. The key is settled before the lock is taken, because `context_key` locks too. With no key
// at all the context is still returned, just not kept.
Json BrokerTime::remember(const Json& record, const QString& account_key) {
    Json context = coerce_broker_time_context(record, _clock.now_ms());
    if (context.empty())
        return context;
    QString key = context_key(account_key);
    // The last resort is the account named in the context itself.
    if (key.isEmpty())
        key = first_text(context, {"trading_account", "account"});
    if (key.isEmpty())
        return context;
    std::lock_guard lock(_mutex);
    _broker_time_contexts.insert(key, context);
    return context;
}

// Hands out a copy, since a later insert may move the map's entries once the lock is gone.
std::optional<Json> BrokerTime::_cached(const QString& key) const {
    std::lock_guard lock(_mutex);
    const auto found = _broker_time_contexts.constFind(key);
    if (found == _broker_time_contexts.constEnd())
        return std::nullopt;
    return *found;
}

Json BrokerTime::context_from_gateway_snapshot(const QString& account_key) {
    const BrokerTimeScope now = scope();
    SnapshotContext source;
    {
        // The callback is copied under the lock and called without it: one that came back into
        // this object would otherwise deadlock.
        std::lock_guard lock(_mutex);
        source = _snapshot_context;
    }
    if (!is_broker_gateway_session(now.connection.session) || !source)
        return Json::object();
    return remember(source(now.connection.session, now.chart_symbol), account_key);
}

Json BrokerTime::broker_gateway_cached_time_context(const QString& account_key) const {
    if (const auto cached = _cached(context_key(account_key));
        cached && broker_time_context_has_offset(*cached))
        return *cached;
    return Json::object();
}

// A kept context is preferred even when the stream holds another. On a miss the snapshot is
// remembered on the way, so the next call is answered from the map.
Json BrokerTime::current_context(const QString& account_key) {
    if (const auto cached = _cached(context_key(account_key));
        cached && broker_time_context_has_offset(*cached))
        return *cached;
    if (Json context = context_from_gateway_snapshot(account_key);
        broker_time_context_has_offset(context))
        return context;
    return Json::object();
}

// An empty object here is a success: no broker is selected and the session is not a gateway one,
// so no offset is needed. A known context returns before the connection is looked at, so a missing
// host or port matters only when the broker has to be asked.
Result<Json> BrokerTime::ensure_required(const QString& account_key, bool force) {
    const BrokerTimeScope now = scope();
    if (!now.broker_selected && !is_broker_gateway_session(now.connection.session))
        return Json::object();
    if (Json context = current_context(account_key); broker_time_context_has_offset(context))
        return context;
    if (!force)
        return fail(BROKER_TIME_REQUIRED_ERROR);
    if (now.connection.session.trimmed().isEmpty() || now.connection.host.trimmed().isEmpty() ||
        now.connection.port <= 0)
        return fail(BROKER_TIME_NOT_READY_ERROR);
    AskBrokerTime ask;
    {
        // The request blocks, so it runs on a copy with the mutex free; otherwise a GUI thread
        // calling `set_scope` would wait for the broker.
        std::lock_guard lock(_mutex);
        ask = _ask;
    }
    if (!ask)
        return fail(BROKER_TIME_REQUEST_FAILED_ERROR);
    const TradeEngineResult<Json> answer = ask(now.connection);
    if (!answer) {
        const QString error = answer.error().message.trimmed();
        return fail(error.isEmpty() ? BROKER_TIME_REQUEST_FAILED_ERROR : error);
    }
    // Kept before the check, so later calls for the same key find a usable answer without asking
    // again.
    Json context = remember(*answer, account_key);
    if (!broker_time_context_has_offset(context))
        return fail(BROKER_TIME_INVALID_ERROR);
    return context;
}

// Zero and none differ: zero means that times already fit the chart, none that they cannot be
// placed yet. An offset that is present but not a whole number also gives none.
std::optional<std::int64_t> BrokerTime::chart_offset(const QString& account_key) {
    if (!scope().broker_selected)
        return 0;
    const Json context = current_context(account_key);
    if (context.empty())
        return std::nullopt;
    return whole_offset(field(context, "broker_utc_offset_sec"));
}

EpochSeconds BrokerTime::position_time_for_chart(std::optional<double> value,
                                                 const QString& account_key) {
    const EpochSeconds seconds = coerce_trade_timestamp_seconds(value);
    if (seconds <= 0)
        return 0;
    const auto offset = chart_offset(account_key);
    return offset ? chart_time(seconds, *offset) : 0;
}

// The offset is how far the broker's clock is ahead of UTC, so it is subtracted: 1700007200 with
// 7200 gives 1700000000. Zero stands for "cannot be placed", and covers an overflow and results at
// or before the epoch, such as 3600 with 7200.
EpochSeconds BrokerTime::chart_time(EpochSeconds seconds, std::int64_t offset) {
    EpochSeconds utc = 0;
    if (seconds <= 0 || __builtin_sub_overflow(seconds, offset, &utc))
        return 0;
    return utc > 0 ? utc : 0;
}

std::optional<BrokerPlacedTime> BrokerTime::place_time_msc(std::int64_t time_msc,
                                                           std::int64_t offset) {
    if (time_msc <= 0)
        return std::nullopt;
    const EpochSeconds raw_seconds = coerce_trade_timestamp_seconds(double(time_msc));
    if (raw_seconds <= 0 || !milliseconds_of(raw_seconds))
        return std::nullopt;
    const EpochSeconds utc = chart_time(raw_seconds, offset);
    // The offset is in whole seconds, so the part below a second is carried over: 1700007200250
    // with 7200 gives 1700000000250. A `utc` of 0 is refused just below.
    const auto utc_msc = milliseconds_of(utc, time_msc % 1000);
    if (utc <= 0 || !utc_msc)
        return std::nullopt;
    return BrokerPlacedTime{.broker_raw = raw_seconds, .utc_msc = *utc_msc};
}

// Places the times of the rows of one pass. The account's offset and the display zone are read at
// the first row that needs them and kept for the others: a book of thousands read the selection,
// the kept context and the zone again for each of its times.
class BrokerTime::RowPlacing {
public:
    RowPlacing(BrokerTime& time, const QString& account_key)
        : _time(time), _account_key(account_key) {}

    // False where the row is left as it was.
    bool place(Json& row, const TimeFieldNames& names) {
        // Works out all values before the first write, which is what lets a false result leave the
        // row untouched. A row must be placed only once: its time fields then hold UTC, and a
        // second pass would take the offset off again.
        if (!row.is_object())
            return false;
        const Json& msc_value = field(row, names.msc);
        // The milliseconds field is preferred; when it is missing or zero, the seconds field is
        // read.
        const EpochSeconds raw_seconds = coerce_trade_timestamp_seconds(
            is_truthy(msc_value) ? as_number(msc_value) : as_number(field(row, names.time)));
        if (raw_seconds <= 0)
            return false;
        const auto raw_seconds_msc = milliseconds_of(raw_seconds);
        if (!raw_seconds_msc)
            return false;
        // A row with only seconds gets its milliseconds from them: 1700007200 becomes
        // 1700007200000.
        std::int64_t raw_msc = as_integer(msc_value).value_or(0);
        if (raw_msc <= 0)
            raw_msc = *raw_seconds_msc;
        const EpochSeconds utc = _chart_time(raw_seconds);
        const auto placed_msc = milliseconds_of(utc, raw_msc % 1000);
        if (utc <= 0 || !placed_msc)
            return false;
        const std::int64_t utc_msc = *placed_msc;

        row[names.broker_raw] = raw_seconds;
        row[names.msc_broker_raw] = raw_msc;
        row[names.utc] = utc;
        row[names.msc_utc] = utc_msc;
        row[names.user] = utc;
        // Without a readable text the row still counts as placed and only the text field is not
        // written.
        const QString text = format_trade_time_text(double(utc), _zone());
        if (!text.isEmpty() && text != "-")
            row[names.user_text] = text;
        row[names.time] = utc;
        row[names.msc] = utc_msc;
        return true;
    }

private:
    // As `position_time_for_chart` gives it.
    EpochSeconds _chart_time(EpochSeconds raw_seconds) {
        const EpochSeconds seconds = coerce_trade_timestamp_seconds(double(raw_seconds));
        if (seconds <= 0)
            return 0;
        // An unknown offset is kept as well, so one pass looks it up once and treats its rows
        // alike.
        if (!_offset)
            _offset = _time.chart_offset(_account_key);
        return *_offset ? chart_time(seconds, **_offset) : 0;
    }
    const QTimeZone& _zone() {
        if (!_display_zone)
            _display_zone = resolve_zone_id(_time.scope().display_zone).zone;
        return *_display_zone;
    }

    BrokerTime& _time;
    // Held by reference, so the key must outlive this object.
    const QString& _account_key;
    // The outer optional tells whether the offset has been read, the inner one whether it is
    // known.
    std::optional<std::optional<std::int64_t>> _offset;
    std::optional<QTimeZone> _display_zone;
};

// `time` is declared first in the struct and so is initialised first; the other names are built
// from it. "time_update" gives "time_update_msc" and so on.
BrokerTime::TimeFieldNames::TimeFieldNames(const QString& prefix)
    : time(prefix.toStdString()),
      msc(time + "_msc"),
      broker_raw(time + "_broker_raw"),
      msc_broker_raw(time + "_msc_broker_raw"),
      utc(time + "_utc"),
      msc_utc(time + "_msc_utc"),
      user(time + "_user"),
      user_text(time + "_user_text") {}

// Does not test for a broker account. With no broker selected the offset is 0, so the extra fields
// are added and the time stays the same.
Json BrokerTime::enrich_time_fields_for_row(const Json& row, const QString& account_key,
                                            const QString& prefix) {
    Json out = row;
    RowPlacing(*this, account_key).place(out, TimeFieldNames(prefix));
    return out;
}

PositionRow BrokerTime::enrich_position(PositionRow position, const QString& account_key) {
    std::vector<PositionRow> one;
    one.push_back(std::move(position));
    // `front()` is valid because a book comes back with as many rows as it had.
    return std::move(enrich_positions(std::move(one), account_key).front());
}

std::vector<PositionRow> BrokerTime::enrich_positions(std::vector<PositionRow> positions,
                                                      const QString& account_key) {
    if (positions.empty() || !context_is_broker(account_key))
        return positions;
    static const TimeFieldNames opened("time");
    static const TimeFieldNames updated("time_update");
    RowPlacing placing(*this, account_key);
    for (PositionRow& position : positions) {
        Json& row = position.fields;
        if (!row.is_object())
            row = Json::object();
        // The position's own milliseconds overwrite the field first, because `place` reads only
        // the row.
        if (position.time_msc > 0)
            row[opened.msc] = position.time_msc;
        if (position.time_update_msc > 0)
            row[updated.msc] = position.time_update_msc;
        placing.place(row, opened);
        placing.place(row, updated);
        // Copies the result back so that the position and its row agree. A time that could not be
        // placed returns with its old value.
        position.time_msc = as_integer(field(row, opened.msc)).value_or(position.time_msc);
        position.time_update_msc =
            as_integer(field(row, updated.msc)).value_or(position.time_update_msc);
    }
    return positions;
}

// Any one of the three is enough, so a broker key counts even while another account is selected.
bool BrokerTime::context_is_broker(const QString& account_key) const {
    const BrokerTimeScope now = scope();
    return now.broker_selected || is_broker_gateway_session(now.connection.session) ||
           account_key_is_broker(account_key);
}

} // namespace morvane
