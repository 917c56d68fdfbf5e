/*
 * Takes trade requests made on a chart through their checks, the sizing and the send, and reports
 * each step in the status display. A risk trade is sized here or by the server, while a classic
 * order brings its own volume. Requests to the trading side run on workers with copied values, and
 * a second callback handles the answer. Opened positions of every path meet in _finalize_open,
 * which hands them to money management and the position_opened signal; a placed pending order is
 * recorded in the pending store instead. Demo pending orders and classic gateway orders share one
 * table against repeats.
 */
#include "trading/orders/order_entry.h"

#include "base/core/clock.h"
#include "base/core/numbers.h"
#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/trade_error_texts.h"
#include "trading/lines/classic_latency.h"
#include "trading/model/trade_traces.h"
#include "trading/orders/local_trade_math.h"

#include <QUuid>
#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// A second order with the same key is refused while fewer than 3 seconds have passed since the
// admitted one.
constexpr Millis PENDING_GUARD_WINDOW{3000};
// Must not be shorter than the window above: an entry dropped earlier would let a repeat through
// while it should still be refused.
constexpr Millis PENDING_GUARD_KEPT{7000};
// Added to the monotonic time at which the placement was answered: an answer at 5000 ms gives an
// ignore_until of 6200 ms.
constexpr Millis PENDING_IGNORE_AFTER_PLACING{1200};
const QString NOT_CONNECTED =
    "Not connected to a Trade Account. Select an account and wait for '-> Connected'.";

using PlanOrRefusal = std::expected<RiskTradePlan, RiskRefusal>;

// Keeps a message from ending in a bare colon when the error brought no text.
QString or_error(const QString& text) {
    return text.trimmed().isEmpty() ? QString("error") : text;
}

QString capitalised(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

QString side_label(Side side) {
    return side_name(side).toUpper();
}

QString kind_label(OrderKind kind) {
    return order_kind_name(kind).replace('_', ' ').toUpper();
}

QString money(double value) {
    return fixed_text(value, 2);
}

QString ticket_text(const OrderResult& result) {
    if (QString named = trade_result_ticket_text(result.fields); !named.isEmpty())
        return named;
    // The first that is not 0 of position, order and deal is taken: position 0, order 812 and deal
    // 900 give 812. If that one is not positive, the text is empty and the message leaves the
    // ticket out.
    const Ticket ticket =
        result.position ? result.position : (result.order ? result.order : result.deal);
    return ticket > 0 ? QString::number(ticket) : QString();
}

// What a reply names as its ticket: the position, else the ticket, the order or the deal.
Ticket named_ticket(const OrderResult& result) {
    if (result.position > 0)
        return result.position;
    if (const auto ticket = as_integer(field(result.fields, "ticket")); ticket && *ticket > 0)
        return *ticket;
    return result.order > 0 ? result.order : result.deal;
}

// For traces, which show the shape of a reply without its values. Whatever is no object gives an
// empty array.
Json sorted_keys(const Json& record) {
    std::vector<std::string> keys;
    if (record.is_object()) {
        for (const auto& item : record.items())
            keys.push_back(item.key());
    }
    std::ranges::sort(keys);
    return keys;
}

// A classic order's answer, with how long the send itself took.
struct ClassicSend {
    // A failed order is kept in here, not in the worker's own result, so that its elapsed time
    // still reaches the trace.
    Result<OrderResult> sent;
    Millis elapsed{0};
};

bool is_broker_account_key(const QString& key) {
    // Three forms of the key count, in any case: broker as a later part, as the first part, or
    // right after trade-account. An empty key matches none of them, so an open without an account
    // key is set up like one of a non-broker account.
    const QString lower = key.trimmed().toLower();
    return lower.contains(":broker:") || lower.startsWith("broker:") ||
           lower.startsWith("trade-account:broker");
}

// Gathers the symbol's data and the account's values on a worker, then sizes the trade.
PlanOrRefusal fetch_and_plan(const AccountQueries& queries, RiskTradeInputs in) {
    // Each refusal ends the gathering at once, so the later queries are not sent. The inputs are a
    // copy of the caller's and are filled in as the answers come.
    const auto refused = [](QString text) { return std::unexpected(RiskRefusal{std::move(text)}); };
    const auto tick = queries.symbol_tick(in.symbol);
    if (!tick)
        return refused(QString("Cannot fetch live price for %1: %2")
                           .arg(in.symbol, or_error(tick.error().message)));
    in.tick = {tick->bid, tick->ask, tick->last};
    const auto info = queries.symbol_info(in.symbol);
    if (!info)
        return refused(QString("Cannot fetch symbol info for %1: %2")
                           .arg(in.symbol, or_error(info.error().message)));
    in.info = *info;
    const auto costs = queries.symbol_costs(in.symbol, 1.0);
    // Costs that cannot be fetched are passed over when local math is known for the symbol; the
    // sizing then gets the inputs without them. With neither source the trade is refused here.
    if (costs)
        in.costs = *costs;
    else if (!in.local)
        return refused(QString("Cannot fetch pip value for %1: %2")
                           .arg(in.symbol, or_error(costs.error().message)));
    // A fixed risk is already an amount of money; only a share of the account needs the equity and
    // balance, so the fixed mode saves this query and cannot fail on it.
    if (in.settings.risk_mode == RiskMode::Percent) {
        const auto account = queries.client().account_info(queries.account().connection);
        if (!account)
            return refused(QString("Cannot fetch account info for percent risk mode: %1")
                               .arg(or_error(account.error().message)));
        in.equity = account->equity;
        in.balance = account->balance;
    }
    return plan_risk_trade(in);
}

} // namespace

