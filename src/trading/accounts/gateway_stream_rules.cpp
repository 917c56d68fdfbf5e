/*
 * Reads gateway JSON, whose fields come under several spellings, into plain values that can be
 * compared and calculated with. Rows, account values and quotes become signatures rounded to fixed
 * digits, so that number noise does not look like a change. For a quote, the closing price is
 * picked by side and then serves both the level check and the profit, whose inputs come from the
 * row first and from the symbol's metadata where the row has gaps. Positions lists are classed by
 * their flags, scope and reason words. Results depend on the arguments alone, and a missing value
 * comes back as an empty optional, 0, -1 or empty text.
 */
#include "trading/accounts/gateway_stream_rules.h"

#include "trading/model/row_readers.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace morvane {
namespace {

using namespace Qt::Literals::StringLiterals;

// Zero, negative and unreadable values do not end the search: with sl 0 and stopLoss 1.25 the
// result is 1.25. Use first_present_number where a 0 has to count.
std::optional<double> first_positive(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const auto number = as_number(field(record, key)); number && *number > 0)
            return number;
    }
    return std::nullopt;
}

// The first value among the spellings that is present, as a number when it is one.
std::optional<double> first_present_number(const Json& record, JsonKeys keys) {
    return as_number(first_present(record, keys));
}

// Powers of ten from 10^0 to 10^12, the digits that signatures and money are rounded to.
double power_of_ten(int digits) {
    static constexpr std::array<double, 13> powers{1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                                   1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    // Digits outside the table, negative ones included, fall back to std::pow rather than index
    // past its end.
    return digits >= 0 && digits < int(powers.size()) ? powers[std::size_t(digits)]
                                                      : std::pow(10.0, digits);
}

// Halves go away from zero: with 2 digits, 12.346 becomes 1234.6, then 1235, then 12.35.
double round_to(double value, int digits) {
    const double scale = power_of_ten(digits);
    return std::round(value * scale) / scale;
}

QString lower_trimmed(const Json& value) {
    return as_text(value).trimmed().toLower();
}

// The units of one lot, for the symbols that are priced so; 0 for none.
double default_contract_size(const QString& symbol) {
    if (symbol == "XAUUSD"_L1)
        return 100;
    if (symbol == "XAGUSD"_L1)
        return 5000;
    // USDJPY and other six-character names that begin with USD share the 100000 of the listed
    // pairs. The match is exact, so a broker suffix or lower case ends in 0.
    if (symbol == "EURUSD"_L1 || symbol == "GBPUSD"_L1 || symbol == "AUDUSD"_L1 ||
        symbol == "NZDUSD"_L1 || (symbol.size() == 6 && symbol.startsWith("USD"_L1)))
        return 100000;
    return 0;
}

} // namespace

// A boolean is refused outright, so that true cannot enter a signature as a number.
std::optional<double> broker_gateway_sig_float(const Json& value, int digits) {
    const auto number = as_number(value);
    if (!number || value.is_boolean())
        return std::nullopt;
    return broker_gateway_sig_float(*number, digits);
}

// NaN is unequal even to itself, so one kept in a signature would make two identical rows differ;
// it becomes an empty value instead, as infinity does.
std::optional<double> broker_gateway_sig_float(double value, int digits) {
    if (!std::isfinite(value))
        return std::nullopt;
    // Values under a tenth of the last digit kept are 0 without rounding: for 2 digits, 0.0009 *
    // 1000 is 0.9, below 1. This also turns a tiny negative into a plain 0.
    if (std::abs(value) * power_of_ten(digits + 1) < 1)
        return 0.0;
    return round_to(value, digits);
}

// The first key that reads as an integer decides, even when it holds 0. A result of 0 therefore
// means no usable ticket.
Ticket broker_gateway_row_ticket(const Json& row) {
    for (const char* key : {"ticket", "position", "id"}) {
        if (const auto ticket = as_integer(field(row, key)))
            return *ticket;
    }
    return 0;
}

