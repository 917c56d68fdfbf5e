/*
 * Picks the engine for a selected account and carries out market orders, position changes and
 * closes for broker accounts; the base class answers those three calls with an unsupported error.
 * Each broker call first checks that the connection is ready and that its session belongs to the
 * gateway. Changes and closes are then completed from the position they name, the symbol is
 * resolved, and the request goes out through the client of AccountQueries. Successful replies to
 * changes and closes are topped up with the values that were sent.
 */
#include "trading/accounts/trade_engine.h"

#include "base/core/text.h"
#include "trading/accounts/account_queries.h"
#include "trading/commands/command_catalog.h"
#include "trading/model/row_readers.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Absorbs floating-point noise when volumes are compared: 0.1 + 0.2 is slightly more than 0.3, yet
// may still close a position of 0.3.
constexpr double VOLUME_TOLERANCE = 1e-9;

struct EngineNames {
    const char* account_type;
    const char* display_name;
};

// DataOnly leaves the switch and takes the names at the end, which also serve a kind that no case
// lists.
EngineNames names_of(TradeAccountKind kind) {
    switch (kind) {
    case TradeAccountKind::Broker:
        return {"broker-account", "Broker Account Trade Engine"};
    case TradeAccountKind::Remote:
        return {"remote-account", "Remote Account Trade Engine"};
    case TradeAccountKind::Demo:
        return {"morvane-demo", "Morvane Demo Trade Engine"};
    case TradeAccountKind::TarnixPlaceholder:
        return {"tarnix-placeholder", "TARNIX Placeholder Trade Engine"};
    case TradeAccountKind::DataOnly:
        break;
    }
    return {"morvane-data", "Morvane Data Trade Engine"};
}

Result<> check_ready(const TradeConnectionContext& connection) {
    if (!connection.is_ready())
        return fail("not connected");
    if (!is_broker_gateway_session(connection.session))
        return fail("Broker account is not connected to mv_broker.");
    return {};
}

// A level that the position does not mention stays absent.
PositionChange with_present_levels(PositionChange change, const PositionRow& position) {
    const Json fields = current_fields(position);
    for (const auto& [level, key] : {std::pair{&change.sl, "sl"}, {&change.tp, "tp"}}) {
        // Only a level the change leaves out is filled, so a level the caller sets, even 0, wins
        // over the position's. A negative level becomes 0.
        if (const auto present = as_number(field(fields, key)); present && !*level)
            *level = std::max(*present, 0.0);
    }
    return change;
}

// The positions already held are tried first, and the account is asked for a list only when a
// level is still missing. The listed row is applied to the original change, not to the half-filled
// one, so filled levels come from one row and are not mixed. If the listing fails or lacks the
// position, what the held row gave is kept.
PositionChange with_both_levels(const AccountQueries& account, const PositionChange& change) {
    const PositionRow* held =
        find_position(account.account().positions, change.ticket, change.symbol);
    const PositionChange completed = held ? with_present_levels(change, *held) : change;
    if (completed.sl && completed.tp)
        return completed;
    const auto fresh = account.positions_list(change.symbol);
    const PositionRow* listed =
        fresh ? find_position(*fresh, change.ticket, change.symbol) : nullptr;
    return listed ? with_present_levels(change, *listed) : completed;
}

// The gateway does not always repeat the levels that it has set.
void echo_level(double& level, Json& fields, const char* key, const char* alias,
                std::optional<double> sent) {
    // A reply that names the level under either key keeps its own value. Otherwise the typed
    // member and the JSON field are set together, so both tell the same level.
    if (!sent || fields.contains(key) || fields.contains(alias))
        return;
    level = *sent;
    fields[key] = *sent;
}

Result<PositionClose> with_close_context(const AccountQueries& account, PositionClose close) {
    // The caller's position volume may be signed: -0.5 counts as 0.5. A missing or unusable one
    // becomes 0, which below means unknown.
    const double believed = std::abs(close.position_volume.value_or(0));
    double open = is_positive_amount(believed) ? believed : 0;
    const bool is_complete = close.volume && close.side && open > 0;
    // A request that already has volume, side and position volume asks for no refresh; the others
    // let the lookup refresh when the position is missing.
    const auto position = account.find_open_position_snapshot(
        close.ticket, close.symbol, is_complete ? Refresh::Never : Refresh::WhenMissing);
    if (position) {
        // The larger volume counts: with 0.3 from the caller and 0.5 in the snapshot, open is 0.5
        // and a close of 0.4 passes. A side known from the snapshot replaces the caller's.
        open = std::max(open, position->volume);
        if (const auto side = known_side(*position))
            close.side = side;
    }

    // With no open volume known there is nothing to compare with, so an explicit close volume goes
    // on unchecked and without a position volume. Without one the close fails, with the lookup's
    // own error if the position was not found.
    if (open == 0) {
        close.position_volume.reset();
        if (close.volume)
            return close;
        return position ? fail("Position close volume is not available.") : fail(position.error());
    }
    close.position_volume = open;
    // No volume means a full close. From here on the volume is set on every successful return,
    // which echo_close relies on when it dereferences it.
    close.volume = close.volume.value_or(open);
    if (*close.volume > open + VOLUME_TOLERANCE)
        return fail("Close volume is greater than the current open position volume.");
    return close;
}

