#include "trading/accounts/position_display_policy.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/commands/broker_gateway.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr double LEVEL_FACTOR = 25;
constexpr double NO_LEVEL_BELOW = 1e-12;
constexpr double RELATIVE_LEVEL_TOLERANCE = 1e-9;
constexpr double LEAST_LEVEL_TOLERANCE = 1e-8;
constexpr double CURRENCY_UNITS_PER_LOT = 100'000;
constexpr int MONEY_DECIMALS = 2;
constexpr qsizetype PAIR_NAME_LENGTH = 6;

// The plain name first.
const JsonKeys STOP_LOSS_KEYS{"sl", "stopLoss", "stop_loss", "PriceSL"};
const JsonKeys TAKE_PROFIT_KEYS{"tp", "takeProfit", "take_profit", "PriceTP"};
const QStringList USD_QUOTED_PAIRS{"EURUSD", "GBPUSD", "AUDUSD", "NZDUSD"};

// Distances from the current price.
struct EntryLimits {
    double drift;          // Beyond this the provider's entry is in doubt.
    double cached_is_near; // Within this the previous entry is at the market.
};
constexpr EntryLimits PAIR_LIMITS{0.035, 0.0015};
constexpr EntryLimits OTHER_LIMITS{0.2, 0.02};

bool is_currency_pair(const QString& symbol) {
    return symbol.size() == PAIR_NAME_LENGTH &&
           std::ranges::all_of(symbol, [](QChar letter) { return letter.isLetter(); });
}

// 0 for anything else.
double positive(const Json& value) {
    return std::max(as_number(value).value_or(0), 0.0);
}

double first_positive(const Json& row, JsonKeys keys, const Json& previous, JsonKeys earlier_keys) {
    const Json& value = first_truthy(row, keys);
    return positive(value.is_null() ? first_truthy(previous, earlier_keys) : value);
}

double level_anchor(const Json& row, const Json& other) {
    for (const Json* source : {&row, &other}) {
        for (const char* key : {"price_open", "price", "avgPrice", "entry", "price_current", "last",
                                "currentPrice"}) {
            if (const double price = positive(field(*source, key)); price > 0)
                return price;
        }
    }
    return 0;
}

std::optional<double> plausible_level(const Json& value, double anchor) {
    const auto level = as_number(value);
    if (!level || *level < 0)
        return std::nullopt;
    if (*level <= NO_LEVEL_BELOW)
        return 0.0;
    const bool is_near = *level >= anchor / LEVEL_FACTOR && *level <= anchor * LEVEL_FACTOR;
    return anchor == 0 || is_near ? level : std::nullopt;
}

const Json& first_level_value(const Json& row, JsonKeys keys) {
    const auto key = std::ranges::find_if_not(
        keys, [&](std::string_view name) { return is_blank(field(row, name)); });
    return field(row, key == keys.end() ? *keys.begin() : *key);
}

double settled_level(const Json& row, const Json& previous, JsonKeys keys) {
    const double anchor = level_anchor(row, previous);
    for (const std::string_view key : keys) {
        if (const auto level = plausible_level(field(row, key), anchor))
            return *level;
    }
    return plausible_level(first_level_value(previous, keys), level_anchor(previous, row))
        .value_or(0);
}

bool entry_matches_levels(Side side, double entry, const Json& row) {
    const double sl = positive(field(row, "sl"));
    const double tp = positive(field(row, "tp"));
    const double direction = side == Side::Buy ? 1 : -1;
    const double tolerance = std::max(entry * RELATIVE_LEVEL_TOLERANCE, LEAST_LEVEL_TOLERANCE);
    return (sl == 0 || direction * (entry - sl) > tolerance) &&
           (tp == 0 || direction * (tp - entry) > tolerance);
}

struct EntryCase {
    QString symbol;
    Side side = Side::Sell;
    double provider_entry = 0;
    double cached_entry = 0;
    double current = 0; // 0 when unknown.
};

bool entry_needs_repair(const EntryCase& position, const Json& row) {
    if (position.provider_entry == 0 || position.cached_entry == 0)
        return false;
    const EntryLimits limits = is_currency_pair(position.symbol) ? PAIR_LIMITS : OTHER_LIMITS;
    const bool has_jumped =
        position.current > 0 &&
        std::abs(position.provider_entry - position.current) > limits.drift &&
        std::abs(position.cached_entry - position.current) <= limits.cached_is_near;
    return has_jumped || (!entry_matches_levels(position.side, position.provider_entry, row) &&
                          entry_matches_levels(position.side, position.cached_entry, row));
}

// Only where the contract size is known and no third currency's rate is needed.
std::optional<double> profit_from_prices(const EntryCase& position, double volume) {
    const bool usd_is_base = is_currency_pair(position.symbol) && position.symbol.startsWith("USD");
    if (volume == 0 || position.current == 0 ||
        !(usd_is_base || USD_QUOTED_PAIRS.contains(position.symbol)))
        return std::nullopt;
    const double rise = position.current - position.cached_entry;
    const double quoted =
        (position.side == Side::Buy ? rise : -rise) * CURRENCY_UNITS_PER_LOT * volume;
    return round_to(usd_is_base ? quoted / position.current : quoted, MONEY_DECIMALS);
}

} // namespace

Json broker_display_sanitize_position_levels(Json row, const Json& previous) {
    for (const JsonKeys& keys : {STOP_LOSS_KEYS, TAKE_PROFIT_KEYS}) {
        if (is_blank(first_level_value(row, keys)))
            continue;
        const double level = settled_level(row, previous, keys);
        row[std::string(*keys.begin())] = level;
    }
    return row;
}

Json stabilize_broker_position_display_row(const Json& provided, const Json& previous) {
    Json row = broker_display_sanitize_position_levels(provided, previous);
    const EntryCase position{
        .symbol = text_or(first_text(row, {"symbol"}), first_text(previous, {"symbol"})).toUpper(),
        .side = as_side(first_present(row, {"type", "side"})).value_or(Side::Sell),
        .provider_entry = positive(field(row, "price_open")),
        .cached_entry = positive(first_truthy(previous, {"price_open", "price"})),
        .current = first_positive(row, {"price_current", "last"}, previous, {"price_current"})};
    if (!entry_needs_repair(position, row))
        return row;

    row["price_open_provider"] = position.provider_entry;
    if (const Json profit = field(row, "profit"); !is_blank(profit))
        row["profit_provider"] = as_number(profit) ? Json(*as_number(profit)) : profit;
    row["price_open"] = position.cached_entry;
    row["price"] = position.cached_entry;
    row["display_price_repaired"] = true;
    const double volume = first_positive(row, {"volume", "qty"}, previous, {"volume"});
    if (const auto profit = profit_from_prices(position, volume))
        row["profit"] = *profit;
    return row;
}

std::vector<PositionRow> broker_sanitize_live_positions_for_display(
    std::vector<PositionRow> positions, const SelectedTradeAccount& selection,
    const TradeSessionId& session, const BrokerGateway& gateway) {
    if (!selection.is_broker() && !is_broker_gateway_session(session))
        return positions;
    const MonitorAccountKey account_key = selection.monitor_account_key().value_or(QString());
    for (PositionRow& position : positions) {
        position.fields = broker_display_sanitize_position_levels(take_current_fields(position));
        position.sl = positive(field(position.fields, "sl"));
        position.tp = positive(field(position.fields, "tp"));
    }
    return gateway.enrich_time_fields(std::move(positions), account_key);
}

} // namespace morvane