QString open_trade_kind_name(OpenTradeKind kind) {
    // There is no default case, so that a compiler can warn when a kind is added without a name.
    switch (kind) {
    case OpenTradeKind::Magic:
        return "magic";
    case OpenTradeKind::Parallel:
        return "parallel";
    case OpenTradeKind::Classic:
        break;
    }
    return "classic";
}

QString trade_open_comment(OpenTradeKind kind) {
    // open_trade_kind_from_comment reads the kind back out of this text, so the prefix and the
    // kind names must change in both places together.
    return "Morvane-" + open_trade_kind_name(kind);
}

// One risk trade on its way from the request to the opened position. It is copied into each worker
// and each posted step, so that the symbol and account key fixed by the checks stay with the trade
// even if the trader selects another account before the answer comes. The tag and start time are
// filled in just before the send.
struct OrderEntry::RiskRequest {
    int chart_id = 0;
    RiskSource source = RiskSource::Magic;
    RiskOrderType order_type = RiskOrderType::Market;
    double stop = 0;
    // Empty when the caller gave none or gave a value that is not finite.
    std::optional<double> entry;
    QString symbol;
    SelectedTradeAccount selection;
    TradeConnectionContext connection;
    QString account_key;
    QString client_tag;
    Millis started{0};

    OpenTradeKind kind() const {
        return source == RiskSource::Parallel ? OpenTradeKind::Parallel : OpenTradeKind::Magic;
    }
    QString src() const { return capitalised(risk_source_name(source)); }
};

OrderEntry::OrderEntry(Parts parts, QObject* parent) : QObject(parent), _parts(std::move(parts)) {}

bool OrderEntry::can_trade() const {
    // A hint for the moment only: the same check runs again when a request is carried out, since
    // the selection can change in between.
    return _account && trade_account_can_trade(_account->selection(), _parts.gates);
}

void OrderEntry::request_magic_trade(int chart_id, std::optional<double> entry, double stop,
                                     RiskOrderType order_type) {
    RiskRequest request{.chart_id = chart_id, .order_type = order_type, .stop = stop};
    // A NaN or infinite entry counts as none given, so that it does not reach the sizing.
    if (entry && std::isfinite(*entry))
        request.entry = entry;
    // Posted, so that the caller returns before any check runs or any message is shown. A classic
    // order, by contrast, starts within the caller's own call.
    _parts.scheduler.post(this, [this, request] { _execute_risk_trade(request); });
}

void OrderEntry::request_parallel_trade(int chart_id, double stop) {
    const RiskRequest request{.chart_id = chart_id, .source = RiskSource::Parallel, .stop = stop};
    _parts.scheduler.post(this, [this, request] { _execute_risk_trade(request); });
}

void OrderEntry::request_classic_order(int chart_id, const ClassicOrder& order) {
    _execute_classic(chart_id, order);
}

// Runs the checks from the selection to the risk value, each ending the request before a tag or an
// order exists, and then takes one of two ways: a server-sized trade is planned and sent right
// here, any other is planned on a worker and sent from its answer.
void OrderEntry::_execute_risk_trade(RiskRequest request) {
    // A stop that is zero, negative or not finite ends the request without a message.
    if (!std::isfinite(request.stop) || request.stop <= 0)
        return;
    request.selection = _account ? _account->selection() : SelectedTradeAccount{};
    // Everything below uses the account without another check, so it rests on this gate coming
    // first and refusing the empty selection that stands in when there is no account.
    if (!trade_account_can_trade(request.selection, _parts.gates)) {
        _show(selected_trade_account_unavailable_message(request.selection, _parts.gates),
              Millis(9000), StatusKind::Error);
        return;
    }
    // No value means that there are no charts or that this one gave no symbol, and the request
    // ends silently. A symbol that is merely blank is the trader's to choose, and gets a message
    // below.
    const std::optional<QString> symbol = _chart_symbol(request.chart_id);
    if (!symbol)
        return;
    request.symbol = symbol->trimmed().toUpper();
    if (request.symbol.isEmpty()) {
        _show("Select a symbol first.", Millis(7000), StatusKind::Error);
        return;
    }
    if (const QString refusal = _account->symbol_refusal(request.symbol); !refusal.isEmpty()) {
        _show(refusal, Millis(9000), StatusKind::Error);
        return;
    }
    request.connection = _account->connection();
    if (!request.connection.is_ready()) {
        _show(NOT_CONNECTED, Millis(10000), StatusKind::Error);
        return;
    }
    if (lacks_remote_session(request.selection, request.connection.session)) {
        _show(remote_account_not_connected_message(request.selection), Millis(9000),
              StatusKind::Error);
        return;
    }
    RiskTradeInputs inputs{.symbol = request.symbol,
                           .source = request.source,
                           .order_type = request.order_type,
                           .stop = request.stop,
                           .entry = request.entry};
    // Read at the moment of the trade, so that the settings saved last apply.
    inputs.settings = read_money_management_payload(_parts.state);
    // Written as a negated comparison so that a NaN is refused together with zero and negative
    // values.
    if (!(inputs.settings.risk_value > 0)) {
        _show("Money Management risk is zero. Set a valid risk value first.", Millis(12000),
              StatusKind::Error);
        return;
    }
    inputs.local = _parts.local_math.math_for(request.symbol);
    inputs.chart_last = _chart_last_price(request.chart_id);
    // Fixed now and carried along, so that the opened position is filed under the account that was
    // selected when the trade was checked.
    request.account_key = request.selection.monitor_account_key().value_or(QString());
    const AccountTrading trading = _account->trading();

    // A market order outside a demo session goes out as an amount of money to risk, and the server
    // works out the volume. A pending order, or any order in a demo session, is sized here first
    // from fetched prices.
    inputs.server_sized =
        request.order_type == RiskOrderType::Market && !is_demo_session(request.connection.session);
    if (inputs.server_sized) {
        // The server sizes it from what is known here; nothing is fetched.
        if (inputs.chart_last <= 0)
            inputs.chart_last = request.entry.value_or(0.0);
        inputs.fallback_digits = _account->live_trade_price_digits(request.symbol);
        if (inputs.settings.risk_mode == RiskMode::Percent) {
            // Taken from the last poll, since this way has no worker on which to wait for a query.
            // Before the first values have come, a percent risk has nothing to be a share of, and
            // the trade is refused.
            const std::optional<TradeAccountInfo> values = _account->polled_account_info();
            if (!values) {
                _show("Cannot fetch account info for percent risk mode: error", Millis(12000),
                      StatusKind::Error);
                return;
            }
            inputs.equity = values->equity;
            inputs.balance = values->balance;
        }
        const PlanOrRefusal plan = plan_risk_trade(inputs);
        if (!plan) {
            _show(plan.error().message, plan.error().duration, StatusKind::Error);
            return;
        }
        _send_server_sized(request, *plan, trading);
        return;
    }

    _show(QString("Calculating %1 trade size for %2 ...")
              .arg(risk_source_name(request.source), request.symbol),
          Millis(5000));
    // The answer has two layers. The outer one fails when the worker could not finish its job; the
    // inner one holds a refusal from the sizing, which brings its own text and display time. Both
    // must be checked before the plan is used.
    _parts.workers.run(
        this,
        [trading, inputs](std::stop_token stop) -> Result<PlanOrRefusal> {
            return fetch_and_plan(trading.queries().stoppable_by(stop), inputs);
        },
        [this, request, trading](Result<PlanOrRefusal> planned) {
            if (!planned) {
                _show(QString("%1 trade could not be completed: %2")
                          .arg(request.src(), planned.error().message),
                      Millis(12000), StatusKind::Error);
                return;
            }
            if (!*planned) {
                _show(planned->error().message, planned->error().duration, StatusKind::Error);
                return;
            }
            _send_planned(request, **planned, trading);
        });
}

