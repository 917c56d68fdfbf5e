/*
 * Turns the price of a stop or target into the money it would win or lose, and formats that money.
 * A label request works out a signed price distance from the entry and takes the missing side and
 * volume from the entry line. It then passes both to a chain of money sources, from the line's own
 * figures down to a guess by currency pair. The functions keep no state between calls, and a
 * missing figure travels as an empty optional, so each step can fall through to the next.
 */
#include "chart/trade_marks/trade_amount_policy.h"

#include "base/core/numbers.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <QSet>
#include <cmath>

namespace morvane {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;
using drawings::ShapeStyle;

constexpr double NON_ZERO = 1e-12;
constexpr double SPOT_LOT = 100000.0;

// Matches the marker at the start of the key or after a prefix that ends in a colon, whatever the
// case or outer spaces.
bool is_broker_account_key(const QString& raw) {
    const QString key = raw.trimmed().toLower();
    return key.startsWith("broker:local:") || key.contains(":broker:local:");
}

// The line's own figure, else its entry's.
std::optional<double> figure(const ShapeStyle& line, const ShapeStyle* entry,
                             drawings::StyleKey<double> key) {
    // A finite zero on the line counts as its own figure and hides the entry's value. Only a
    // missing or non-finite number falls back to the entry.
    if (auto own = trade_style_number(line, key))
        return own;
    return entry ? trade_style_number(*entry, key) : std::nullopt;
}

// Guards the divisors in level_money: an absent or practically zero point or tick size skips that
// source instead of producing an infinite amount.
bool non_zero(std::optional<double> value) {
    return value && std::abs(*value) > NON_ZERO;
}

QString upper_symbol(const ShapeStyle& line, const ShapeStyle* entry) {
    QString symbol = line.get(keys::SYMBOL).trimmed();
    if (symbol.isEmpty() && entry)
        symbol = entry->get(keys::SYMBOL).trimmed();
    return symbol.toUpper();
}

// Money of a price distance `d` for `volume`, by the first figures that the line or the demo
// account has. Only pairs quoted against the dollar get the last guess: any other cross would
// come out in its quote currency.
std::optional<double> level_money(double d, double volume, const ShapeStyle& line,
                                  const ShapeStyle* entry, double price,
                                  const SymbolSpecLookup& specs) {
    // Each source needs its complete pair of figures. With d = -0.005, a point of 0.00001 worth 1
    // and a volume of 0.1, the result is -500 points * 1 * 0.1 = -50. The sign of d is carried
    // through every branch.
    const auto point = figure(line, entry, keys::POINT);
    const auto point_value = figure(line, entry, keys::POINT_VALUE_USD);
    if (non_zero(point) && non_zero(point_value))
        return d / *point * *point_value * volume;
    const auto tick_size = figure(line, entry, keys::TRADE_TICK_SIZE);
    const auto tick_value = figure(line, entry, keys::TRADE_TICK_VALUE);
    if (non_zero(tick_size) && non_zero(tick_value))
        return d / *tick_size * *tick_value * volume;
    if (const auto contract = figure(line, entry, keys::TRADE_CONTRACT_SIZE); contract > 0.0)
        return d * *contract * volume;

    const QString symbol = upper_symbol(line, entry);
    // The lookup may be an empty std::function, and calling one throws, so it is tested before the
    // symbol is passed to it.
    if (const auto spec = specs && !symbol.isEmpty() ? specs(symbol) : std::nullopt) {
        if (spec->pip_size > 0.0 && spec->pip_value > 0.0)
            return d / spec->pip_size * spec->pip_value * volume;
        if (spec->contract_size > 0.0)
            return d * spec->contract_size * volume;
    }
    if (is_probable_currency_pair(symbol)) {
        // With the dollar as base, the result comes out in the quote currency and is divided by
        // the price. For USDJPY at 150, a move of 0.5 on one lot is 50000 yen, about 333.33
        // dollars.
        if (symbol.startsWith("USD") && price > 0.0)
            return d * SPOT_LOT * volume / price;
        if (symbol.endsWith("USD"))
            return d * SPOT_LOT * volume;
    }
    // Nothing fits, as for EURGBP without figures, and the label then shows no amount at all.
    return std::nullopt;
}

} // namespace

