#include "app/shell/ui/panel_trade_lines.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "base/theming/current_theme.h"
#include "data/storage/symbol_repository.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/demo/demo_engine.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_sync_bursts.h"
#include "trading/model/trade_session.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/order_entry_ports.h"
#include "trading/orders/pending/pending_order_book.h"
#include "trading/orders/pending/pending_order_state.h"
#include "trading/orders/position_actions.h"
#include "trading/orders/risk_sizing_policy.h"

#include <algorithm>

namespace morvane {

namespace {

std::optional<double> known(double value) {
    return value != 0.0 ? std::optional(value) : std::nullopt;
}

LineSymbolMath math_of(const SymbolTradeInfo& info) {
    LineSymbolMath math;
    math.point = known(info.point);
    if (info.digits > 0)
        math.digits = info.digits;
    math.trade_tick_size = known(info.trade_tick_size);
    math.trade_tick_value = known(info.trade_tick_value);
    math.trade_contract_size = known(info.trade_contract_size);
    math.currency_profit = info.currency_profit;
    return math;
}

} // namespace

std::vector<int> PanelTradeLines::open_chart_ids() const {
    std::vector<int> ids;
    for (const ChartPanel* panel : _p.panels.all()) {
        if (panel && panel->chart_id() > 0)
            ids.push_back(panel->chart_id());
    }
    return ids;
}

QString PanelTradeLines::chart_symbol(int chart_id) const {
    for (const ChartPanel* panel : _p.panels.all()) {
        if (panel && panel->chart_id() == chart_id)
            return panel->symbol().trimmed().toUpper();
    }
    return {};
}

NativeChartView* PanelTradeLines::chart_view(int chart_id) const {
    for (const ChartPanel* panel : _p.panels.all()) {
        if (panel && panel->chart_id() == chart_id)
            return panel->view();
    }
    return nullptr;
}

int PanelTradeLines::last_interacted_chart_id() const {
    const ChartPanel* panel = _p.panels.at(_p.panels.last_interacted_slot());
    return panel ? panel->chart_id() : 0;
}

QString PanelTradeLines::current_account_key() const {
    return _p.selection.monitor_account_key().trimmed();
}

ThemeMode PanelTradeLines::theme() const {
    return _p.theme.mode();
}

SymbolSpecLookup PanelTradeLines::demo_specs() const {
    const std::weak_ptr<DemoEngine> engine = _p.demo;
    return [engine](const QString& symbol) -> std::optional<TradeSymbolSpec> {
        const std::shared_ptr<DemoEngine> demo = engine.lock();
        const auto spec = demo ? demo->spec_for_symbol(symbol) : std::nullopt;
        if (!spec)
            return std::nullopt;
        return TradeSymbolSpec{spec->pip_size(), spec->pip_value, spec->contract_size};
    };
}

LineSymbolMath PanelTradeLines::chart_symbol_math(const QString& symbol) const {
    const auto found = _p.symbols.get_chart_symbol_metadata(symbol.trimmed().toUpper());
    if (!found || !*found)
        return {};
    const ChartSymbolMetadata& meta = **found;
    LineSymbolMath math;
    math.point = known(meta.point);
    math.digits = meta.digits;
    math.point_value_usd = known(meta.point_value_usd);
    return math;
}

std::optional<LineSymbolMath> PanelTradeLines::symbol_info(const QString& account_key,
                                                           const QString& symbol, Answer answer) {
    const TradeConnectionContext connection = _p.selection.connection();
    if (!connection.is_ready() || account_key != current_account_key())
        return LineSymbolMath{};
    if (is_broker_gateway_session(connection.session))
        return chart_symbol_math(symbol);
    if (is_demo_session(connection.session)) {
        // The demo engine answers from its own tables at once.
        const std::shared_ptr<DemoEngine> demo = _p.demo;
        const Result<SymbolTradeInfo> info =
            demo ? demo->symbol_info(connection.session, symbol) : fail(QString("no demo"));
        return info ? math_of(*info) : LineSymbolMath{};
    }
    // A relay may take long to answer: ask on a worker, with the account as it is now.
    _p.workers.run(
        this,
        [queries = _p.account.trading().queries(),
         symbol](std::stop_token stop) -> Result<SymbolTradeInfo> {
            TradeEngineResult<SymbolTradeInfo> info =
                queries.stoppable_by(stop).symbol_info(symbol);
            if (!info)
                return fail(info.error().message);
            return *info;
        },
        [answer = std::move(answer)](Result<SymbolTradeInfo> info) {
            answer(info ? std::optional(math_of(*info)) : std::nullopt);
        });
    return std::nullopt;
}

std::vector<PendingLineRow> PanelTradeLines::pending_line_rows() const {
    // The lines show what the Pendings book lists, merged and deduplicated the same way, and then
    // the drafts, which the book leaves out; every chart that redraws meanwhile reads the same
    // rows.
    const QString account = current_account_key();
    return _line_book.rows(
        {.live_orders = _p.book.pending_orders(),
         .records = _p.pending,
         .account_key = account,
         .cancel_hold_active =
             [this](const QString& tag, Ticket ticket, const QString& symbol,
                    const QString& account) {
                 return _p.holds.pending_cancel_hold_active(tag, ticket, symbol, account);
             },
         .symbol_hint =
             [this](Ticket ticket) {
                 return _p.account.trading().queries().account().pending_order_symbol_hint(ticket);
             }},
        {.records = _p.pending.revision(),
         .orders = _p.book.pending_orders_revision(),
         .holds = _p.holds.cancel_holds_revision(),
         .account_key = account});
}

std::optional<PositionRow> PanelTradeLines::live_position(Ticket ticket,
                                                          const QString& symbol) const {
    for (const PositionRow& row : _p.book.positions()) {
        if (row.ticket == ticket &&
            (row.symbol.isEmpty() || row.symbol.compare(symbol, Qt::CaseInsensitive) == 0))
            return row;
    }
    return std::nullopt;
}

double PanelTradeLines::chart_last_price(int chart_id) const {
    for (const ChartPanel* panel : _p.panels.all()) {
        if (panel && panel->chart_id() == chart_id && panel->last_price())
            return panel->last_price()->price;
    }
    return 0.0;
}

std::optional<double> PanelTradeLines::default_take_profit(double entry, double sl, Side side,
                                                           int digits, double point) const {
    const MoneyManagementPayload settings = read_money_management_payload(_p.state);
    if (!settings.default_tp_enabled)
        return std::nullopt;
    return risk_trade_default_tp_price(entry, sl, side, digits, point, settings);
}

void PanelTradeLines::modify_position(Ticket ticket, const QString& symbol,
                                      std::optional<double> sl, std::optional<double> tp,
                                      std::function<void(bool ok)> done) {
    // The lines name both levels: one that is gone is removed.
    _p.actions.proxy_position_modify(ticket, symbol, sl.value_or(0.0), tp.value_or(0.0),
                                     std::move(done));
}

bool PanelTradeLines::cancel_hold_active(const QString& client_tag, Ticket ticket,
                                         const QString& symbol, const QString& account_key) const {
    return _p.holds.pending_cancel_hold_active(client_tag, ticket, symbol, account_key);
}

void PanelTradeLines::show_error(const QString& message, Millis shown_for) {
    _p.status.show(message, StatusKind::Error, shown_for);
}

void PanelTradeLines::kick_sync_burst() {
    if (_bursts)
        _bursts->kick_sync_burst();
    else
        _p.monitor.schedule_live_trades_poll(true);
}

} // namespace morvane