// The order of the keys matters: a row with both an order number and a general id is known by the
// order number.
Ticket pending_order_row_ticket(const Json& row) {
    for (const char* key :
         {"ticket", "order", "order_ticket", "orderId", "order_id", "OrderID", "id"}) {
        if (const auto ticket = as_integer(field(row, key)))
            return *ticket;
    }
    return 0;
}

std::optional<OrderKind> pending_order_supported_kind(const Json& row) {
    if (!row.is_object() || pending_order_row_is_explicit_market(row))
        return std::nullopt;
    // Names are tried before the numeric code, with spaces made underscores, so "Buy Limit" is
    // looked up as "buy_limit". A name that is unknown or means a market order does not end the
    // search; the next key is tried.
    for (const char* key : {"type_name", "order_type", "orderType", "type"}) {
        const QString name = lower_trimmed(field(row, key)).replace(' ', '_');
        if (const auto kind = parse_order_kind(name); kind && !is_market_order(*kind))
            return kind;
    }
    // The range is checked before the cast, so that a missing code, read as -1, or one beyond the
    // pending kinds is never turned into an OrderKind.
    const std::int64_t code = as_integer(field(row, "type")).value_or(-1);
    if (code >= std::to_underlying(OrderKind::BuyLimit) &&
        code <= std::to_underlying(OrderKind::SellStopLimit))
        return static_cast<OrderKind>(code);
    return std::nullopt;
}

