/*
 * Plays the broker's side of trading in memory: `answer` takes a command name and its JSON request
 * and returns the JSON reply. Commands that change something work on maps of positions and pending
 * orders keyed by ticket, and the rest go to the const `_query`. Opening or closing a position
 * also records a deal. Prices come from the market's latest bar at its current time, so profit,
 * equity and fills follow the market's clock. A refused trade is still a successful `Result` that
 * carries a retcode, while an unknown command or symbol is a failed one.
 */
#include "standin/trade_desk.h"

#include "base/core/numbers.h"
#include "standin/market/market.h"

#include <QStringList>
#include <cmath>

namespace morvane::standin {
namespace {

constexpr int PLACED = 10008;
constexpr int DONE = 10009;
constexpr int DONE_PARTIAL = 10010;
constexpr int INVALID_REQUEST = 10013;
constexpr double BALANCE = 10'000;
// The margin that one lot of any symbol takes.
constexpr double MARGIN_PER_LOT = 1'000;
// The step and the decimals describe the same grid, 0.01 being two decimals, and must change
// together: volumes are rounded by the decimals, while clients are told the step.
constexpr double LOT_STEP = 0.01;
constexpr int LOT_DECIMALS = 2;

// In the order of their type numbers.
const QStringList ORDER_TYPES{"buy", "sell", "buy_limit", "sell_limit", "buy_stop", "sell_stop"};

// A missing field and a 0 look the same to the caller. `_create` counts on this to refuse a
// request without a volume.
double number(const Json& record, const char* key) {
    return as_number(field(record, key)).value_or(0);
}

Json result(int retcode, Json fields = Json::object()) {
    fields["retcode"] = retcode;
    return {{"result", std::move(fields)}};
}

Json invalid(const char* comment) {
    return result(INVALID_REQUEST, {{"comment", comment}});
}

// Rows come out by ascending ticket, the order of the map. A request without a symbol gets them
// all.
Json listed(const std::map<std::int64_t, Json>& rows, const Json& request) {
    const QString symbol = first_text(request, {"symbol"});
    Json list = Json::array();
    for (const auto& [ticket, row] : rows) {
        if (symbol.isEmpty() || first_text(row, {"symbol"}) == symbol)
            list.push_back(row);
    }
    return list;
}

// The deals whose time lies in [from, to], where each bound that is given and positive holds.
Json deals_between(const Json& deals, const Json& request) {
    // Both ends are inclusive and compared with the deal's `time`, which is broker time. With from
    // 0 and to 500, a deal at 500 is kept and one at 501 is not.
    const std::int64_t from = first_integer(request, {"from"}).value_or(0);
    const std::int64_t to = first_integer(request, {"to"}).value_or(0);
    Json kept = Json::array();
    for (const Json& deal : deals) {
        const std::int64_t time = first_integer(deal, {"time"}).value_or(0);
        if ((from <= 0 || time >= from) && (to <= 0 || time <= to))
            kept.push_back(deal);
    }
    return kept;
}

Json modify(std::map<std::int64_t, Json>& rows, const Json& request, const char* ticket_key) {
    const auto row = rows.find(first_integer(request, {ticket_key}).value_or(0));
    if (row == rows.end())
        return invalid("ticket not found");
    // Pairs a request's key with the row's. Just the fields given as numbers are written: a
    // request with `sl` alone leaves `tp` and the price as they were, while an `sl` of 0
    // overwrites the old level.
    for (const auto& [from, to] : {std::pair{"price", "price_open"}, {"sl", "sl"}, {"tp", "tp"}}) {
        if (const auto value = as_number(field(request, from)))
            row->second[to] = *value;
    }
    return result(DONE, {{ticket_key, row->first}});
}

// What a broker charges and how near the price it takes levels, where that differs from nothing.
struct TradingTerms {
    const char* symbol;
    int stops_level; // In points.
    double commission_per_lot;
};
constexpr TradingTerms TERMS[] = {
    {"EURUSD", 10, 7.0}, {"GBPUSD", 10, 7.0},  {"USDJPY", 10, 7.0},
    {"XAUUSD", 20, 5.0}, {"BTCUSD", 100, 0.0},
};

// A symbol without an entry gets no minimum distance and no commission.
TradingTerms terms_of(const Instrument& instrument) {
    for (const TradingTerms& terms : TERMS) {
        if (instrument.symbol == terms.symbol)
            return terms;
    }
    return {"", 0, 0.0};
}

Json symbol_info(const Instrument& instrument) {
    // 100,000 points per unit make a point of 0.00001. The tick is one point, so its value is the
    // point's value.
    const double point = 1 / instrument.points_per_unit();
    return {{"symbol", instrument.symbol},
            {"digits", instrument.digits},
            {"point", point},
            {"trade_tick_size", point},
            {"trade_tick_value", instrument.point_value_usd},
            {"volume_min", LOT_STEP},
            {"volume_max", 100.0},
            {"volume_step", LOT_STEP},
            {"spread", instrument.spread_points},
            {"stops_level", terms_of(instrument).stops_level}};
}

} // namespace

Result<Json> TradeDesk::answer(const QString& command, const Json& request) {
    if (command == "order.create")
        return _create(request);
    if (command == "position.create.magic")
        return _create_sized(request);
    if (command == "position.modify")
        return modify(_positions, request, "position");
    if (command == "position.close")
        return _close(request);
    if (command == "order.modify")
        return modify(_orders, request, "order");
    if (command == "order.cancel") {
        const std::int64_t ticket = first_integer(request, {"order"}).value_or(0);
        // `erase` returns how many rows it removed, so 0 means that no pending order has this
        // ticket.
        return _orders.erase(ticket) ? result(DONE, {{"order", ticket}})
                                     : invalid("ticket not found");
    }
    return _query(command, request);
}

Result<Json> TradeDesk::_query(const QString& command, const Json& request) const {
    if (command == "positions.list") {
        // These are copies of the stored rows, so the floating figures added below never get into
        // `_positions`.
        Json positions = listed(_positions, request);
        ListingPrices prices;
        for (Json& row : positions)
            _add_floating_figures(row, prices);
        return Json{{"positions", positions}};
    }
    if (command == "orders.pending")
        return Json{{"orders", listed(_orders, request)}};
    if (command == "history.get")
        return Json{{"items", deals_between(listed(_deals, request), request)}};
    if (command == "account.info") {
        double floating = 0;
        double margin = 0;
        ListingPrices prices;
        // Two open lots with a floating loss of 500 give an equity of 9,500, a margin of 2,000, a
        // free margin of 7,500 and a margin level of 475.
        for (const auto& [ticket, row] : _positions) {
            floating += _floating_profit(row, prices);
            margin += number(row, "volume") * MARGIN_PER_LOT;
        }
        const double equity = BALANCE + floating;
        Json account{{"login", ACCOUNT_NUMBER},
                     {"currency", "USD"},
                     {"balance", BALANCE},
                     {"equity", equity},
                     {"profit", floating},
                     {"margin", margin},
                     {"margin_free", equity - margin},
                     {"leverage", 100}};
        // Without an open position the margin is 0 and the level would divide by it, so the key is
        // left out.
        if (margin > 0)
            account["margin_level"] = equity / margin * 100;
        return Json{{"account", account}};
    }
    if (command == "broker.time") {
        const Moment now = _market.now();
        const Json context{{"valid", true},
                           {"utc_time_msc", now.utc_ms},
                           {"broker_time_msc", now.broker_ms()},
                           {"broker_utc_offset_sec", now.broker_offset()}};
        return Json{{"broker_time_context", context}};
    }
    if (command == "symbols.tradeable" || command == "symbols.list") {
        Json names = Json::array();
        for (const SymbolHistory& symbol : _market.symbols())
            names.push_back(symbol.name());
        return Json{{"symbols", names}};
    }
    if (command == "symbol.tick" || command == "symbol.info" || command == "symbol.costs")
        return _about_symbol(command, request);
    return fail("unknown command", "COMMAND_UNKNOWN");
}

Json TradeDesk::_symbol_info(const Instrument& instrument) const {
    Json info = symbol_info(instrument);
    if (_digits_unsaid.contains(instrument.symbol))
        info.erase("digits");
    return info;
}

Result<Json> TradeDesk::_about_symbol(const QString& command, const Json& request) const {
    const SymbolHistory* symbol = _market.find(first_text(request, {"symbol"}));
    if (!symbol)
        return fail("unknown symbol", "SYMBOL_UNKNOWN");
    const Instrument& instrument = symbol->instrument();
    if (command == "symbol.info")
        return Json{{"info", _symbol_info(instrument)}};
    if (command == "symbol.costs") {
        // With 3 or 5 digits a pip is ten points, otherwise one. At 5 digits, a point value of 1
        // USD and 0.1 lots give a pip value of 1 * 10 * 0.1 = 1.
        const int points_per_pip = instrument.digits == 3 || instrument.digits == 5 ? 10 : 1;
        // The commission is a cost and goes out negative: 7.0 in the terms becomes -7.0 here.
        return Json{
            {"pip_value", instrument.point_value_usd * points_per_pip * number(request, "lot")},
            {"commission_per_lot", -terms_of(instrument).commission_per_lot},
            {"symbol_info", _symbol_info(instrument)}};
    }
    const double price = _price(*symbol);
    const Json tick{{"symbol", symbol->name()},
                    {"bid", price},
                    {"ask", price},
                    {"last", price},
                    {"time_msc", _market.now().broker_ms()}};
    return Json{{"tick", tick}};
}

Json TradeDesk::listed_position(Json row) const {
    ListingPrices prices;
    _add_floating_figures(row, prices);
    return row;
}

void TradeDesk::_add_floating_figures(Json& row, ListingPrices& prices) const {
    // Must run before the lookup below, since it puts the symbol's price into `prices`. For a
    // symbol the market doesn't know it adds none, so the profit is 0 and `price_current` is left
    // out.
    row["profit"] = _floating_profit(row, prices);
    row["swap"] = 0.0;
    if (const auto price = prices.find(_market.find(first_text(row, {"symbol"})));
        price != prices.end())
        row["price_current"] = price->second;
}

// What the position has made at the current price, in USD.
double TradeDesk::_floating_profit(const Json& row, ListingPrices& prices) const {
    const SymbolHistory* symbol = _market.find(first_text(row, {"symbol"}));
    if (!symbol)
        return 0;
    // One listing works out a symbol's price once, so its rows agree with each other even if the
    // clock moves on meanwhile. `first` is true just when the symbol was not in the map yet.
    const auto [price, first] = prices.try_emplace(symbol, 0.0);
    if (first)
        price->second = _price(*symbol);
    const Instrument& instrument = symbol->instrument();
    const double direction = first_integer(row, {"type"}).value_or(0) == 0 ? 1 : -1;
    // A buy of 0.5 lots from 1.1000 to 1.1020, at 100,000 points per unit and 1 USD a point, has
    // moved 200 points and made 100 USD. A sell changes the sign.
    const double moved = (price->second - number(row, "price_open")) * direction;
    return round_to(moved * instrument.points_per_unit() * instrument.point_value_usd *
                        number(row, "volume"),
                    2);
}

Json TradeDesk::_create(const Json& request) {
    const SymbolHistory* symbol = _market.find(first_text(request, {"symbol"}));
    // The index in the list is the type number that the row stores; an unknown name gives -1 and
    // is refused.
    const qsizetype type = ORDER_TYPES.indexOf(first_text(request, {"order_type"}));
    const double volume = number(request, "volume");
    if (!symbol || type < 0 || volume <= 0)
        return invalid("invalid order");

    // The types from `buy_limit` on are pending: they keep the price asked for and wait in
    // `_orders`. A buy or sell fills at the current price, whatever price the request names.
    const bool is_pending = type >= ORDER_TYPES.indexOf("buy_limit");
    const double price = is_pending ? number(request, "price") : _price(*symbol);
    // Orders, positions and deals draw from one counter, so their tickets never coincide. Refused
    // requests have returned by now and use up no number.
    const std::int64_t ticket = ++_last_ticket;
    const Json row{{"ticket", ticket},
                   {"symbol", symbol->name()},
                   {"type", type},
                   {"volume", volume},
                   {"price_open", price},
                   {"sl", number(request, "sl")},
                   {"tp", number(request, "tp")},
                   {is_pending ? "time_setup_msc" : "time_msc", _market.now().broker_ms()},
                   {"magic", field(request, "magic")},
                   {"comment", field(request, "comment")}};
    (is_pending ? _orders : _positions)[ticket] = row;
    Json fields{{"order", ticket}, {"volume", volume}, {"price", price}};
    if (!is_pending)
        fields["deal"] = _add_deal(row, /*closes=*/false, volume, price);
    return result(is_pending ? PLACED : DONE, fields);
}

Json TradeDesk::_create_sized(Json request) {
    const SymbolHistory* symbol = _market.find(first_text(request, {"symbol"}));
    if (!symbol)
        return invalid("invalid order");
    const Instrument& instrument = symbol->instrument();
    const double loss_per_lot = std::abs(_price(*symbol) - number(request, "sl")) *
                                instrument.points_per_unit() * instrument.point_value_usd;
    // A stop at the current price would divide by zero below.
    if (loss_per_lot == 0)
        return invalid("invalid stops");
    request["order_type"] = first_text(request, {"side"});
    // A risk too small for the grid rounds to 0, as 2 / 500 = 0.004 does, and `_create` then
    // refuses the order.
    request["volume"] = round_to(number(request, "risk_amount") / loss_per_lot, LOT_DECIMALS);
    return _create(request);
}

Json TradeDesk::_close(const Json& request) {
    const auto found = _positions.find(first_integer(request, {"position"}).value_or(0));
    if (found == _positions.end())
        return invalid("position not found");
    Json& position = found->second;
    const double open = number(position, "volume");
    const double volume = first_number(request, {"volume"}).value_or(open);
    // Rounding removes binary residue: 0.3 - 0.1 falls a hair short of 0.2, and a later close of
    // 0.2 would then come out below zero and be refused. It also lets the tests for 0 below be
    // exact.
    const double left = round_to(open - volume, LOT_DECIMALS);
    if (volume <= 0 || left < 0)
        return invalid("invalid volume");

    const double price = _price(*_market.find(first_text(position, {"symbol"})));
    // Built before the row is erased, because `found` and `position` both refer to it and
    // `_add_deal` reads its symbol, side and opening price.
    const Json fields{{"position", found->first},
                      {"deal", _add_deal(position, /*closes=*/true, volume, price)},
                      {"price", price},
                      {"closed_volume", volume},
                      {"position_closed", left == 0}};
    if (left == 0)
        _positions.erase(found);
    else
        position["volume"] = left;
    return result(left == 0 ? DONE : DONE_PARTIAL, fields);
}

// Records the opening or closing of `volume` lots and returns the deal's own ticket; `position_id`
// ties it to the position. Profit is booked on closing alone, for the volume closed and not for
// what stays open.
std::int64_t TradeDesk::_add_deal(const Json& position, bool closes, double volume, double price) {
    const bool position_is_sell = is_truthy(field(position, "type"));
    double profit = 0;
    if (closes) {
        const Instrument& instrument = _market.find(first_text(position, {"symbol"}))->instrument();
        const double move = (price - number(position, "price_open")) * (position_is_sell ? -1 : 1);
        profit =
            round_to(move * instrument.points_per_unit() * instrument.point_value_usd * volume, 2);
    }
    const std::int64_t ticket = ++_last_ticket;
    // An opening deal has the position's side and a closing one the opposite: closing a buy is a
    // sell, type 1, and closing a sell is a buy, type 0.
    _deals[ticket] = {{"ticket", ticket},
                      {"position_id", field(position, "ticket")},
                      {"symbol", field(position, "symbol")},
                      {"type", position_is_sell != closes ? 1 : 0},
                      {"entry", closes ? 1 : 0},
                      {"reason", 0},
                      {"volume", volume},
                      {"price", price},
                      {"profit", profit},
                      {"commission", 0.0},
                      {"swap", 0.0},
                      {"comment", field(position, "comment")},
                      {"time", _market.now().broker_time()},
                      {"time_msc", _market.now().broker_ms()}};
    return ticket;
}

// The close of the last bar as of the market's current time, or 0 when there is no bar. Ticks,
// fills and floating profit all use it, with no spread between bid and ask.
double TradeDesk::_price(const SymbolHistory& symbol) const {
    const Bars bars = client_bars(symbol, {.limit = 1}, _market.now());
    return bars.empty() ? 0 : bars.back().close;
}

} // namespace morvane::standin