std::optional<double> trade_style_number(const ShapeStyle& style, drawings::StyleKey<double> key) {
    const auto value = style.find(key);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

bool trade_level_is_broker_account(const ShapeStyle& style, const ShapeStyle* entry_style) {
    return is_broker_account_key(style.get(keys::ACCOUNT_KEY)) ||
           (entry_style && is_broker_account_key(entry_style->get(keys::ACCOUNT_KEY)));
}

QString trade_level_format_amount(double value, std::optional<int> decimals) {
    // NaN fails every comparison below and would reach the text helpers, so it gets a fixed text
    // first.
    if (std::isnan(value))
        return "0.00";
    const double amount = std::abs(value);
    if (decimals)
        return grouped_text(amount, std::max(0, *decimals));
    if (amount >= 1.0)
        return fixed_text(amount, 2);
    // 0.25 stays "0.25" and 0.00125 keeps its five decimals.
    return trimmed_text(amount, amount >= 0.01 ? 3 : 5);
}

QString trade_level_format_signed_amount(double value, std::optional<int> decimals) {
    // Values within 1e-9 of zero count as zero, so rounding noise gets no sign. NaN fails both
    // tests as well and reads as zero here.
    if (value > 1e-9)
        return "+" + trade_level_format_amount(value, decimals);
    if (value < -1e-9)
        return "-" + trade_level_format_amount(value, decimals);
    return trade_level_format_amount(0.0, decimals);
}

bool is_probable_currency_pair(const QString& raw) {
    static const QSet<QString> currencies = {"AUD", "CAD", "CHF", "CNH", "CNY", "EUR",
                                             "GBP", "HKD", "JPY", "MXN", "NOK", "NZD",
                                             "SEK", "SGD", "TRY", "USD", "ZAR"};
    const QString symbol = raw.trimmed().toUpper();
    if (symbol.size() != 6)
        return false;
    for (QChar c : symbol) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return currencies.contains(symbol.left(3)) && currencies.contains(symbol.right(3));
}

// Returns the first match in list order. The pointer refers to an element of the given list, so it
// must not outlive that element or a change that moves it.
const DrawingShape* trade_position_entry_shape(const drawings::ShapeList& shapes,
                                               const DrawingShape& line) {
    const QString uid = line.style.get(keys::UID).trimmed();
    const std::int64_t ticket = line.style.get(keys::TICKET);
    const QString account = line.style.get(keys::ACCOUNT_KEY).trimmed();
    for (const DrawingShape& shape : shapes) {
        if (drawings::shape_tag(shape) != drawings::ShapeTag::PositionLine ||
            shape.style.choice(keys::ROLE) != "entry")
            continue;
        const QString other_uid = shape.style.get(keys::UID).trimmed();
        // When both lines have a uid, it alone decides: a mismatch rules the shape out even if the
        // tickets agree. The ticket is compared only when at least one uid is missing.
        if (!uid.isEmpty() && !other_uid.isEmpty()) {
            if (uid == other_uid)
                return &shape;
            continue;
        }
        const QString other_account = shape.style.get(keys::ACCOUNT_KEY).trimmed();
        const bool same_account =
            account.isEmpty() || other_account.isEmpty() || account == other_account;
        // A ticket of zero or less identifies nothing; without this test, two lines with no ticket
        // would match each other. An account missing on either side does not prevent a match.
        if (ticket > 0 && shape.style.get(keys::TICKET) == ticket && same_account)
            return &shape;
    }
    return nullptr;
}

QString trade_position_live_level_label(const DrawingShape& line, const DrawingShape* entry,
                                        double price, const PriceFormat& format,
                                        const SymbolSpecLookup& specs) {
    const QString role = line.style.choice(keys::ROLE);
    if (role != "sl" && role != "tp")
        return line.style.get(keys::TEXT).trimmed();
    const QString name = role.toUpper();
    const ShapeStyle* entry_style = entry ? &entry->style : nullptr;

    const double entry_price = entry ? entry->price() : 0.0;
    QString side = line.style.choice(keys::SIDE);
    if (side.isEmpty() && entry)
        side = entry->style.choice(keys::SIDE);
    // Without a valid entry price and side there is no distance to value, so the label shows the
    // level itself, such as "SL" and the formatted price. The negated comparison also catches a
    // NaN entry.
    if (!(entry_price > 0.0) || (side != "buy" && side != "sell"))
        return name + " " + format.text(price);

    // Positive means profit for either side. A buy from 1.1000 with its stop at 1.0950 gives
    // -0.0050; at 0.1 lots of EURUSD, valued by the pair rule, that is -50 and reads "sl-50.00".
    const double d = side == "buy" ? price - entry_price : entry_price - price;
    std::optional<double> volume = trade_style_number(line.style, keys::VOLUME);
    if (!(volume > 0.0) && entry_style)
        volume = trade_style_number(*entry_style, keys::VOLUME);
    // A volume that is missing or not positive on both lines is taken as one lot.
    const auto money =
        level_money(d, volume > 0.0 ? *volume : 1.0, line.style, entry_style, price, specs);
    if (!money)
        return name;
    const bool broker = trade_level_is_broker_account(line.style, entry_style);
    return role +
           trade_level_format_signed_amount(*money, broker ? std::optional(2) : std::nullopt);
}

} // namespace morvane