// Returns the kind in lower case, or empty text: "Morvane-Magic 3" gives "magic", while
// "morvane-magical" gives nothing because the word goes on.
QString extract_open_trade_kind_from_comment(const QString& comment) {
    const QLatin1StringView tag = "morvane-"_L1;
    qsizetype at = comment.indexOf(tag, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // The system's own comments are plain ASCII, read without the pattern; a kind must end the
    // word.
    if (std::ranges::all_of(comment, [](QChar c) { return c.unicode() < 0x80; })) {
        const auto word_letter = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
        // A tag followed by no known kind does not settle it; the search resumes one character on,
        // so "morvane-x morvane-classic" still gives "classic".
        for (; at >= 0; at = comment.indexOf(tag, at + 1, Qt::CaseInsensitive)) {
            const QStringView rest = QStringView(comment).sliced(at + tag.size());
            for (const QLatin1StringView kind : {"magic"_L1, "parallel"_L1, "classic"_L1}) {
                if (rest.startsWith(kind, Qt::CaseInsensitive) &&
                    (rest.size() == kind.size() || !word_letter(rest[kind.size()])))
                    return QString(kind);
            }
        }
        return {};
    }
    // Static, so the pattern is built once, on the first comment with a character outside ASCII.
    // Its kinds must stay the same as those in the loop above.
    static const QRegularExpression pattern(R"(morvane-(magic|parallel|classic)\b)",
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(comment);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// Profit and current price are left out, so a quote that moves only these leaves the signature
// equal. Volume keeps 8 digits and prices 10: 1.1 and 1.10000000000001 count as the same entry.
PositionSignature broker_gateway_position_signature(const Json& row) {
    const Json& type = field(row, "type");
    // A blank type is given -1 explicitly, the same as an unreadable one, so it cannot pass for
    // the type with code 0.
    const bool blank_type = type.is_null() || (type.is_string() && as_text(type).isEmpty());
    return {.ticket = broker_gateway_row_ticket(row),
            .symbol = as_text(field(row, "symbol")).trimmed().toUpper(),
            .type = blank_type ? -1 : as_integer(type).value_or(-1),
            .volume = broker_gateway_sig_float(field(row, "volume"), 8),
            .entry = broker_gateway_sig_float(first_present(row, {"price_open", "price"}), 10),
            .sl = broker_gateway_sig_float(field(row, "sl"), 10),
            .tp = broker_gateway_sig_float(field(row, "tp"), 10)};
}

// Compares field by field, ticket first, and an empty optional sorts before any number. Sorted
// lists of signatures can then be compared whatever order the rows arrived in. A field added to
// the signature belongs here on both sides, in the same place.
bool OrderSignature::operator<(const OrderSignature& other) const {
    return std::tie(ticket, symbol, type_name, volume, price, sl, tp) <
           std::tie(other.ticket, other.symbol, other.type_name, other.volume, other.price,
                    other.sl, other.tp);
}

// The type is compared as lower-case text, with type_name preferred to type, so a change of letter
// case alone is no change.
OrderSignature broker_gateway_order_signature(const Json& row) {
    return {.ticket = pending_order_row_ticket(row),
            .symbol = as_text(field(row, "symbol")).toUpper(),
            .type_name = as_text(first_present(row, {"type_name", "type"})).toLower(),
            .volume = broker_gateway_sig_float(first_present(row, {"volume", "volume_current"}), 8),
            .price = broker_gateway_sig_float(first_present(row, {"price_open", "price"}), 10),
            .sl = broker_gateway_sig_float(field(row, "sl"), 10),
            .tp = broker_gateway_sig_float(field(row, "tp"), 10)};
}

// Only balance, margin and leverage count, the money to the cent; a change in any other account
// value leaves the signature equal.
AccountSignature broker_gateway_account_signature(const Json& account) {
    return {.balance = broker_gateway_sig_float(field(account, "balance"), 2),
            .margin = broker_gateway_sig_float(field(account, "margin"), 2),
            .leverage = as_integer(field(account, "leverage")).value_or(0)};
}

QuoteSignature broker_gateway_quote_signature(const Json& quote, const QString& symbol) {
    QString name = symbol.trimmed();
    // The caller's symbol wins; the quote's own name is read only when that is blank.
    if (name.isEmpty())
        name = first_text(quote, {"symbol", "Symbol"});
    const auto price = [&](JsonKeys keys) {
        return broker_gateway_sig_float(first_present(quote, keys), 10);
    };
    return {.symbol = name.toUpper(),
            .bid = price({"bid", "Bid", "]"}),
            .ask = price({"ask", "Ask", "{"}),
            .last = price({"last", "Last", "}"}),
            .price = price({"price", "Price"})};
}

// Any number will do here, even 0, whereas quote_close_price wants a positive one. A quote can
// thus pass this test and still give no closing price.
bool quote_has_price(const Json& quote) {
    for (const JsonKeys keys : {JsonKeys{"bid", "Bid", "]"}, JsonKeys{"ask", "Ask", "{"},
                                JsonKeys{"last", "Last", "}"}, JsonKeys{"price", "Price"}}) {
        if (first_present_number(quote, keys))
            return true;
    }
    return false;
}

// A buy is closed at the bid and a sell at the ask. If that side is missing or not positive, the
// last price and then the general price stand in; 0 means that there is none.
double quote_close_price(const Json& quote, Side side) {
    const auto near = side == Side::Buy ? first_positive(quote, {"bid", "Bid", "]"})
                                        : first_positive(quote, {"ask", "Ask", "{"});
    if (near)
        return *near;
    return first_positive(quote, {"last", "Last", "}", "price", "Price"}).value_or(0.0);
}

// Touching a level is not crossing it: a buy with tp 1.2000 crosses at 1.2001, not at 1.2000. Take
// profit is tested first and wins if both hold. The price must be positive, since a 0 would count
// as below a buy's stop loss or a sell's take profit; levels of 0 are ignored.
LevelCrossing quote_tpsl_crossed_position(Side side, double price, double sl, double tp) {
    const bool buy = side == Side::Buy;
    if (tp > 0 && (buy ? price > tp : price < tp))
        return {CrossedLevel::TakeProfit, tp};
    if (sl > 0 && (buy ? price < sl : price > sl))
        return {CrossedLevel::StopLoss, sl};
    return {};
}

// 0 means no stop loss, which is how quote_tpsl_crossed_position reads it.
double position_stop_loss(const Json& row) {
    return first_positive(row, {"sl", "stopLoss", "stop_loss", "PriceSL"}).value_or(0.0);
}

double position_take_profit(const Json& row) {
    return first_positive(row, {"tp", "takeProfit", "take_profit", "PriceTP"}).value_or(0.0);
}

// Expects the symbol trimmed and in upper case. EURUSD is dollar-quoted, so its profit is in
// dollars already; USDJPY is dollar-based, so its profit has to be converted.
ContractRule contract_rule(const QString& symbol) {
    return {.dollar_quoted = symbol.endsWith("USD"_L1),
            .dollar_based = symbol.size() == 6 && symbol.startsWith("USD"_L1),
            .default_contract = default_contract_size(symbol)};
}

// 0 marks an input that the row lacks. A gap in the point, tick and contract values can be filled
// from metadata later, but without an entry or a volume no profit is worked out.
ProfitInputs row_profit_inputs(const Json& row, const QString& symbol) {
    const auto entry = as_number(first_truthy(row, {"price_open", "price", "avgPrice"}));
    return {
        .rule = contract_rule(symbol),
        .entry = entry && *entry > 0 ? *entry : 0,
        .volume = std::max(0.0, first_number(row, {"volume", "qty"}).value_or(0)),
        .point = first_positive(row, {"point", "Point"}).value_or(0),
        .point_value = first_positive(row, {"point_value_usd", "pointValue"}).value_or(0),
        .tick_size = first_positive(row, {"trade_tick_size", "tick_size", "TickSize"}).value_or(0),
        .tick_value =
            first_positive(row, {"trade_tick_value", "tick_value", "TickValue"}).value_or(0),
        .contract = first_positive(row, {"trade_contract_size", "contract_size", "ContractSize"})
                        .value_or(0)};
}

// Leaves rule, entry and volume at their defaults, because with_metadata takes none of them from
// here.
ProfitInputs metadata_profit_inputs(const Json& metadata) {
    return {.point = first_positive(metadata, {"point"}).value_or(0),
            .point_value = first_positive(metadata, {"point_value_usd"}).value_or(0),
            .tick_size = first_positive(metadata, {"trade_tick_size", "tick_size"}).value_or(0),
            .tick_value = first_positive(metadata, {"trade_tick_value", "tick_value"}).value_or(0),
            .contract =
                first_positive(metadata, {"trade_contract_size", "contract_size", "ContractSize"})
                    .value_or(0)};
}

namespace {

// Each value is filled separately and the row's own positive value is kept. Written as !(own > 0),
// the test treats NaN as a gap too.
ProfitInputs with_metadata(ProfitInputs row, const ProfitInputs& metadata) {
    const auto fill = [](double& own, double other) {
        if (!(own > 0))
            own = other;
    };
    fill(row.point, metadata.point);
    fill(row.point_value, metadata.point_value);
    fill(row.tick_size, metadata.tick_size);
    fill(row.tick_value, metadata.tick_value);
    fill(row.contract, metadata.contract);
    return row;
}

// Tries point values, then tick values, then the contract size, and stops at the first complete
// pair. Empty means that the profit cannot be worked out, which differs from a profit of 0.
std::optional<double> profit_at(const ProfitInputs& in, Side side, double current) {
    if (!(in.entry > 0) || !(in.volume > 0) || !(current > 0))
        return std::nullopt;
    // The sign turns a falling price into a gain for a sell.
    const double difference = (current - in.entry) * (side == Side::Sell ? -1 : 1);
    // With entry 1.1000, price 1.1010, point 0.00001, point value 1 and volume 0.5, a buy gains
    // 100 points, or 50.00.
    if (in.point > 0 && in.point_value > 0)
        return round_to(difference / in.point * in.point_value * in.volume, 2);
    if (in.tick_size > 0 && in.tick_value > 0)
        return round_to(difference / in.tick_size * in.tick_value * in.volume, 2);

    // Without point or tick values only the symbols whose profit is in dollars are worked out;
    // any other keeps the gateway's profit.
    if (!in.rule.dollar_quoted && !in.rule.dollar_based)
        return std::nullopt;
    const double contract = in.contract > 0 ? in.contract : in.rule.default_contract;
    // A dollar-quoted symbol outside the default sizes, such as BTCUSD, gets no profit here unless
    // the row or metadata names its contract size.
    if (!(contract > 0))
        return std::nullopt;
    double profit = difference * contract * in.volume;
    // The difference is in the second currency, so the current price turns it into dollars. USDJPY
    // bought at 150, now 151, with 0.1 lots of 100000: 10000 yen / 151 = 66.23. The check at the
    // top rules out division by 0.
    if (in.rule.dollar_based)
        profit /= current;
    return round_to(profit, 2);
}

} // namespace

std::optional<double> quote_profit_for_position(const ProfitInputs& row,
                                                const ProfitInputs& metadata, Side side,
                                                double current) {
    return profit_at(with_metadata(row, metadata), side, current);
}

// Reads both JSON objects on every call; the overload above takes inputs read beforehand, which
// suits repeated quotes on one row. The symbol is put in upper case because contract_rule matches
// exactly.
std::optional<double> quote_profit_for_position(const Json& row, Side side, double current,
                                                const Json& metadata) {
    const QString symbol = as_text(field(row, "symbol")).trimmed().toUpper();
    return quote_profit_for_position(row_profit_inputs(row, symbol),
                                     metadata_profit_inputs(metadata), side, current);
}

bool positions_snapshot_authoritative(const Json& source) {
    for (const char* key : {"positions_authoritative", "authoritative", "complete"}) {
        // Only a real boolean true counts, not the text "true". A false does not veto: the other
        // flags and the marker below are still tried.
        if (const Json& flag = field(source, key); flag.is_boolean() && flag.get<bool>())
            return true;
    }
    // The source is consulted only when the reason is blank, so any other reason hides a source of
    // "pl_authoritative".
    QString marker = lower_trimmed(field(source, "reason"));
    if (marker.isEmpty())
        marker = lower_trimmed(field(source, "source"));
    return marker == "pl_authoritative" || marker == "position.closed" ||
           marker == "positions.closed";
}

// A filled positions_scope decides alone; scope is read only when it is blank.
bool positions_snapshot_account_wide(const Json& source) {
    QString scope = lower_trimmed(field(source, "positions_scope"));
    if (scope.isEmpty())
        scope = lower_trimmed(field(source, "scope"));
    return scope == "account" || scope == "pl_account" || scope == "account_full" ||
           scope == "full_account";
}

// The caller passes in whether the list is authoritative; this function does not work it out from
// the source.
PositionsListClass classify_positions_list(const Json& source, bool authoritative,
                                           const QString& current_symbol) {
    PositionsListClass list;
    const QString reason = lower_trimmed(field(source, "reason"));
    // A bootstrap list is never destructive, even when it is flagged authoritative.
    list.destructive = authoritative && !reason.startsWith("pl_bootstrap");
    list.account_wide = positions_snapshot_account_wide(source);
    const QString named = as_text(field(source, "symbol")).trimmed().toUpper();
    const QString current = current_symbol.trimmed().toUpper();
    // A list counts as another symbol's only if both names are known and differ and it does not
    // cover the whole account. A blank name on either side is taken as a match.
    const bool other_symbol = source.is_object() && !named.isEmpty() && !current.isEmpty() &&
                              named != current && !list.account_wide;
    list.identity_match = list.destructive && !other_symbol;
    QStringList words;
    for (const char* key : {"type", "reason", "source", "buffer_reason"})
        words << lower_trimmed(field(source, key));
    // Finds "close" anywhere in the four words, so "position.closed" counts as well.
    list.explicit_close = words.join(' ').contains("close");
    list.opening = list.identity_match && !list.explicit_close;
    // A closing word is enough by itself, even for another symbol: "position.closed" for EURUSD
    // while XAUUSD is current gives close true but identity_match and opening false. A matching
    // account-wide list without such a word is both opening and close.
    list.close = list.explicit_close || (list.identity_match && list.account_wide);
    return list;
}

} // namespace morvane