// The common step after sizing on a worker: it tags the request and starts its clock, so the time
// measured from here leaves out the fetching and the sizing, and then sends by order type.
void OrderEntry::_send_planned(const RiskRequest& planned_request, const RiskTradePlan& plan,
                               const AccountTrading& trading) {
    RiskRequest request = planned_request;
    request.client_tag = _new_client_tag(risk_source_name(request.source));
    request.started = _parts.clock.monotonic();
    if (request.order_type == RiskOrderType::Market)
        _send_client_sized(request, plan, trading);
    else
        _send_pending(request, plan, trading);
}

// Sends the target risk instead of a volume. The plan supplies the side, the stop and the amount;
// the volume, price and final levels are known only from the reply.
void OrderEntry::_send_server_sized(const RiskRequest& planned_request, const RiskTradePlan& plan,
                                    const AccountTrading& trading) {
    RiskRequest request = planned_request;
    request.client_tag = _new_client_tag(risk_source_name(request.source));
    request.started = _parts.clock.monotonic();
    // The plan does not carry the caps, the boost and the default take-profit switch, so they are
    // read here once more. The amount to risk still comes from the plan.
    const MoneyManagementPayload settings = read_money_management_payload(_parts.state);
    magic_trace_log("magic_market_preflight",
                    {{"trace_id", request.client_tag},
                     {"source", risk_source_name(request.source)},
                     {"symbol", request.symbol},
                     {"side", side_name(plan.side)},
                     {"trade_type", "market"},
                     {"account_key", request.account_key},
                     {"proxy_account_id", request.connection.account_id},
                     {"host", request.connection.host},
                     {"port", request.connection.port},
                     {"session_tail", session_tail(request.connection.session)},
                     {"target_risk", plan.target_risk},
                     {"stop", plan.stop}});
    // Shown for information: the order below carries the switch and its R value, not this price,
    // and the reply says which take-profit was set.
    const QString tp =
        plan.take_profit ? " with default TP " + general_number_text(*plan.take_profit) : "";
    _show(QString("Sending %1 %2 with SL %3%4 (target risk %5) ...")
              .arg(side_label(plan.side), request.symbol, general_number_text(plan.stop), tp,
                   money(plan.target_risk)),
          Millis(9000));
    // The symbol sent is the one the account trades it under; the messages and the follow-up keep
    // the symbol of the request.
    const MagicOrderRequest order{
        .symbol = trading.queries().account().symbols.resolve_trade_symbol(request.symbol),
        .side = plan.side,
        .risk_amount = plan.target_risk,
        .stop_loss = plan.stop,
        .default_tp_enabled = settings.default_tp_enabled,
        .default_tp_r = settings.default_tp_value,
        .min_lot_loss_cap_pct = settings.min_lot_loss_cap_pct,
        .lot_002_upgrade_cap_pct = settings.lot_002_upgrade_cap_pct,
        .boost_pct = settings.boost_pct,
        .source = risk_source_name(request.source),
        .comment = trade_open_comment(request.kind()),
        .client_tag = request.client_tag};
    _parts.workers.run(
        this,
        [trading, order,
         connection = request.connection](std::stop_token stop) -> Result<MarketOpenResult> {
            const AccountQueries queries = trading.queries().stoppable_by(stop);
            // The connection was captured when the request was checked and may have gone stale
            // since. The order is sent with the context returned here, not with the captured one,
            // and a failure at this point means that no order was sent.
            const auto ready =
                queries.ensure_connected(connection, order.symbol, StatusUpdates::Off);
            if (!ready) {
                const QString why = ready.error().message.trimmed().isEmpty()
                                        ? QString("broker gateway is connecting")
                                        : ready.error().message;
                return fail("Runtime readiness failed: " + why);
            }
            const auto sent = queries.client().position_create_magic(*ready, order);
            if (!sent)
                return fail(trade_user_error_message(sent.error()));
            // The side is the requested one, as no position row is fetched here. _setup_after_open
            // therefore lets a type in the reply override it.
            MarketOpenResult open;
            open.reply = *sent;
            open.position = sent->position;
            open.side = order.side;
            open.volume = sent->volume;
            open.price_open = sent->price;
            open.sl = sent->sl;
            open.tp = sent->tp;
            return open;
        },
        [this, request, plan](Result<MarketOpenResult> result) {
            // Written for failures as well, under the trace_id of the preflight entry, so that the
            // two can be paired in the log.
            magic_trace_log("magic_ui_result",
                            {{"trace_id", request.client_tag},
                             {"ok", result.has_value()},
                             {"err", result ? QString() : result.error().message}});
            if (!result) {
                _show(QString("%1 trade could not be completed: %2")
                          .arg(request.src(), result.error().message),
                      Millis(15000), StatusKind::Error);
                return;
            }
            // A reply without a volume shows a dash, since on this way no volume was worked out
            // here that could be shown instead.
            const QString volume =
                result->volume > 0 ? general_number_text(result->volume) : QString("-");
            const QString ticket = ticket_text(result->reply);
            _show(QString("%1 %2 opened: %3 %4%5")
                      .arg(request.src(), side_label(plan.side), volume, request.symbol,
                           ticket.isEmpty() ? QString() : " #" + ticket),
                  Millis(15000));
            // Posted, so that the message is out before the chart and money management take up the
            // position. The open is copied, because the result does not outlive this callback.
            _parts.scheduler.post(this, [this, request, open = *result] {
                _finalize_open(request.chart_id, request.symbol, open, request.account_key,
                               request.kind(), {request.client_tag, request.started});
            });
        });
}

