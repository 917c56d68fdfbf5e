/*
 * Turns loosely typed account rows into the strings, colours and risk figures of the trade tables.
 * Times in seconds or milliseconds are first brought to whole seconds, and 0 there means no time.
 * Price decimals come from the row, then a symbol lookup, then the symbol's name. Risk texts
 * follow one path: a snapshot is taken from the row, the components are worked out from it with
 * the row as fallback, and these are shown one by one or joined in a tooltip. Nothing is
 * remembered between calls, so they can be made in any order.
 */
#include "trading/accounts/trade_texts.h"

#include "base/core/date_text.h"
#include "base/core/numbers.h"
#include "base/platform/time_zones.h"
#include "trading/model/trade_rows.h"

#include <QDateTime>
#include <cmath>

namespace morvane {
namespace {

// Money closer to zero than this prints as a plain zero, and it absorbs rounding noise when
// decimals are counted by logarithm.
constexpr double TINY = 1e-12;

// NaN and the infinities count as missing here, and after a true result the caller may dereference
// the value.
bool usable(std::optional<double> value) {
    return value && std::isfinite(*value);
}

// A value that is present and not an empty text.
bool is_set(const Json& value) {
    // A stored 0 or false still counts as set, so it is not replaced by a fallback.
    return !value.is_null() && !(value.is_string() && as_text(value).trimmed().isEmpty());
}

// Truncates and caps a count of decimals: 5.9 gives 5 and 12 gives 8, while -1 gives none.
// Booleans are turned away first, so that true is not read as one decimal.
std::optional<int> whole_digits(const Json& value) {
    if (value.is_boolean() || !is_set(value))
        return std::nullopt;
    const auto number = as_number(value);
    if (!number)
        return std::nullopt;
    // The fraction goes before the sign is tested, so -0.4 becomes 0 and is accepted as no
    // decimals.
    const auto whole = static_cast<std::int64_t>(std::trunc(*number));
    if (whole < 0)
        return std::nullopt;
    return static_cast<int>(std::min<std::int64_t>(whole, 8));
}

// The last resort when neither the row nor the lookup knows the decimals. "EURUSD" gives 5,
// "USDJPY" 3, and a name that fits no rule gives 2.
int symbol_rule_digits(const QString& symbol) {
    QString name = symbol;
    // Only the text up to the first colon is dropped, so "FX:EURUSD" is judged as "EURUSD".
    if (const int colon = name.indexOf(':'); colon >= 0)
        name = name.mid(colon + 1);
    name = name.trimmed().toUpper();
    // Metals and coins must be tested before the six-letter rule: XAUUSD and BTCUSD also have six
    // letters and would get 5 decimals there.
    if (name.startsWith("XAU") || name.startsWith("XAG") || name.contains("GOLD") ||
        name.contains("SILVER"))
        return 2;
    if (name.startsWith("BTC") || name.startsWith("ETH") || name.startsWith("LTC") ||
        name.startsWith("XRP") || name.contains("CRYPTO"))
        return 2;
    const bool six_letters =
        name.size() == 6 && std::ranges::all_of(name, [](QChar c) { return c.isLetter(); });
    if (six_letters)
        return name.endsWith("JPY") ? 3 : 5;
    return 2;
}

// Common path of the zoned texts; the callers differ only in the pattern and in how they come by
// the zone.
QString zone_time_text(std::optional<double> value, const QTimeZone& zone, const QString& pattern) {
    const EpochSeconds seconds = coerce_trade_timestamp_seconds(value);
    if (seconds == 0)
        return "-";
    // When the zone yields no valid time, the moment is shown in the system's local time instead.
    std::optional<QDateTime> time = datetime_in_zone(seconds, zone);
    if (!time || !time->isValid())
        time = QDateTime::fromSecsSinceEpoch(seconds);
    // Should the pattern give no text, the bare count of seconds is shown, so a known time does
    // not look like a missing one.
    const QString text = date_time_text(*time, pattern);
    return text.isEmpty() ? QString::number(seconds) : text;
}

// The first usable value of the keys: the snapshot's, else the row's own when the snapshot has
// none under that key.
double snapshot_float(const Json& snapshot, const Json& row,
                      std::initializer_list<const char*> keys) {
    // The order of the keys is the order of preference, and each key is tried in both places
    // before the next. A snapshot value that is set but is no usable number does not fall back to
    // the row under that key; the search goes on with the next key.
    for (const char* key : keys) {
        const Json* value = &field(snapshot, key);
        if (!is_set(*value))
            value = &field(row, key);
        if (!is_set(*value))
            continue;
        const auto number = as_number(*value);
        if (usable(number))
            return *number;
    }
    // Zero stands for "not found" as well as for a stored 0, which is why callers test for values
    // above 0.
    return 0.0;
}

} // namespace

QString format_trade_price_text(std::optional<double> value) {
    // Only zero and unusable values are blanked here; a negative number is still printed, unlike
    // in the live price text.
    if (!usable(value) || *value == 0)
        return "-";
    return trimmed_text(*value, 10);
}

// Counts the decimals in the written form of the point: 0.00001 gives 5 and 0.25 gives 2, where a
// logarithm alone would give 1 for the latter. The result stays within 0 to 8.
std::optional<int> price_digits_from_point_value(std::optional<double> point) {
    if (!usable(point) || *point <= 0)
        return std::nullopt;
    // Whole steps such as 1 or 10 need no decimals; a point of 1 or more ends here even if it has
    // a fraction.
    if (*point >= 1)
        return 0;
    const QString text = trimmed_text(*point, 12);
    if (const int dot = text.indexOf('.'); dot >= 0)
        return std::clamp(static_cast<int>(text.size() - dot - 1), 0, 8);
    // Reached when the text has no decimal point, as for a step too small to be written in 12
    // decimals: 1e-13 gives 13, cut to 8. Taking off TINY keeps noise in the logarithm from
    // lifting an exact power of ten to the next digit.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(*point) - TINY)), 0, 8);
}

// The first source with an answer wins: digits in the row, a step size in the row, digits and then
// step sizes from the lookup, and at last the name. The lookup is called at most once, and only
// when the row has no answer.
int live_trade_price_digits(const Json& row, const QString& symbol,
                            const SymbolTradeMathLookup& trade_math) {
    // A stated digit count beats a step size, which only implies one.
    for (const char* key : {"digits", "Digits", "price_digits", "priceDigits"}) {
        if (const auto digits = whole_digits(field(row, key)))
            return *digits;
    }
    for (const char* key :
         {"point", "Point", "tick_size", "trade_tick_size", "price_step", "min_tick"}) {
        if (const auto digits = price_digits_from_point_value(as_number(field(row, key))))
            return *digits;
    }
    // The symbol passed in wins over the row's own; either way the lookup is asked with an
    // upper-case name.
    QString name = symbol.trimmed().toUpper();
    if (name.isEmpty())
        name = first_text(row, {"symbol"}).toUpper();
    // The lookup is empty by default, and calling an empty std::function would throw.
    if (trade_math && !name.isEmpty()) {
        const Json math = trade_math(name);
        if (const auto digits = whole_digits(field(math, "digits")))
            return *digits;
        for (const char* key : {"point", "trade_tick_size", "tick_size"}) {
            if (const auto digits = price_digits_from_point_value(as_number(field(math, key))))
                return *digits;
        }
    }
    // An empty name is allowed too and ends at 2 decimals.
    return symbol_rule_digits(name);
}

QString format_live_trade_price_text(std::optional<double> value, const Json& row,
                                     const QString& symbol,
                                     const SymbolTradeMathLookup& trade_math) {
    if (!usable(value) || *value <= 0)
        return "-";
    const int digits = live_trade_price_digits(row, symbol, trade_math);
    // Rounded first, then written with at most that many decimals: with 5 digits, 1.234567 becomes
    // 1.23457.
    return trimmed_text(round_to(*value, digits), digits);
}

EpochSeconds coerce_trade_timestamp_seconds(std::optional<double> value) {
    if (!usable(value) || *value <= 0)
        return 0;
    // Seconds of present-day dates have ten digits, so anything longer is taken as milliseconds:
    // 1700000000000 becomes 1700000000, while 1700000000 stays as it is.
    const double seconds = *value > 9999999999.0 ? *value / 1000.0 : *value;
    return round_to_int(seconds);
}

QString format_trade_time_text(std::optional<double> value, const QString& zone_id) {
    return format_trade_time_text(value, resolve_zone_id(zone_id).zone);
}

QString format_trade_time_text(std::optional<double> value, const QTimeZone& zone) {
    return zone_time_text(value, zone, "yyyy-MM-dd HH:mm:ss");
}

QString format_trade_clock_text(std::optional<double> value, const QString& zone_id) {
    return zone_time_text(value, resolve_zone_id(zone_id).zone, "HH:mm:ss");
}

QString format_broker_raw_time_text(std::optional<double> value) {
    const EpochSeconds seconds = coerce_trade_timestamp_seconds(value);
    if (seconds == 0)
        return "-";
    // No display zone is applied, so the clock reads the same whatever zone the user picked.
    const QString text = utc_text(seconds);
    return text.isEmpty() ? QString::number(seconds) : text;
}

QString format_trade_account_money_text(std::optional<double> value, bool is_signed) {
    if (!usable(value))
        return "—";
    // Catches tiny leftovers of sums and negative zero, which would otherwise reach the formatter
    // with a sign.
    if (std::abs(*value) < TINY)
        return "0.00";
    return is_signed ? signed_text(*value, 2) : fixed_text(*value, 2);
}

QString format_trade_percent_text(std::optional<double> value) {
    if (!value)
        return "—";
    // Tested apart from the missing value above: a value that is present but not finite gets the
    // infinity sign, not the dash.
    if (!std::isfinite(*value))
        return "∞";
    return fixed_text(*value, 2) + "%";
}

QString format_trade_table_money_text(std::optional<double> value) {
    if (!usable(value))
        return "-";
    // Returning before the signed text keeps zero free of a plus or minus.
    if (std::abs(*value) < TINY)
        return "0.00";
    return signed_text(*value, 2);
}

// A nested record is taken whole and the flat fields are then not looked at. Only without one is a
// snapshot gathered from the flat fields, under one common name for each figure.
Json trade_row_mm_risk_snapshot(const Json& row) {
    for (const char* key : {"money_management", "moneyManagement", "risk_sizing", "riskSizing"}) {
        const Json& record = field(row, key);
        // An empty record is passed over, so a later key or the flat fields can still supply the
        // figures.
        if (record.is_object() && !record.empty())
            return record;
    }
    // Several spellings lead to one name, and the last one set wins: with risk_actual 10 and
    // actual_risk 12 the snapshot holds 12.
    static const std::pair<const char*, const char*> aliases[] = {
        {"risk_actual", "actual_risk"},
        {"riskActual", "actual_risk"},
        {"actual_risk", "actual_risk"},
        {"risk_target", "target_risk"},
        {"riskTarget", "target_risk"},
        {"target_risk", "target_risk"},
        {"risk_calculation_ms", "calculation_ms"},
        {"riskCalculationMs", "calculation_ms"},
        {"calculation_ms", "calculation_ms"},
        {"risk_volume_rule", "volume_rule"},
        {"riskVolumeRule", "volume_rule"},
        {"volume_rule", "volume_rule"},
    };
    Json snapshot = Json::object();
    for (const auto& [alias, name] : aliases) {
        const Json& value = field(row, alias);
        // Skipping unset values keeps a null under a later spelling from wiping out a figure
        // already found.
        if (is_set(value))
            snapshot[name] = value;
    }
    return snapshot;
}

double trade_row_mm_float(const Json& row, std::initializer_list<const char*> keys) {
    // The snapshot is built anew on each call, so code that reads many figures should build it
    // once, as the components do.
    return snapshot_float(trade_row_mm_risk_snapshot(row), row, keys);
}

// Works out the parts of a trade's risk, or none when the row has no snapshot. The volume has to
// come first, because costs per lot are multiplied by it.
std::optional<TradeRiskComponents> trade_mm_risk_components(const Json& row) {
    const Json snapshot = trade_row_mm_risk_snapshot(row);
    if (snapshot.empty())
        return std::nullopt;
    const auto read = [&](std::initializer_list<const char*> keys) {
        return snapshot_float(snapshot, row, keys);
    };
    TradeRiskComponents parts;
    parts.volume = read({"volume"});
    // The read above already tries the row's volume when the snapshot has none. This also covers a
    // snapshot volume of 0 or less, and lets qty stand in when the row's volume is no usable
    // number.
    if (parts.volume <= 0) {
        const auto volume = as_number(field(row, "volume"));
        const auto qty = as_number(field(row, "qty"));
        parts.volume = usable(volume) ? *volume : usable(qty) ? *qty : 0.0;
    }
    parts.price = read({"price_risk", "priceRisk"});
    parts.spread = read({"spread_risk", "spreadRisk"});
    parts.commission = read({"commission_risk", "commissionRisk"});
    // Amounts that are missing or not positive are rebuilt from their cost per lot: 50 per lot at
    // volume 0.2 gives 10.
    if (parts.volume > 0) {
        if (parts.price <= 0)
            parts.price = read({"price_risk_per_lot"}) * parts.volume;
        if (parts.spread <= 0)
            parts.spread = read({"spread_cost_per_lot"}) * parts.volume;
        if (parts.commission <= 0)
            parts.commission = read({"commission_per_lot"}) * parts.volume;
    }
    // Must be kept before the branch below, which may replace the spread with a remainder.
    parts.raw_spread = parts.spread;
    QString formula = first_text(snapshot, {"risk_formula"});
    if (formula.isEmpty())
        formula = first_text(snapshot, {"riskFormula"});
    const Json& included = first_present(snapshot, {"spread_included_in_total"});
    const Json& included_alias = field(snapshot, "spreadIncludedInTotal");
    // Any one of these signs marks the spread as a part of the total in its own right; a flag
    // counts only if it is a real boolean, not a text or a number.
    const bool dynamic = (included.is_boolean() && included.get<bool>()) ||
                         (included_alias.is_boolean() && included_alias.get<bool>()) ||
                         formula.toLower().startsWith("dynamic_risk_components") ||
                         is_set(field(snapshot, "price_risk_entry"));
    if (dynamic) {
        // Here the total is the sum of the parts, and a stored actual risk is not consulted.
        parts.total = parts.price + parts.spread + parts.commission;
    } else {
        // Here the actual risk leads and the spread is what remains: 100 with price 80 and
        // commission 5 leaves 15, whatever the estimate said. Without an actual risk the total is
        // price plus commission, so the spread is 0. The floor at 0 covers parts that exceed the
        // total.
        parts.total = read({"actual_risk", "risk_actual", "riskActual"});
        if (parts.total <= 0)
            parts.total = parts.price + parts.commission;
        parts.spread = std::max(0.0, parts.total - parts.price - parts.commission);
    }
    parts.target = read({"target_risk", "risk_target", "riskTarget"});
    return parts;
}

QString format_trade_mm_risk_component_text(const Json& row, const QString& key) {
    return format_trade_mm_risk_component_text(trade_mm_risk_components(row), key);
}

QString format_trade_mm_risk_component_text(const std::optional<TradeRiskComponents>& parts,
                                            const QString& key) {
    const QString name = key.trimmed().toLower();
    // Stays 0 for an unknown key or missing components, which then shows as "-".
    double value = 0;
    if (parts) {
        if (name == "price")
            value = parts->price;
        else if (name == "spread")
            value = parts->spread;
        else if (name == "total")
            value = parts->total;
        else if (name == "commission")
            value = parts->commission;
        else if (name == "target")
            value = parts->target;
        else if (name == "raw_spread")
            value = parts->raw_spread;
        else if (name == "volume")
            value = parts->volume;
    }
    // A spread of 0 is a result once there are components, so it shows as "0.00"; the other
    // figures show "-" at 0.
    if (name == "spread" && parts)
        return fixed_text(std::max(0.0, value), 2);
    return value <= 0 ? QString("-") : fixed_text(value, 2);
}

QString format_trade_mm_calc_time_text(const Json& row) {
    const double ms =
        trade_row_mm_float(row, {"calculation_ms", "risk_calculation_ms", "riskCalculationMs"});
    if (ms <= 0)
        return "-";
    // Short times get more decimals so they do not shrink to zero: 0.0042 shows as "0.0042 ms",
    // 0.25 as "0.250 ms" and 12.3 as "12.30 ms".
    if (ms < 0.01)
        return fixed_text(ms, 4) + " ms";
    if (ms < 1)
        return fixed_text(ms, 3) + " ms";
    return fixed_text(ms, 2) + " ms";
}

// Puts the worked-out components first and then the figures as recorded, leaving out lines without
// a value. An empty text means that the row has no risk record.
QString trade_mm_risk_tooltip(const Json& row) {
    const auto parts = trade_mm_risk_components(row);
    if (!parts)
        return {};
    const Json snapshot = trade_row_mm_risk_snapshot(row);
    QStringList lines;
    QString symbol = first_text(row, {"symbol"});
    if (symbol.isEmpty())
        symbol = first_text(snapshot, {"symbol"});
    lines << "Symbol: " + (symbol.isEmpty() ? QString("-") : symbol.toUpper());
    lines << "Price Risk: " + fixed_text(parts->price, 2);
    lines << "Spread Risk: " + fixed_text(parts->spread, 2);
    lines << "Total: " + fixed_text(parts->total, 2);
    // Each list of keys lives only as long as its own call.
    const std::pair<const char*, std::optional<double>> figures[] = {
        {"Target risk", first_number(snapshot, {"target_risk", "risk_target"})},
        {"Volume", first_number(snapshot, {"volume"})},
        {"Entry", first_number(snapshot, {"entry_price"})},
        {"Stop", first_number(snapshot, {"stop_loss"})},
    };
    for (const auto& [label, value] : figures) {
        // These come from the snapshot alone, so a volume found only in the row is not listed. Six
        // significant digits are shown: 1.234567 becomes 1.23457.
        if (usable(value) && *value != 0)
            lines << QString(label) + ": " + QString::asprintf("%.6g", *value);
    }
    if (parts->commission > 0)
        lines << "Commission Risk: " + fixed_text(parts->commission, 2);
    if (parts->raw_spread > 0)
        lines << "Raw tick spread estimate: " + fixed_text(parts->raw_spread, 2);
    QString rule = first_text(snapshot, {"volume_rule"});
    if (rule.isEmpty())
        rule = first_text(snapshot, {"risk_volume_rule"});
    if (!rule.isEmpty())
        lines << "Rule: " + rule;
    // The "-" is the formatter's sign for no time, so a changed placeholder there must be changed
    // here as well.
    if (const QString calc = format_trade_mm_calc_time_text(row); calc != "-")
        lines << "Calculation: " + calc;
    if (const double total_ms = trade_row_mm_float(row, {"total_ms"}); total_ms > 0)
        lines << "Total command: " + fixed_text(total_ms, 3) + " ms";
    return lines.join('\n');
}

std::optional<QString> trade_pl_cell_color(std::optional<bool> positive, bool light) {
    if (!positive)
        return std::nullopt;
    if (*positive)
        return light ? QStringLiteral("#15803D") : QStringLiteral("#4ADE80");
    return light ? QStringLiteral("#B91C1C") : QStringLiteral("#FB7185");
}

std::optional<QString> trade_hit_row_color(const QString& hit_kind, bool light) {
    // Case and outer spaces do not matter, so " TP " counts as "tp".
    const QString kind = hit_kind.trimmed().toLower();
    if (kind == "tp")
        return light ? QStringLiteral("#16A34A") : QStringLiteral("#4ADE80");
    if (kind == "sl")
        return light ? QStringLiteral("#DC2626") : QStringLiteral("#FB7185");
    return std::nullopt;
}

Json trade_row_fields(const PositionRow& row) {
    // Works on a copy. Fields that are no object are replaced by an empty one, so that the writes
    // by name below are possible, and the typed symbol and volume win over stored ones.
    Json fields = row.fields.is_object() ? row.fields : Json::object();
    fields["symbol"] = row.symbol.toStdString();
    fields["volume"] = row.volume;
    return fields;
}

} // namespace morvane
