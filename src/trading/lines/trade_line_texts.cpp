/*
 * Prices a level and words the result. amount_at_price tries the symbol's own figures, then the
 * demo specifications, then a plain currency-pair rule, and gives nothing when none applies. The
 * label and badge functions take that optional amount and fall back to a bare name or no badge.
 * All of them work on their arguments alone, so the same input reads the same on every line,
 * provided the lookup passed in answers the same.
 */
#include "trading/lines/trade_line_texts.h"

#include <cmath>

namespace morvane {

namespace {

constexpr double TINY = 1e-12;

// A figure of zero counts as unset, which also keeps the divisors in amount_at_price away from
// zero.
bool both_set(const std::optional<double>& a, const std::optional<double>& b) {
    return a && b && std::abs(*a) > TINY && std::abs(*b) > TINY;
}

template <class T>
void take(std::optional<T>& mine, const std::optional<T>& theirs) {
    if (theirs)
        mine = theirs;
}

} // namespace

// Holds when at least one of the three pairs or sizes that amount_at_price reads from the math is
// there. The demo specifications and the currency-pair rule do not count.
bool LineSymbolMath::is_usable() const {
    return both_set(trade_tick_size, trade_tick_value) ||
           (trade_contract_size && *trade_contract_size > 0) || both_set(point, point_value_usd);
}

// A value missing in the other leaves ours in place, so an overlay can replace figures but never
// clear them. When several sources are laid over each other, the last one that knows a figure
// wins.
void LineSymbolMath::overlay(const LineSymbolMath& other) {
    take(point, other.point);
    take(digits, other.digits);
    take(point_value_usd, other.point_value_usd);
    take(trade_tick_size, other.trade_tick_size);
    take(trade_tick_value, other.trade_tick_value);
    take(trade_contract_size, other.trade_contract_size);
    if (!other.currency_profit.isEmpty())
        currency_profit = other.currency_profit;
}

std::optional<double> amount_at_price(const MoneyBasis& basis, double price,
                                      const SymbolSpecLookup& demo_specs) {
    // Without a side there is no telling gain from loss, so no amount is given, while an unknown
    // volume is merely taken as one lot.
    if (!(basis.entry > 0) || !std::isfinite(basis.entry) || !std::isfinite(price) || !basis.side)
        return std::nullopt;
    // Positive means gain for either side: a sell from 2000 gains 10 at 1990.
    const double difference = *basis.side == Side::Buy ? price - basis.entry : basis.entry - price;
    const double volume = basis.volume && *basis.volume > 0 ? *basis.volume : 1.0;
    const LineSymbolMath& m = basis.math;
    // The order of these cases decides which figures win when several are present: point value,
    // then tick value, then contract size. With point 0.01 worth 1 and volume 0.5, a move of 3
    // gives 3 / 0.01 * 1 * 0.5 = 150.
    if (both_set(m.point, m.point_value_usd))
        return difference / *m.point * *m.point_value_usd * volume;
    if (both_set(m.trade_tick_size, m.trade_tick_value))
        return difference / *m.trade_tick_size * *m.trade_tick_value * volume;
    if (m.trade_contract_size && *m.trade_contract_size > 0)
        return difference * *m.trade_contract_size * volume;
    const QString symbol = basis.symbol.trimmed().toUpper();
    // An empty function tests false, so a caller without demo specifications goes straight on to
    // the pair rule.
    if (demo_specs) {
        if (const std::optional<TradeSymbolSpec> spec = demo_specs(symbol)) {
            if (spec->pip_size > 0 && spec->pip_value > 0)
                return difference / spec->pip_size * spec->pip_value * volume;
            if (spec->contract_size > 0)
                return difference * spec->contract_size * volume;
        }
    }
    // A lot of a pair is 100,000 of its first currency, so the amount is in the second: only a
    // pair quoted in USD gives dollars as it stands, and one of USD gives them through the price.
    // Any other cross would show a figure in a currency that the account does not keep.
    if (is_probable_currency_pair(symbol)) {
        // A buy of 0.1 EURUSD from 1.1000 to 1.1050 gives 0.0050 * 100000 * 0.1 = 50.
        if (symbol.endsWith("USD"))
            return difference * 100000.0 * volume;
        // The yen or other second currency is turned into dollars at the level's own price: one
        // lot of USDJPY from 150 to 151 gives 100000 / 151, about 662.25.
        if (symbol.startsWith("USD") && price > 0)
            return difference * 100000.0 * volume / price;
    }
    return std::nullopt;
}

QString format_amount(double value, std::optional<int> decimals) {
    // Beyond the chart's own free form, a thousand or more is grouped as a broker amount is.
    if (!decimals && std::isfinite(value) && std::abs(value) >= 1000)
        decimals = 2;
    return trade_level_format_amount(value, decimals);
}

// The sign is put on here, while format_amount supplies the magnitude. Values within 1e-9 of zero
// get no sign, and one that is not a number fails both comparisons and ends as zero.
QString format_signed_amount(double value, std::optional<int> decimals) {
    if (value > 1e-9)
        return "+" + format_amount(value, decimals);
    if (value < -1e-9)
        return "-" + format_amount(value, decimals);
    return format_amount(0.0, decimals);
}

bool is_broker_account_key(const QString& account_key) {
    const QString key = account_key.trimmed().toLower();
    // The marker must open the key or follow a colon, so "x:broker:local:7" matches and
    // "xbroker:local:7" does not.
    return key.startsWith("broker:local:") || key.contains(":broker:local:");
}

QString position_entry_label(std::optional<Side> side, std::optional<double> volume) {
    if (!side)
        return "BUY";
    const QString word = *side == Side::Buy ? "BUY" : "SELL";
    // Six significant digits without trailing zeros: 0.10 reads "0.1" and 2.0 reads "2".
    if (volume && std::isfinite(*volume) && *volume > 0)
        return word + " " + QString::number(*volume, 'g', 6);
    return word;
}

// The role is in lower case before an amount and in upper case alone. Broker accounts get two
// fixed decimals; others take the free form of format_amount.
QString position_level_label(const QString& role, std::optional<double> amount,
                             const QString& account_key) {
    const QString name = role.trimmed().toLower();
    if (!amount || !std::isfinite(*amount))
        return name.toUpper();
    const std::optional<int> decimals =
        is_broker_account_key(account_key) ? std::optional<int>(2) : std::nullopt;
    return name + format_signed_amount(*amount, decimals);
}

QString human_order_kind(const QString& kind) {
    const QString words = kind.trimmed().replace('_', ' ').toUpper();
    return words.isEmpty() ? "ORDER" : words;
}

QString pending_order_label(const QString& kind) {
    return "ORDER: " + human_order_kind(kind);
}

QString pending_draft_label(const QString& kind) {
    return "SET: " + human_order_kind(kind);
}

// The same 1e-9 band as in format_signed_amount decides what counts as zero, so the sign and the
// colour are chosen together.
std::optional<AmountBadge> amount_badge(double amount, int decimals) {
    if (!std::isfinite(amount))
        return std::nullopt;
    const QString magnitude = format_amount(amount, decimals);
    if (amount > 1e-9)
        return AmountBadge{"P/L +" + magnitude, "rgba(52,199,89,0.14)", "#34C759", "#6DFF98"};
    if (amount < -1e-9)
        return AmountBadge{"P/L -" + magnitude, "rgba(255,69,58,0.14)", "#FF453A", "#FF6A62"};
    return AmountBadge{"P/L " + format_amount(0.0, decimals), "rgba(154,164,178,0.14)", "#9AA4B2",
                       "#D0D7E2"};
}

std::optional<AmountBadge> pending_level_badge(const QString& role, std::optional<double> amount) {
    if (!amount)
        return std::nullopt;
    const double magnitude = std::abs(*amount);
    // Only "tp" counts as a gain; every other role is shown as a loss. A stop worth +30 therefore
    // still reads as -30.
    return amount_badge(role.trimmed().toLower() == "tp" ? magnitude : -magnitude);
}

QString pending_level_label(const QString& role, const std::optional<AmountBadge>& badge) {
    const QString name = role.trimmed().toUpper();
    if (badge && !badge->text.isEmpty())
        return name + "  " + badge->text;
    return name;
}

QString trade_entry_accent_color(ThemeMode theme) {
    return theme == ThemeMode::Light ? "#F97316" : "#FFD400";
}

} // namespace morvane