void OrderEntry::_send_client_sized(const RiskRequest& request, const RiskTradePlan& plan,
                                    const AccountTrading& trading) {
    // Read without a check, so only a plan that carries a volume may come here; _send_pending has
    // the same condition.
    const double volume = plan.volume->volume;
    const QString tp = plan.take_profit ? " TP " + general_number_text(*plan.take_profit) : "";
    _show(QString("Sending %1 %2 %3 with SL %4%5 (target risk %6, actual %7) ...")
              .arg(side_label(plan.side), general_number_text(volume), request.symbol,
                   general_number_text(plan.stop), tp, money(plan.target_risk),
                   money(plan.volume->actual_risk)),
          Millis(9000));
    // The planned levels go along as expectations. A missing take-profit is passed as 0.
    const MarketOpenRequest order{.symbol = request.symbol,
                                  .side = plan.side,
                                  .volume = volume,
                                  .comment = trade_open_comment(request.kind()),
                                  .expected_price = plan.entry,
                                  .expected_sl = plan.stop,
                                  .expected_tp = plan.take_profit.value_or(0.0)};
    // The sleep function is copied into the worker along with the order, so that the work does not
    // reach back into this object while it runs.
    _parts.workers.run(
        this,
        [trading, order, sleep = _parts.sleep](std::stop_token stop) -> Result<MarketOpenResult> {
            auto opened = open_market_position(trading.stoppable_by(stop), order, sleep);
            if (!opened)
                return fail(trade_user_error_message(opened.error()));
            return std::move(*opened);
        },
        [this, request, plan](Result<MarketOpenResult> result) {
            _apply_market_result(request, plan, std::move(result));
        });
}

void OrderEntry::_apply_market_result(const RiskRequest& request, const RiskTradePlan& plan,
                                      Result<MarketOpenResult> result) {
    if (!result) {
        _show(QString("%1 trade could not be completed: %2")
                  .arg(request.src(), result.error().message),
              Millis(15000), StatusKind::Error);
        return;
    }
    MarketOpenResult open = std::move(*result);
    // A reply that names no volume takes the planned one, so that the later steps do not meet a
    // position of size 0.
    if (!(open.volume > 0))
        open.volume = plan.volume->volume;
    // When the position does not run the planned way, the text says sent instead of opened and
    // gives the reported volume. With 0.10 planned and 0.30 reported, a mismatch shows the 0.30,
    // while a normal open shows the planned 0.10.
    QString text =
        open.direction_mismatch
            ? QString("%1 %2 sent: %3 %4")
                  .arg(request.src(), side_label(plan.side),
                       open.volume > 0 ? general_number_text(open.volume) : "-", request.symbol)
            : QString("%1 %2 opened: %3 %4")
                  .arg(request.src(), side_label(plan.side),
                       general_number_text(plan.volume->volume), request.symbol);
    // The order's number stands in when the position is not known; if neither is positive, the
    // message goes without a ticket.
    const Ticket ticket = open.position ? open.position : open.reply.order;
    if (ticket > 0)
        text += " #" + QString::number(ticket);
    // The open itself succeeded, but its stop was not applied, and the trader has to learn that
    // from the same message. A skip without a reason is reported as an update of a netting
    // position.
    if (open.sl_apply_skipped)
        text +=
            " | SL skipped: " + (open.sl_apply_error.isEmpty() ? QString("netting position updated")
                                                               : open.sl_apply_error);
    _show(text, Millis(15000));
    _parts.scheduler.post(this, [this, request, open] {
        _finalize_open(request.chart_id, request.symbol, open, request.account_key, request.kind(),
                       {request.client_tag, request.started});
    });
}

