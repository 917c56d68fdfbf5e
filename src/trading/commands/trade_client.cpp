#include "trading/commands/trade_client.h"

#include "base/core/clock.h"
#include "base/core/json_records.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/commands/command_catalog.h"
#include "trading/commands/order_replies.h"
#include "trading/commands/partial_close_trace.h"
#include "trading/demo/demo_engine.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace morvane {
namespace {

using namespace trade_command;

constexpr int TERMINAL_LOGIN_TIMEOUT_MS = 10'000;
constexpr int COSTS_LOOKBACK_DAYS = 30;
constexpr int COSTS_MAX_DEALS = 5000;
constexpr int BROKER_TIME_REFRESH_SECONDS = 900;
constexpr int BROKER_TIME_TTL_SECONDS = 1200;

TradeEngineResult<Json> request_for(const TradeSessionId& session, const TradeCommand& command,
                                    const Result<Json>& fields) {
    if (split_proxy_session_auth(session).session.isEmpty())
        return not_sent("not connected");
    if (!fields)
        return not_sent(fields.error().message);
    return make_trade_request(command, session, *fields);
}

// The demo engine carries out each command in one transaction, so one that it refuses did not
// happen.
TradeEngineResult<OrderResult> demo_answer(Result<OrderResult> answer) {
    if (!answer)
        return std::unexpected(TradeError(std::move(answer.error()), Delivery::Refused));
    return std::move(*answer);
}

Result<Json> required_symbol(const QString& symbol) {
    if (symbol.trimmed().isEmpty())
        return fail(SYMBOL_REQUIRED);
    return symbol_fields(symbol);
}

// Reads the data of a successful reply and passes a failure on.
template <class Read>
auto read_data(TradeEngineResult<Json> data, Read read)
    -> TradeEngineResult<std::invoke_result_t<Read, const Json&>> {
    if (!data)
        return std::unexpected(std::move(data.error()));
    return read(object_or_empty(*data));
}

TradeEngineResult<OrderResult> read_order(TradeEngineResult<Json> data,
                                          TradeEngineResult<OrderResult> (*read)(const Json&)) {
    if (!data)
        return std::unexpected(std::move(data.error()));
    return read(*data);
}

std::vector<Json> records_in(const Json& list) {
    std::vector<Json> records;
    if (list.is_array())
        std::ranges::copy_if(list, std::back_inserter(records), &Json::is_object);
    return records;
}

template <class Row>
std::vector<Row> rows_in(const Json& list, Row (*read)(const Json&)) {
    std::vector<Row> rows;
    for (const Json& record : records_in(list))
        rows.push_back(read(normalize_proxy_trade_row_fields(record)));
    return rows;
}

// The first of the keys that holds a record, else `data` itself.
const Json& record_in(const Json& data, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const Json& value = field(data, key); value.is_object() && !value.empty())
            return value;
    }
    return data;
}

Json deal_record(const DealRow& deal) {
    return {{"ticket", deal.ticket},
            {"order", deal.order},
            {"position_id", deal.position},
            {"position", deal.position},
            {"symbol", deal.symbol},
            {"type", std::to_underlying(deal.side)},
            {"entry", std::to_underlying(deal.entry)},
            {"reason", std::to_underlying(deal.reason)},
            {"volume", deal.volume},
            {"price", deal.price},
            {"profit", deal.profit},
            {"swap", deal.swap},
            {"commission", deal.commission},
            {"time", floor_div(deal.time_msc, 1000)},
            {"time_msc", deal.time_msc},
            {"magic", deal.magic},
            {"comment", deal.comment}};
}

// The demo account's broker lives on UTC.
Json demo_broker_time(EpochMillis now) {
    const EpochSeconds seconds = floor_div(now, 1000);
    return {{"valid", true},
            {"source", "client.demo"},
            {"broker_time", seconds},
            {"utc_time", seconds},
            {"broker_time_msc", now},
            {"utc_time_msc", now},
            {"generated_at_utc_msc", now},
            {"broker_utc_offset_sec", 0},
            {"broker_offset_minutes", 0},
            {"timezone_min", 0},
            {"refresh_interval_sec", BROKER_TIME_REFRESH_SECONDS},
            {"ttl_sec", BROKER_TIME_TTL_SECONDS}};
}

} // namespace