void echo_close(Json& fields, const PositionClose& sent) {
    // emplace leaves an existing key alone, so values that the gateway reported itself are not
    // overwritten.
    fields.emplace("requested_close_volume", *sent.volume);
    if (sent.position_volume)
        fields.emplace("position_volume", *sent.position_volume);
    if (sent.side)
        fields.emplace("position_side", side_name(*sent.side));
}

} // namespace

QString TradeEngine::account_type() const {
    return names_of(_selection.kind).account_type;
}

QString TradeEngine::display_name() const {
    return names_of(_selection.kind).display_name;
}

TradeEngineResult<OrderResult> TradeEngine::open_market_order(const AccountQueries&,
                                                              const OrderRequest&) const {
    return _unsupported(trade_command::ORDER_CREATE.name);
}

TradeEngineResult<OrderResult> TradeEngine::modify_position(const AccountQueries&,
                                                            const PositionChange&) const {
    return _unsupported(trade_command::POSITION_MODIFY.name);
}

TradeEngineResult<OrderResult> TradeEngine::close_position(const AccountQueries&,
                                                           const PositionClose&) const {
    return _unsupported(trade_command::POSITION_CLOSE.name);
}

std::unexpected<TradeError> TradeEngine::_unsupported(const char* command) const {
    return not_sent(format_text("{} does not support {}.", display_name(), command));
}

TradeEngineResult<OrderResult>
BrokerAccountTradeEngine::open_market_order(const AccountQueries& queries,
                                            const OrderRequest& request) const {
    const AccountSnapshot& account = queries.account();
    if (const auto ready = check_ready(account.connection); !ready)
        return not_sent(ready.error().message);
    if (!is_market_order(request.kind))
        return not_sent("Unsupported broker market side.");
    if (!is_positive_amount(request.volume))
        return not_sent("Invalid lot size.");

    OrderRequest order = request;
    order.symbol = account.symbols.resolve_trade_symbol(request.symbol);
    // The order goes out on the connection returned here, not on the one in the account snapshot.
    const auto connection =
        queries.ensure_connected(account.connection, order.symbol, StatusUpdates::Off);
    if (!connection)
        return not_sent(text_or(connection.error().message, "Broker gateway is not connected."));

    auto result = queries.client().order_create(*connection, order);
    // Success and errors that a new connection would not cure are returned as they are; only the
    // rest reach the reconnect below.
    if (result || !queries.client().gateway().error_needs_reconnect(result.error()))
        return result;
    // The reconnect comes before the delivery check, so it is attempted even when the order is not
    // repeated. With delivery unknown the first order may have been filled, and sending it again
    // could open a second position.
    const auto fresh = queries.ensure_connected(*connection, order.symbol, StatusUpdates::Off);
    if (result.error().delivery == Delivery::Unknown)
        return result;
    if (!fresh)
        return not_sent(text_or(fresh.error().message, result.error().message));
    return queries.client().order_create(*fresh, order);
}

TradeEngineResult<OrderResult>
BrokerAccountTradeEngine::modify_position(const AccountQueries& queries,
                                          const PositionChange& request) const {
    const AccountSnapshot& account = queries.account();
    if (const auto ready = check_ready(account.connection); !ready)
        return not_sent(ready.error().message);

    PositionChange change = with_both_levels(queries, request);
    // The symbol is resolved only after the lookup, which matches positions by the symbol of the
    // request.
    change.symbol = account.symbols.resolve_trade_symbol(request.symbol);
    auto result = queries.client().position_modify(account.connection, change);
    if (result) {
        echo_level(result->sl, result->fields, "sl", "stopLoss", change.sl);
        echo_level(result->tp, result->fields, "tp", "takeProfit", change.tp);
    }
    return result;
}

TradeEngineResult<OrderResult>
BrokerAccountTradeEngine::close_position(const AccountQueries& queries,
                                         const PositionClose& request) const {
    const AccountSnapshot& account = queries.account();
    if (const auto ready = check_ready(account.connection); !ready)
        return not_sent(ready.error().message);
    auto close = with_close_context(queries, request);
    if (!close)
        return not_sent(close.error().message);

    // As in modify_position, the trade symbol replaces the requested one only once the position
    // has been looked up.
    close->symbol = account.symbols.resolve_trade_symbol(request.symbol);
    auto result = queries.client().position_close(account.connection, *close);
    if (result)
        echo_close(result->fields, *close);
    return result;
}

std::shared_ptr<const TradeEngine> build_trade_engine(const SelectedTradeAccount& selection) {
    if (selection.is_broker())
        return std::make_shared<BrokerAccountTradeEngine>(selection);
    return std::make_shared<TradeEngine>(selection);
}

} // namespace morvane