// The meeting point of server-sized, client-sized and classic opens. The sync burst does not
// depend on how the setup ended: it also runs when _setup_after_open returned early, as for a
// broker account or a reply without a ticket.
void OrderEntry::_finalize_open(int chart_id, const QString& symbol, const MarketOpenResult& open,
                                const QString& account_key, OpenTradeKind kind,
                                const Trace& trace) {
    _setup_after_open(chart_id, symbol, open, account_key, kind, trace);
    if (_follow_up)
        _follow_up->kick_sync_burst();
    if (kind == OpenTradeKind::Parallel) {
        // The draft goes one turn later, and whether there are charts is asked only then. Drafts
        // of magic and classic trades are left alone.
        _parts.scheduler.post(this, [this, chart_id] {
            if (_charts)
                _charts->clear_parallel_draft(chart_id);
        });
    }
}

// Shows the new position on its chart and in the live trades, and hands it to money management,
// one turn later; a broker account's positions come through its stream and polls instead.
void OrderEntry::_setup_after_open(int chart_id, const QString& given_symbol,
                                   const MarketOpenResult& open, const QString& account_key,
                                   OpenTradeKind kind, const Trace& trace) {
    const QString symbol = given_symbol.trimmed().toUpper();
    const QString side = side_name(open.side);
    const Json& reply = open.reply.fields;
    // Traced before the first abort, so that each open leaves at least this entry, together with
    // the reason why it went no further.
    _trace("setup_enter", trace, chart_id,
           {{"symbol", symbol},
            {"side", side},
            {"volume", open.volume},
            {"open_trade_kind", open_trade_kind_name(kind)},
            {"result_keys", sorted_keys(reply)}});
    if (chart_id <= 0)
        return _trace("setup_abort_no_chart", trace, chart_id);
    if (symbol.isEmpty())
        return _trace("setup_abort_no_symbol", trace, chart_id);
    if (is_broker_account_key(account_key)) {
        return _trace("setup_skip_broker_trade_rays", trace, chart_id,
                      {{"symbol", symbol},
                       {"side", side},
                       {"volume", open.volume},
                       {"account_key", account_key},
                       {"open_trade_kind", open_trade_kind_name(kind)},
                       {"result_position", open.position},
                       {"result_order", open.reply.order},
                       {"result_deal", open.reply.deal}});
    }
    // A ticket that is not positive is stored as 0, which sends it to the provisional branch
    // below. The open time is cut from milliseconds to whole seconds: 5500 becomes 5.
    OpenedPosition position{.chart_id = chart_id,
                            .symbol = symbol,
                            .side = open.side,
                            .volume = open.volume,
                            .ticket = open.position > 0 ? open.position : 0,
                            .entry = open.price_open,
                            .account_key = account_key,
                            .kind = kind,
                            .comment = open.comment.trimmed(),
                            .open_time = open.time_msc / 1000};
    // Without the position's row, the reply's type says which way it went.
    if (const auto type = as_integer(field(reply, "type")); !open.row && (type == 0 || type == 1))
        position.side = *type == 0 ? Side::Buy : Side::Sell;
    // A level that is not positive means that none is set, so the field stays empty instead of
    // placing a line at price 0.
    if (open.sl > 0)
        position.sl = open.sl;
    if (open.tp > 0)
        position.tp = open.tp;
    if (position.ticket <= 0) {
        // No seed at all ends the setup, as the position could not be told from others. An empty
        // seed does not: the reply still counts as a queued open, and only its name has to come
        // from elsewhere.
        const std::optional<QString> seed = queued_open_seed(reply);
        if (!seed) {
            return _trace("setup_abort_no_ticket", trace, chart_id,
                          {{"symbol", symbol},
                           {"open_trade_kind", open_trade_kind_name(kind)},
                           {"order", open.reply.order},
                           {"deal", open.reply.deal},
                           {"result_id", field(reply, "id")},
                           {"data", field(reply, "data")}});
        }
        QString name = *seed;
        // The name falls back from the seed to the trace id, and then to symbol, side and time
        // joined by colons. A clock at 12345 ms gives 12.345 as the last part, so that two opens
        // of the same symbol and side get different names unless they share the millisecond.
        if (name.isEmpty())
            name = trace.id.trimmed();
        if (name.isEmpty())
            name = QStringList{symbol, side_name(position.side),
                               QString::number(_parts.clock.now_ms() / 1000.0, 'f', 3)}
                       .join(':');
        position.ticket = classic_provisional_ticket(name);
        position.provisional = true;
        // The provisional ticket is no number of the account's. The tickets listed at this moment
        // are kept with it, so that whoever reads the record can tell them from tickets that
        // appear later.
        if (_latency) {
            ProvisionalVisual record{.trace_id = trace.id,
                                     .chart_id = chart_id,
                                     .symbol = symbol,
                                     .side = side_name(position.side),
                                     .volume = open.volume,
                                     .created_ms = _parts.clock.now_ms()};
            if (!account_key.trimmed().isEmpty())
                record.account_key = account_key.trimmed();
            if (_account) {
                const AccountTrading trading = _account->trading();
                for (const PositionRow& row : trading.queries().account().positions)
                    record.known_live_tickets.push_back(row.ticket);
            }
            _latency->add_provisional_visual(position.ticket, std::move(record));
        }
        _trace("setup_provisional_ticket", trace, chart_id,
               {{"symbol", symbol},
                {"ticket", position.ticket},
                {"side", side_name(position.side)},
                {"volume", open.volume},
                {"data", field(reply, "data")}});
    }
    // A reply without an opening price takes the chart's last one, which is near enough to draw
    // with but need not be the price of the fill. Without either there is no place for the lines,
    // and the setup ends.
    if (!(position.entry > 0))
        position.entry = _chart_last_price(chart_id);
    if (!(position.entry > 0)) {
        return _trace("setup_abort_no_entry", trace, chart_id,
                      {{"symbol", symbol},
                       {"ticket", position.ticket},
                       {"price", field(reply, "price")},
                       {"price_open", field(reply, "price_open")}});
    }
    // Comes after the provisional branch because the context is filed under the ticket, which must
    // be final by now. It comes before the post, so that the posted step finds the context in
    // place.
    if (_latency && !trace.id.isEmpty()) {
        _latency->add_context(position.ticket, {.trace_id = trace.id,
                                                .started = trace.started,
                                                .chart_id = chart_id,
                                                .symbol = symbol,
                                                .side = side_name(position.side)});
    }
    // The position is copied, as this method has returned by the time the step runs. Money
    // management is told before the signal goes out, so listeners meet a position that it has
    // already been given.
    _parts.scheduler.post(this, [this, position, trace] {
        _trace("create_lines_call", trace, position.chart_id,
               {{"symbol", position.symbol},
                {"ticket", position.ticket},
                {"entry", position.entry},
                {"side", side_name(position.side)},
                {"volume", position.volume}});
        if (_follow_up)
            _follow_up->position_opened(position);
        Q_EMIT position_opened(position);
    });
}