TradeClient TradeClient::stoppable_by(std::stop_token stop) const {
    TradeClient copy = *this;
    copy._stop = std::move(stop);
    return copy;
}

TradeEngineResult<TradeSessionId> TradeClient::mt5_connect(const RelayLogin& login) const {
    const QString token = login.token.trimmed();
    const Json fields{{"login", login.login},   {"password", login.password},
                      {"server", login.server}, {"token", token},
                      {"use_terminal", true},   {"timeout_ms", TERMINAL_LOGIN_TIMEOUT_MS}};
    const auto data = _transport.send(login.host, login.port, CONNECT,
                                      make_trade_request(CONNECT, {}, fields), _stop);
    if (!data)
        return std::unexpected(data.error());
    const QString session = first_text(*data, {"session"});
    if (split_proxy_session_auth(session).session.isEmpty())
        return fail("empty session");
    return token.isEmpty() || session.contains("::") ? session : QString(session + "::" + token);
}

TradeEngineResult<OrderResult> TradeClient::order_create(const Connection& connection,
                                                         const OrderRequest& order) const {
    if (is_demo_session(connection.session))
        return demo_answer(_demo->order_create(connection.session, order));
    return read_order(_send(connection, ORDER_CREATE, command_fields(order)), read_new_order_reply);
}

TradeEngineResult<OrderResult>
TradeClient::position_create_magic(const Connection& connection,
                                   const MagicOrderRequest& order) const {
    if (is_demo_session(connection.session))
        return not_sent("position.create.magic is only available for broker accounts");
    return read_order(_send(connection, POSITION_CREATE_MAGIC, command_fields(order)),
                      read_new_order_reply);
}

TradeEngineResult<OrderResult> TradeClient::position_modify(const Connection& connection,
                                                            const PositionChange& change) const {
    if (is_demo_session(connection.session))
        return demo_answer(_demo->position_modify(connection.session, change));
    return read_order(_send(connection, POSITION_MODIFY, command_fields(change)),
                      read_change_reply);
}

TradeEngineResult<OrderResult> TradeClient::position_close(const Connection& connection,
                                                           const PositionClose& close) const {
    if (is_demo_session(connection.session))
        return demo_answer(_demo->position_close(connection.session, close));
    const auto request = request_for(connection.session, POSITION_CLOSE, command_fields(close));
    if (!request)
        return std::unexpected(request.error());

    trace_close_request(connection.host, *request);
    auto result = read_order(
        _transport.send(connection.host, connection.port, POSITION_CLOSE, *request, _stop),
        read_change_reply);
    trace_close_response(connection.host, *request, result);
    return result;
}

TradeEngineResult<OrderResult>
TradeClient::pending_order_modify(const Connection& connection,
                                  const PendingOrderChange& change) const {
    if (is_demo_session(connection.session))
        return demo_answer(_demo->pending_order_modify(connection.session, change));
    return read_order(_send(connection, ORDER_MODIFY, command_fields(change)), read_change_reply);
}

TradeEngineResult<OrderResult>
TradeClient::pending_order_cancel(const Connection& connection,
                                  const PendingOrderCancel& cancel) const {
    if (is_demo_session(connection.session))
        return demo_answer(_demo->pending_order_cancel(connection.session, cancel));
    return read_order(_send(connection, ORDER_CANCEL, command_fields(cancel)), read_change_reply);
}

TradeEngineResult<std::vector<PositionRow>>
TradeClient::positions_list(const Connection& connection, const QString& symbol) const {
    if (is_demo_session(connection.session))
        return _demo->positions(connection.session, symbol);
    return read_data(
        _send(connection, POSITIONS_LIST, symbol_fields(symbol)), [](const Json& data) {
            return rows_in(first_truthy(data, {"positions", "items"}), position_row_from);
        });
}

TradeEngineResult<std::vector<PendingOrderRow>>
TradeClient::pending_orders_list(const Connection& connection, const QString& symbol) const {
    if (is_demo_session(connection.session))
        return _demo->pending_orders(connection.session, symbol);
    return read_data(
        _send(connection, ORDERS_PENDING, symbol_fields(symbol)), [](const Json& data) {
            return rows_in(first_truthy(data, {"orders", "items"}), pending_order_row_from);
        });
}

