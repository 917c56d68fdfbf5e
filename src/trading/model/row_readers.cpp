#include "trading/model/row_readers.h"

#include "base/core/json_records.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/model/row_normalization.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

constexpr std::int64_t MILLIS_PER_SECOND = 1000;

double number(const Json& row, JsonKeys keys) {
    return proxy_row_float(first_truthy(row, keys));
}

std::int64_t integer(const Json& row, JsonKeys keys) {
    return proxy_row_int(first_truthy(row, keys));
}

EpochMillis time_of(const Json& row, JsonKeys millis, JsonKeys seconds) {
    const EpochMillis time = integer(row, millis);
    return time > 0 ? time : truncate_to_int(number(row, seconds) * MILLIS_PER_SECOND);
}

QString symbol_of(const Json& row) {
    return first_text(row, {"symbol", "instrument"}).toUpper();
}

std::optional<Side> side_of_row(const Json& row) {
    for (const char* key : {"side", "Side", "position_side", "positionSide", "type", "Type",
                            "Action", "position_type", "type_name"}) {
        if (const auto side = as_side(field(row, key)))
            return side;
    }
    return std::nullopt;
}

double open_volume_of(const Json& row) {
    if (const auto lots = first_non_zero(
            row, {"volume", "qty", "lots", "volume_current", "volumeCurrent", "currentVolume"}))
        return std::abs(*lots);
    if (const auto units = first_non_zero(row, {"VolumeCurrent", "Volume"}))
        return round_to(std::abs(*units) / MANAGER_UNITS_PER_LOT, LOT_DECIMALS);
    const double units = number(row, {"VolumeExt", "volume_ext"});
    return round_to(std::abs(units) / MANAGER_EXT_UNITS_PER_LOT, LOT_DECIMALS);
}

// From any text that holds the words, such as "order_type_buy_limit" or "limit sell".
std::optional<OrderKind> order_kind_in(const QString& text) {
    const bool is_buy = text.contains("buy");
    if (is_buy == text.contains("sell"))
        return std::nullopt;
    return parse_order_kind(format_text("{}{}{}", is_buy ? "buy" : "sell",
                                        text.contains("stop") ? "_stop" : "",
                                        text.contains("limit") ? "_limit" : ""));
}

// A pending kind's name wins over the type number, and that over loose words.
std::optional<OrderKind> order_kind_of(const Json& row) {
    const QString name =
        first_text(row, {"type_name", "TypeName", "order_kind", "order_type", "orderType"});
    if (const auto named = parse_order_kind(name); named && !is_market_order(*named))
        return named;
    const std::int64_t code = as_integer(field(row, "type")).value_or(-1);
    if (code >= std::to_underlying(OrderKind::BuyLimit) &&
        code <= std::to_underlying(OrderKind::SellStopLimit))
        return static_cast<OrderKind>(code);
    const auto side = side_of_row(row);
    const QStringList words{name, first_text(row, {"type"}), side ? side_name(*side) : QString()};
    return order_kind_in(words.join(' ').toLower());
}

} // namespace

PositionRow position_row_from(const Json& row) {
    return {.ticket = integer(row, {"ticket", "position", "id"}),
            .order = integer(row, {"source_order_id", "source_order", "order"}),
            .symbol = symbol_of(row),
            .side = side_of_row(row).value_or(Side::Buy),
            .volume = open_volume_of(row),
            .price_open = number(row, {"price_open", "price"}),
            .price_current = number(row, {"price_current"}),
            .sl = number(row, {"sl"}),
            .tp = number(row, {"tp"}),
            .swap = number(row, {"swap"}),
            .commission = number(row, {"commission"}),
            .profit = number(row, {"profit"}),
            .time_msc = time_of(row, {"time_msc"}, {"time"}),
            .time_update_msc = time_of(row, {"time_update_msc"}, {"time_update"}),
            .magic = integer(row, {"magic"}),
            .comment = as_text(field(row, "comment")),
            .fields = row};
}

PendingOrderRow pending_order_row_from(const Json& row) {
    const auto kind = order_kind_of(row);
    return {.ticket = integer(row, {"ticket", "order", "order_ticket"}),
            .symbol = symbol_of(row),
            .kind = kind.value_or(OrderKind::BuyLimit),
            .volume = number(row, {"volume_current", "volume_initial", "volume", "broker_volume",
                                   "qty", "amount", "lots"}),
            .price = number(row, {"price_open", "price_current", "price"}),
            .sl = number(row, {"sl"}),
            .tp = number(row, {"tp"}),
            .time_setup_msc = time_of(row, {"time_setup_msc"},
                                      {"time_setup", "time_done_setup", "time", "time_done"}),
            .magic = integer(row, {"magic"}),
            .comment = as_text(field(row, "comment")),
            .fields = row,
            .kind_is_known = kind.has_value()};
}