void OrderEntry::_trace(const QString& event, const Trace& trace, int chart_id, Json fields) const {
    // Checked here for all callers, so that they can trace without asking whether there is a
    // latency log.
    if (!_latency || !_latency->is_enabled())
        return;
    // Callers without fields pass none, which arrives as no object. The id and chart are set
    // afterwards and so replace fields of the same name.
    if (!fields.is_object())
        fields = Json::object();
    fields["trace_id"] = trace.id;
    fields["chart_id"] = chart_id;
    _latency->trace(event, fields);
}

// Places a limit or stop order that was sized here, and turns the answer into the stored pending
// record. Nothing is recorded before the order is confirmed, so a failure leaves no record to
// clear.
void OrderEntry::_send_pending(const RiskRequest& request, const RiskTradePlan& plan,
                               const AccountTrading& trading) {
    const double volume = plan.volume->volume;
    const bool on_demo = is_demo_session(request.connection.session);
    // Prices are rounded to the symbol's digits before they become text, so that tiny differences
    // in calculation do not make two orders of one: with 2 digits, 1.2301 and 1.2304 give the same
    // part. A missing level reads as 0.
    const auto level = [&](std::optional<double> price) {
        return QString::number(price ? round_to(*price, plan.digits) : 0.0, 'g', 17);
    };
    // Two orders are the same only when all eight parts agree; a changed stop or volume makes a
    // new order, which is admitted at once.
    const QString key =
        QStringList{request.account_key,     request.connection.session,
                    request.symbol,          order_kind_name(plan.kind),
                    level(plan.order_price), QString::number(round_to(volume, 8), 'g', 17),
                    level(plan.stop),        level(plan.take_profit)}
            .join('|');
    // The test for demo must come first: the guard also records the key it admits, and orders
    // outside a demo session are not to be entered in the table.
    if (on_demo && !_demo_guard_admits(key)) {
        _show("Pending order is already being placed. Waiting for confirmation...", Millis(6000),
              StatusKind::Error);
        return;
    }
    const QString tp = plan.take_profit ? " TP " + general_number_text(*plan.take_profit) : "";
    _show(QString("Placing %1 %2 %3 @ %4 with SL %5%6 ...")
              .arg(kind_label(plan.kind), general_number_text(volume), request.symbol,
                   general_number_text(plan.order_price), general_number_text(plan.stop), tp),
          Millis(9000));
    const OrderRequest order{.symbol = request.symbol,
                             .kind = plan.kind,
                             .volume = volume,
                             .price = plan.order_price,
                             .sl = plan.stop,
                             .tp = plan.take_profit,
                             .comment = trade_open_comment(request.kind())};
    _parts.workers.run(
        this,
        [trading, order](std::stop_token stop) -> Result<OrderResult> {
            auto placed = trading.stoppable_by(stop).order_create(order);
            if (!placed)
                return fail(trade_user_error_message(placed.error()));
            return *placed;
        },
        [this, request, plan, key, on_demo](Result<OrderResult> placed) {
            if (!placed) {
                // Frees the key, so that a failed order can be tried again at once without waiting
                // for the window to end. For an order that was not entered this does nothing.
                _demo_pending_sent.remove(key);
                _show(QString("%1 pending order could not be placed: %2")
                          .arg(request.src(), placed.error().message),
                      Millis(15000), StatusKind::Error);
                return;
            }
            // Wall-clock time serves for the stored moments. The ignore mark below uses the
            // monotonic clock instead, so that a change of the system time neither stretches nor
            // cuts it.
            const EpochMillis now = _parts.clock.now_ms();
            PendingOrderState state{
                .client_tag = request.client_tag,
                .chart_id = request.chart_id,
                .symbol = request.symbol,
                .side = plan.side,
                .volume = plan.volume->volume,
                .broker_volume = plan.volume->volume,
                .trade_type = request.order_type,
                .order_kind = plan.kind,
                .price = plan.order_price,
                .sl = plan.stop,
                .tp = plan.take_profit,
                .account_key = request.account_key,
                .comment = trade_open_comment(request.kind()),
                .order_ticket = placed->order ? placed->order : placed->position,
                .created_ms = now,
                .placed_ms = now,
                .ignore_until = _parts.clock.monotonic() + PENDING_IGNORE_AFTER_PLACING,
                .risk_sizing_meta = plan.risk_sizing_meta};
            // Stored before the follow-up is told, so that the order can already be found among
            // the pending ones when the follow-up acts on it.
            _parts.pending.put(state);
            if (_follow_up) {
                _follow_up->pending_order_placed(state, on_demo);
                _follow_up->kick_sync_burst();
            }
            QString text = QString("%1 %2 placed: %3 %4 @ %5 | risk %6/%7")
                               .arg(request.src(), kind_label(plan.kind),
                                    general_number_text(plan.volume->volume), request.symbol,
                                    general_number_text(plan.order_price),
                                    money(plan.volume->actual_risk), money(plan.target_risk));
            // The ticket is the order's number, else the position's; 0 means that the reply named
            // neither, and the text leaves it out.
            if (state.order_ticket != 0)
                text += " | ticket=" + QString::number(state.order_ticket);
            _show(text, Millis(15000));
        });
}

