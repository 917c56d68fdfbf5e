/*
 * Turns bars into compact JSON rows and back, and brings times of several units to milliseconds.
 * Rows are read in two ways: from a parsed document, or straight from the text, which saves
 * building the document. Both must give the same bars for the same rows, so a change to
 * `bar_from_row` needs its match in `bar_from_numbers`. The text reader gives up on anything
 * unusual, and its caller can then parse the same text as a document.
 */
#include "data/market/bar_json.h"

#include "base/core/numbers.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace morvane {
namespace {

// The order is that of the elements in a row. `VOLUME` is the last one required, and `CONFIRMED`
// may be absent.
enum RowColumn : std::size_t { TIME, BROKER_TIME, OPEN, HIGH, LOW, CLOSE, VOLUME, CONFIRMED };

// Times beyond the year 9999 are garbage, and arithmetic on them could overflow.
constexpr EpochSeconds LATEST_TIME = 253'402'300'799;

// Upper bounds for reading a bare number: up to the first it is seconds, up to the second
// milliseconds, beyond that microseconds.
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
    // Without a usable time or one of the prices the row is dropped. A bad broker time or volume
    // only becomes 0.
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

// A number of a row's text, held as the document would hold it: whole or not.
struct Number {
    bool whole = false;
    std::int64_t integer = 0;
    double real = 0.0; // also that of a whole number
};

// What `as_integer` reads of the number.
std::optional<std::int64_t> integer_of(const Number& number) {
    if (number.whole)
        return number.integer;
    // The largest 64-bit integer rounds up to 2^63 as a double, so `>=` is needed to keep out 2^63
    // itself, which would not fit.
    if (std::abs(number.real) >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    // A time written as 1700000000.9 becomes 1700000000.
    return truncate_to_int(number.real);
}

EpochSeconds seconds_of(const Number& number) {
    const EpochSeconds time = integer_of(number).value_or(0);
    return time > 0 && time <= LATEST_TIME ? time : 0;
}

// As `bar_from_row` reads a row of `size` numbers, of which the first are given.
std::optional<CandlePayload> bar_from_numbers(const std::array<Number, CONFIRMED + 1>& row,
                                              std::size_t size) {
    // Prices need no check as in `bar_from_row`, because the text reader lets only numbers
    // through.
    if (size <= VOLUME)
        return std::nullopt;
    const EpochSeconds time = seconds_of(row[TIME]);
    if (time == 0)
        return std::nullopt;
    return CandlePayload{.time = time,
                         .broker_open_ts = seconds_of(row[BROKER_TIME]),
                         .open = row[OPEN].real,
                         .high = row[HIGH].real,
                         .low = row[LOW].real,
                         .close = row[CLOSE].real,
                         .volume = row[VOLUME].real,
                         .confirmed = size <= CONFIRMED || row[CONFIRMED].real != 0.0,
                         .open_time_utc = time};
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the rows of a list straight from its text. Only what JSON allows is read, and only what
// reads to the same values as the document's: a whole number beyond 64 bits, a real one beyond a
// double, and any value but a number in a row give up.
class RowsText {
public:
    RowsText(std::string_view text, std::size_t at) : _text(text), _at(at) {}

    std::optional<BarRows> read(const QString& source) {
        BarRows read{.listed = true};
        // Only a guess at the row count: 6400 characters left give room for 100 bars, and more
        // still fit. The start must not lie past the end of the text, as the subtraction is
        // unsigned.
        read.bars.reserve((_text.size() - _at) / 64);
        if (!_take('['))
            return std::nullopt;
        if (_take(']'))
            return read;
        // A comma has to be followed by another row, so a trailing comma makes the read give up.
        do {
            std::array<Number, CONFIRMED + 1> row;
            std::size_t size = 0;
            if (!_take('['))
                return std::nullopt;
            if (!_take(']')) {
                do {
                    Number number;
                    if (!_number(number))
                        return std::nullopt;
                    // Numbers past the eighth are checked and counted but not kept.
                    if (size < row.size())
                        row[size] = number;
                    ++size;
                } while (_take(','));
                if (!_take(']'))
                    return std::nullopt;
            }
            // Counted before the row is judged, so a malformed or empty row shows as a difference
            // between `rows` and the number of bars.
            ++read.rows;
            if (std::optional<CandlePayload> bar = bar_from_numbers(row, size)) {
                bar->source = source;
                read.bars.push_back(std::move(*bar));
            }
        } while (_take(','));
        if (!_take(']'))
            return std::nullopt;
        return read;
    }

    std::size_t at() const { return _at; }

private:
    void _skip_blanks() {
        while (_at < _text.size() && is_blank(_text[_at]))
            ++_at;
    }

    // Moves on only when the character is there, apart from blanks, so callers can try one
    // character and then another.
    bool _take(char c) {
        _skip_blanks();
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }

    bool _digits() {
        const std::size_t start = _at;
        while (_at < _text.size() && is_digit(_text[_at]))
            ++_at;
        return _at > start;
    }

    bool _number(Number& number) {
        _skip_blanks();
        const std::size_t start = _at;
        if (_at < _text.size() && _text[_at] == '-')
            ++_at;
        // A leading zero stands alone: in 01 the 1 is left over, and the caller, expecting a comma
        // or bracket, gives up.
        if (_at < _text.size() && _text[_at] == '0')
            ++_at;
        else if (_at >= _text.size() || !is_digit(_text[_at]) || !_digits())
            return false;
        number.whole = true;
        if (_at < _text.size() && _text[_at] == '.') {
            ++_at;
            if (!_digits())
                return false;
            number.whole = false;
        }
        if (_at < _text.size() && (_text[_at] == 'e' || _text[_at] == 'E')) {
            ++_at;
            if (_at < _text.size() && (_text[_at] == '+' || _text[_at] == '-'))
                ++_at;
            if (!_digits())
                return false;
            // An exponent makes the number real even without a fraction, so 1e3 is read as a
            // double and truncated to 1000 if used as a time.
            number.whole = false;
        }
        const char* first = _text.data() + start;
        const char* last = _text.data() + _at;
        // Whole numbers are read as integers to stay exact, and copied to `real` because prices
        // and volume are taken from there. One of 20 digits is out of range and ends the read.
        if (number.whole) {
            const auto [end, error] = std::from_chars(first, last, number.integer);
            number.real = static_cast<double>(number.integer);
            return error == std::errc() && end == last;
        }
        const auto [end, error] = std::from_chars(first, last, number.real);
        return error == std::errc() && end == last;
    }

    std::string_view _text;
    std::size_t _at;
};

EpochMillis milliseconds_from_iso(const QString& text) {
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // Qt takes a text without a zone as local time. Changing the spec keeps the clock reading, so
    // 2024-01-02T03:04:05 means 03:04:05 UTC on any machine.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    // Times before 1970 become 0, the same as an unreadable text.
    return time.isValid() ? std::max<EpochMillis>(0, time.toMSecsSinceEpoch()) : 0;
}

} // namespace

Json bars_to_rows(const Bars& bars) {
    Json rows = Json::array();
    for (const CandlePayload& bar : bars) {
        Json row = Json::array(
            {bar.time, bar.broker_open_ts, bar.open, bar.high, bar.low, bar.close, bar.volume});
        // Confirmed bars leave the mark out, and the readers take a row of seven as confirmed.
        if (!bar.is_confirmed())
            row.push_back(0);
        rows.push_back(std::move(row));
    }
    return rows;
}

BarRows read_bar_rows(const Json& rows, const QString& source) {
    BarRows read;
    if (!rows.is_array())
        return read;
    read.listed = true;
    read.rows = rows.size();
    read.bars.reserve(rows.size());
    for (const Json& row : rows) {
        if (std::optional<CandlePayload> bar = bar_from_row(row)) {
            bar->source = source;
            read.bars.push_back(std::move(*bar));
        }
    }
    return read;
}

std::optional<BarRows> read_bar_rows_text(std::string_view text, std::size_t& at,
                                          const QString& source) {
    RowsText rows(text, at);
    std::optional<BarRows> read = rows.read(source);
    // The position moves only on success, so after a failure the caller can start again from the
    // same place.
    if (read)
        at = rows.at();
    return read;
}

EpochMillis coerce_epoch_milliseconds(const Json& value) {
    // A boolean counts as no time rather than as 0 or 1.
    const double number = value.is_boolean() ? 0.0 : as_number(value).value_or(0.0);
    if (number <= 0.0)
        return value.is_string() ? milliseconds_from_iso(as_text(value)) : 0;
    // 1700000000, 1700000000000 and 1700000000000000 all give 1700000000000. The year limit is
    // tested before rounding, to keep huge values away from the integer conversion.
    if (number > LARGEST_MILLISECONDS)
        return number / 1e6 > LATEST_TIME ? 0 : round_to_int(number / 1000.0);
    return round_to_int(number > LARGEST_SECONDS ? number : number * 1000.0);
}

} // namespace morvane