TradeAccountInfo account_info_from(const Json& info) {
    return {.login = first_text(info, {"login"}),
            .name = first_text(info, {"name"}),
            .currency = first_text(info, {"currency"}),
            .balance = number(info, {"balance"}),
            .equity = number(info, {"equity"}),
            .profit = number(info, {"profit"}),
            .margin = number(info, {"margin"}),
            .margin_free = number(info, {"margin_free"}),
            .margin_level = number(info, {"margin_level"}),
            .leverage = saturate_to_int(integer(info, {"leverage"})),
            .fields = info};
}

OrderResult order_result_from(const Json& result) {
    const auto retcode = as_whole_number(field(result, "retcode"));
    return {.retcode = retcode ? std::optional(saturate_to_int(*retcode)) : std::nullopt,
            .order = integer(result, {"order"}),
            .position = integer(result, {"position", "ticket"}),
            .deal = integer(result, {"deal"}),
            .volume = number(result, {"closed_volume", "volume"}),
            .price = number(result, {"price_open", "price"}),
            .sl = number(result, {"sl", "stopLoss"}),
            .tp = number(result, {"tp", "takeProfit"}),
            .comment = first_text(result, {"comment"}),
            .fields = result};
}

SymbolTick symbol_tick_from(const Json& tick) {
    return {.symbol = symbol_of(tick),
            .bid = number(tick, {"bid"}),
            .ask = number(tick, {"ask"}),
            .last = number(tick, {"last"}),
            .time_msc = time_of(tick, {"time_msc"}, {"time"}),
            .fields = tick};
}

SymbolTradeInfo symbol_info_from(const Json& info) {
    return {.symbol = first_text(info, {"symbol", "name"}).toUpper(),
            .digits = saturate_to_int(integer(info, {"digits"})),
            .point = number(info, {"point"}),
            .trade_tick_size = number(info, {"trade_tick_size", "tick_size"}),
            .trade_tick_value = number(info, {"trade_tick_value", "tick_value"}),
            .trade_contract_size = number(info, {"trade_contract_size"}),
            .volume_min = number(info, {"volume_min_lots", "volume_min"}),
            .volume_max = number(info, {"volume_max_lots", "volume_max"}),
            .volume_step = number(info, {"volume_step_lots", "volume_step"}),
            .spread = number(info, {"spread"}),
            .currency_profit = first_text(info, {"currency_profit"}),
            .currency_margin = first_text(info, {"currency_margin"}),
            .stops_level = number(info, {"stops_level", "StopsLevel"}),
            .fields = info};
}

SymbolCosts symbol_costs_from(const Json& costs) {
    return {.symbol = symbol_of(costs),
            .pip_value = number(costs, {"pip_value_per_lot", "pip_value"}),
            .commission_per_lot = number(costs, {"commission_per_lot"}),
            .symbol_info = symbol_info_from(field(costs, "symbol_info")),
            .fields = costs};
}

std::optional<Side> known_side(const PositionRow& position) {
    return position.fields.is_null() ? position.side : side_of_row(position.fields);
}

namespace {

Json with_current_values(Json row, const PositionRow& position) {
    row["symbol"] = position.symbol;
    for (const auto& [key, value] : {std::pair{"volume", position.volume},
                                     {"price_open", position.price_open},
                                     {"price_current", position.price_current},
                                     {"sl", position.sl},
                                     {"tp", position.tp}}) {
        // A field that the broker left out stays out: absent is not the same as none.
        if (value != 0 || !is_blank(field(row, key)))
            row[key] = value;
    }
    return row;
}

} // namespace

Json current_fields(const PositionRow& position) {
    return with_current_values(object_or_empty(position.fields), position);
}

Json take_current_fields(PositionRow& position) {
    Json row = position.fields.is_object() ? std::move(position.fields) : Json::object();
    position.fields = Json();
    return with_current_values(std::move(row), position);
}

bool pending_order_row_is_explicit_market(const Json& row) {
    static const QStringList market_words{"buy",     "sell",       "market",     "op_buy",
                                          "op_sell", "market_buy", "market_sell"};
    const auto code = as_integer(field(row, "type"));
    if (code == std::to_underlying(OrderKind::Buy) || code == std::to_underlying(OrderKind::Sell))
        return true;
    return std::ranges::any_of(JsonKeys{"type", "type_name", "TypeName", "order_type", "orderType"},
                               [&](std::string_view key) {
                                   return market_words.contains(first_text(row, {key}).toLower());
                               });
}

} // namespace morvane