// Admits an order and records it in one call, so it must be asked once per send. A refused repeat
// does not renew the time: after an order admitted at 0 ms, one at 2900 is refused and one at 3000
// is admitted.
bool OrderEntry::_demo_guard_admits(const QString& key) {
    const Millis now = _parts.clock.monotonic();
    // Sweeps old entries at each call, so that the table does not grow with the orders of a long
    // run. Erasing gives the next position, so the loop steps on by itself only when an entry is
    // kept.
    for (auto it = _demo_pending_sent.begin(); it != _demo_pending_sent.end();) {
        if (now - it.value() > PENDING_GUARD_KEPT)
            it = _demo_pending_sent.erase(it);
        else
            ++it;
    }
    if (const auto sent = _demo_pending_sent.constFind(key);
        sent != _demo_pending_sent.cend() && now - sent.value() < PENDING_GUARD_WINDOW)
        return false;
    _demo_pending_sent.insert(key, now);
    return true;
}

// Checks and sends a market order with the volume the trader gave. There is no sizing and no risk
// setting here; the trace runs from the request through the send to the setup of the position,
// under one id.
void OrderEntry::_execute_classic(int chart_id, ClassicOrder order) {
    const SelectedTradeAccount selection =
        _account ? _account->selection() : SelectedTradeAccount{};
    // As for a risk trade, the account is used below without another check and rests on this gate.
    if (!trade_account_can_trade(selection, _parts.gates)) {
        _show(selected_trade_account_unavailable_message(selection, _parts.gates), Millis(8000),
              StatusKind::Error);
        return;
    }
    order.symbol = order.symbol.trimmed().toUpper();
    const Trace trace{_new_client_tag("classic"), _parts.clock.monotonic()};
    // The expected price comes from the order, else from the chart, else from the last price known
    // to the alerts. A negative one counts by its size, so -1.25 becomes 1.25. If all are missing
    // it stays 0, and the order is sent without a price.
    double expected = std::isfinite(order.expected_price) ? std::abs(order.expected_price) : 0.0;
    if (expected <= 0)
        expected = _chart_last_price(chart_id);
    if (expected <= 0 && _parts.alert_last_price)
        expected = positive_or_zero(_parts.alert_last_price(order.symbol));
    // Written before the remaining checks, so that an order refused by them is in the trace too. A
    // volume that is not finite is written as 0, since JSON has no number for it.
    _trace("action_requested", trace, chart_id,
           {{"symbol", order.symbol},
            {"side", side_name(order.side)},
            {"trade_type", order.trade_type == RiskOrderType::Market  ? "market"
                           : order.trade_type == RiskOrderType::Limit ? "limit"
                                                                      : "stop"},
            {"volume", std::isfinite(order.volume) ? order.volume : 0.0},
            {"expected_price", expected}});
    if (order.symbol.isEmpty())
        return;
    if (const QString refusal = _account->symbol_refusal(order.symbol); !refusal.isEmpty()) {
        _show(refusal, Millis(9000), StatusKind::Error);
        return;
    }
    // Infinity is greater than zero, so the comparison alone would let it pass.
    if (!std::isfinite(order.volume) || order.volume <= 0) {
        _show("Invalid lot size. Please enter a value > 0.", Millis(8000), StatusKind::Error);
        return;
    }
    if (order.trade_type != RiskOrderType::Market) {
        _show("Pending orders are now placed only with the Magic tool. Select Limit/Stop and use "
              "Magic on the chart.",
              Millis(12000), StatusKind::Error);
        return;
    }
    const TradeConnectionContext connection = _account->connection();
    if (!connection.is_ready()) {
        _show(NOT_CONNECTED, Millis(9000), StatusKind::Error);
        return;
    }
    if (lacks_remote_session(selection, connection.session)) {
        _show(remote_account_not_connected_message(selection), Millis(9000), StatusKind::Error);
        return;
    }
    const QString account_key = selection.monitor_account_key().value_or(QString());
    _show(QString("Sending %1 %2 %3%4 ...")
              .arg(side_label(order.side), general_number_text(order.volume), order.symbol,
                   expected > 0 ? " @ " + general_number_text(expected) : QString()),
          Millis(6000));
    // Only orders that go through the broker gateway are guarded. The key holds no price, so a
    // second order of the same side and volume within the window counts as a repeat even if the
    // market has moved.
    if (selection.is_broker() && is_broker_gateway_session(connection.session)) {
        const QString key =
            QStringList{account_key, connection.session, order.symbol, side_name(order.side),
                        QString::number(round_to(order.volume, 8), 'g', 17)}
                .join('|');
        // The prefix keeps these keys apart from those of demo pending orders, which lie in the
        // same table.
        if (!_demo_guard_admits("broker|" + key)) {
            _show("Order is already in flight. Waiting for broker confirmation...", Millis(5000),
                  StatusKind::Error);
            return;
        }
    }
    OrderRequest request{.symbol = order.symbol,
                         .kind = order.side == Side::Buy ? OrderKind::Buy : OrderKind::Sell,
                         .volume = order.volume,
                         .comment = trade_open_comment(OpenTradeKind::Classic)};
    // Left unset when no price is known, instead of sending a price of 0.
    if (expected > 0)
        request.price = expected;
    // Decided here and copied, so that the worker's choice between the two send calls does not
    // depend on a selection that may have changed since.
    const bool through_engine = selection.is_broker();
    _trace("send_enter", trace, chart_id,
           {{"symbol", order.symbol},
            {"side", side_name(order.side)},
            {"volume", order.volume},
            {"price", expected},
            {"broker_engine", through_engine}});
    // The clock is captured by reference and must therefore outlive the worker's run. It is read
    // around the send alone, so the time spent waiting for a free worker does not count as time of
    // the send.
    _parts.workers.run(
        this,
        [trading = _account->trading(), request, through_engine,
         &clock = _parts.clock](std::stop_token stop) -> Result<ClassicSend> {
            const Millis began = clock.monotonic();
            const AccountTrading stoppable = trading.stoppable_by(stop);
            auto sent = through_engine ? stoppable.open_market_order(request)
                                       : stoppable.order_create(request);
            ClassicSend answer;
            answer.elapsed = clock.monotonic() - began;
            if (sent)
                answer.sent = std::move(*sent);
            else
                answer.sent = fail(trade_user_error_message(sent.error()));
            return answer;
        },
        [this, chart_id, order, account_key, trace](Result<ClassicSend> answer) {
            // A failure of the worker itself is turned into a failed send with an elapsed time of
            // 0, so that a single error path follows. This must come before the reference below is
            // taken, since that points into the answer.
            if (!answer)
                answer = ClassicSend{.sent = std::unexpected(answer.error())};
            const Result<OrderResult>& sent = answer->sent;
            const Json keys = sent ? sorted_keys(sent->fields) : Json::array();
            const Ticket named = sent ? named_ticket(*sent) : 0;
            const QString err = sent ? QString() : sent.error().message;
            // Runs from the start of the request, while elapsed covers the send only: a total of
            // 240 with 180 elapsed leaves 60 ms for checks, queueing and the way back.
            const auto total = (_parts.clock.monotonic() - trace.started).count();
            // The send's own trace, written here with what the worker measured.
            _trace("send_result", trace, chart_id,
                   {{"ok", sent.has_value()},
                    {"err", err},
                    {"elapsed_ms", answer->elapsed.count()},
                    {"total_elapsed_ms", total},
                    {"result_keys", keys},
                    {"ticket", named},
                    {"retcode", sent && sent->retcode ? Json(*sent->retcode) : Json()},
                    {"timing", sent && field(sent->fields, "timing").is_object()
                                   ? field(sent->fields, "timing")
                                   : Json::object()}});
            // Both entries are written before the result is tested, so that a failed order is
            // traced as fully as an opened one.
            _trace("apply_result", trace, chart_id,
                   {{"ok", sent.has_value()},
                    {"err", err},
                    {"total_elapsed_ms", total},
                    {"ticket", named},
                    {"result_keys", keys}});
            if (!sent) {
                _show("Order could not be completed: " + sent.error().message, Millis(12000),
                      StatusKind::Error);
                return;
            }
            const QString ticket = ticket_text(*sent);
            _show(QString("%1 %2 %3 opened%4")
                      .arg(side_label(order.side), general_number_text(order.volume), order.symbol,
                           ticket.isEmpty() ? QString() : " #" + ticket),
                  Millis(12000));
            // A reply without a volume takes the ordered one. The price may still be 0 here; the
            // setup then falls back to the chart's last price.
            MarketOpenResult open{.reply = *sent,
                                  .position = sent->position,
                                  .side = order.side,
                                  .volume = sent->volume > 0 ? sent->volume : order.volume,
                                  .price_open = sent->price,
                                  .sl = sent->sl,
                                  .tp = sent->tp,
                                  .comment = sent->comment};
            _parts.scheduler.post(this, [this, chart_id, order, open, account_key, trace] {
                // Set against the total in the entries above, this shows how long the posted step
                // waited for its turn.
                _trace("finalize_open_enter", trace, chart_id,
                       {{"total_elapsed_ms", (_parts.clock.monotonic() - trace.started).count()}});
                _finalize_open(chart_id, order.symbol, open, account_key, OpenTradeKind::Classic,
                               trace);
            });
        });
}

void OrderEntry::_show(const QString& text, Millis duration, StatusKind kind) {
    _parts.status.show(text, kind, duration);
}

std::optional<QString> OrderEntry::_chart_symbol(int chart_id) const {
    return _charts ? _charts->symbol(chart_id) : std::nullopt;
}

double OrderEntry::_chart_last_price(int chart_id) const {
    // 0 stands for no price, whether there are no charts or the chart has none, so callers test
    // for a value above 0 before using it.
    return _charts ? positive_or_zero(_charts->last_price(chart_id)) : 0.0;
}

QString OrderEntry::_new_client_tag(const QString& source) const {
    // The undashed form of the UUID is cut to ten hexadecimal digits: the tag stays short, 18
    // characters for a classic order, and 40 bits keep two tags from meeting in practice. The
    // source in front shows in a log which tool sent the order.
    return source + "_" + QUuid::createUuid().toString(QUuid::Id128).left(10).toLower();
}

} // namespace morvane