TradeEngineResult<std::vector<Json>>
TradeClient::history_get(const Connection& connection, const TradeHistoryQuery& query) const {
    if (is_demo_session(connection.session)) {
        const auto deals = _demo->history(connection.session, query.from, query.to, query.symbol);
        if (!deals)
            return fail(deals.error());
        std::vector<Json> records;
        std::ranges::transform(*deals, std::back_inserter(records), deal_record);
        return records;
    }
    Json fields{{"mode", text_or(trimmed_lower(query.mode), "deals")},
                {"from", query.from},
                {"to", query.to}};
    fields.update(symbol_fields(query.symbol));
    return read_data(_send(connection, HISTORY_GET, fields), [&](const Json& data) {
        return records_in(is_http_proxy_endpoint(connection.host)
                              ? first_truthy(data, {"items", "history", "deals", "orders"})
                              : field(data, "items"));
    });
}

TradeEngineResult<TradeAccountInfo> TradeClient::account_info(const Connection& connection) const {
    if (is_demo_session(connection.session))
        return _demo->account_info(connection.session);
    return read_data(_send(connection, ACCOUNT_INFO), [](const Json& data) {
        return account_info_from(
            normalize_proxy_account_info_fields(record_in(data, {"account", "info"})));
    });
}

TradeEngineResult<Json> TradeClient::broker_time(const Connection& connection, bool force) const {
    if (is_demo_session(connection.session))
        return demo_broker_time(_clock->now_ms());
    const Json fields = force ? Json{{"force", true}} : Json::object();
    return read_data(_send(connection, BROKER_TIME, fields), [](const Json& data) {
        return record_in(data, {"broker_time_context", "broker_time"});
    });
}

TradeEngineResult<QStringList> TradeClient::symbols_list(const Connection& connection) const {
    if (is_demo_session(connection.session))
        return _demo->symbols(connection.session);
    auto reply = _send(connection, SYMBOLS_TRADEABLE);
    if (!reply)
        reply = _send(connection, SYMBOLS_LIST);
    return read_data(std::move(reply), [](const Json& data) {
        QStringList symbols;
        for (const Json& symbol : field(data, "symbols"))
            symbols << as_text(symbol);
        symbols.removeDuplicates();
        symbols.sort();
        return symbols;
    });
}

TradeEngineResult<SymbolTick> TradeClient::symbol_tick(const Connection& connection,
                                                       const QString& symbol) const {
    if (is_demo_session(connection.session))
        return _demo->quote(connection.session, symbol);
    return read_data(_send(connection, SYMBOL_TICK, required_symbol(symbol)), [](const Json& data) {
        return symbol_tick_from(record_in(data, {"tick", "data"}));
    });
}

TradeEngineResult<SymbolTradeInfo> TradeClient::symbol_info(const Connection& connection,
                                                            const QString& symbol) const {
    if (is_demo_session(connection.session))
        return _demo->symbol_info(connection.session, symbol);
    return read_data(_send(connection, SYMBOL_INFO, required_symbol(symbol)),
                     [](const Json& data) { return symbol_info_from(field(data, "info")); });
}

TradeEngineResult<SymbolCosts> TradeClient::symbol_costs(const Connection& connection,
                                                         const QString& symbol, double lot) const {
    if (is_demo_session(connection.session))
        return _demo->symbol_costs(connection.session, symbol, lot);
    Result<Json> fields = required_symbol(symbol);
    if (fields) {
        fields->update({{"lot", is_positive_amount(lot) ? lot : 1.0},
                        {"lookback_days", COSTS_LOOKBACK_DAYS},
                        {"max_deals", COSTS_MAX_DEALS}});
    }
    return read_data(_send(connection, SYMBOL_COSTS, fields), symbol_costs_from);
}

TradeEngineResult<Json> TradeClient::_send(const Connection& connection,
                                           const TradeCommand& command,
                                           const Result<Json>& fields) const {
    const auto request = request_for(connection.session, command, fields);
    if (!request)
        return request;
    return _transport.send(connection.host, connection.port, command, *request, _stop);
}

} // namespace morvane
