/*
 * Links the open chart panels with the alert controller. Requests from a panel or its chart open a
 * dialog or go straight to the controller, and nothing is redrawn at that point. The controller's
 * signals come back with a symbol, and the charts that show it are then redrawn or flashed. The
 * outcome of a change is only traced here, so a failure does not reach the dialog that caused it.
 */
#include "app/workspace/ui/alerts/panel_alerts.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"
#include "base/core/trace.h"
#include "base/theming/ui/form_widgets.h"
#include "chart/alerts/alert_controller.h"
#include "chart/alerts/ui/price_alerts_dialog.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/candle_repository.h"

namespace morvane {

PanelAlerts::PanelAlerts(OpenPanels& panels, AlertController& controller, CandleRepository& candles,
                         QWidget& window)
    : _panels(panels), _controller(controller), _candles(candles), _window(window) {
    connect(&controller, &AlertController::alerts_refreshed, this, &PanelAlerts::_draw);
    connect(&controller, &AlertController::flash_wanted, this, &PanelAlerts::_flash);

    connect(&panels, &OpenPanels::panel_opened, this, [this](int, ChartPanel* panel) {
        connect(panel, &ChartPanel::alerts_requested, this,
                [this, panel] { _on_price_alerts(*panel); });
    });
    // Views are wired apart from their panels, because a panel can be without a view; each view
    // that is attached gets its own connections.
    connect(&panels, &OpenPanels::view_attached, this,
            [this](int slot, NativeChartView* view) { _attach_view(_panels.at(slot), view); });
    // Only asks the controller; the drawing is left to the handler of `alerts_refreshed`.
    connect(&panels, &OpenPanels::selection_changed, this, [this](int, const QString& symbol) {
        _controller.refresh_price_alerts_for_symbol(symbol);
    });
}

void PanelAlerts::_attach_view(ChartPanel* panel, NativeChartView* view) {
    using View = NativeChartView;
    // Symbol and timeframe come with the signal, while the chart id is read from the panel when
    // the signal arrives. The panel is held by plain pointer, so it must live as long as its view
    // can send.
    connect(view, &View::price_alert_add_requested, this,
            [this, panel](const QString& symbol, const QString& timeframe, double price) {
                _on_price_alert_add_from_chart({symbol, timeframe}, panel->chart_id(), price);
            });
    connect(view, &View::price_alert_edit_requested, this, [this, panel](std::int64_t alert_id) {
        _on_price_alert_edit_from_chart(alert_id, panel->timeframe());
    });
    connect(view, &View::price_alert_update_requested, this,
            &PanelAlerts::_on_price_alert_update_from_chart);
    connect(view, &View::price_alert_delete_requested, this,
            &PanelAlerts::_on_price_alert_delete_from_chart);
}

// Only the panel's symbol is normalized here, so `symbol` must already be in that form or no panel
// will match. Panels without a view are dropped, which lets the callers use `view()` without a
// test.
std::vector<ChartPanel*> PanelAlerts::_charted_panels(const QString& symbol) const {
    std::vector<ChartPanel*> panels = _panels.all();
    std::erase_if(panels, [&](const ChartPanel* panel) {
        return !panel->view() || normalized_symbol(panel->symbol()) != symbol;
    });
    return panels;
}

// Each chart gets a selection made for its own chart id, so two charts of one symbol may show
// different alerts.
void PanelAlerts::_draw(const QString& symbol, const PriceAlerts& active) {
    for (const ChartPanel* panel : _charted_panels(symbol))
        panel->view()->set_price_alerts(price_alerts_for_chart(active, panel->chart_id()));
}

void PanelAlerts::_flash(const QString& symbol, std::int64_t alert_id) {
    for (const ChartPanel* panel : _charted_panels(symbol))
        panel->view()->flash_price_alert(alert_id);
}

void PanelAlerts::_on_price_alerts(const ChartPanel& panel) {
    const PairKey pair(panel.symbol(), panel.timeframe());
    if (!pair.is_valid())
        return;
    show_modal(new PriceAlertsDialog(_controller, pair.symbol, _last_price(pair), panel.chart_id(),
                                     &_window));
}

void PanelAlerts::_on_price_alert_add_from_chart(const PairKey& pair, int chart_id, double price) {
    auto* editor =
        new EditPriceAlertDialog({.symbol = pair.symbol, .owner_chart_id = chart_id},
                                 {.last = _last_price(pair), .crosshair = price}, &_window);
    // The payload is read only on acceptance, so a dismissed dialog changes nothing. The editor is
    // the sender of this signal and thus still exists while the handler runs.
    connect(editor, &QDialog::accepted, this, [this, editor] {
        _controller.create_price_alert(editor->result_payload(), this, [](const Result<>& stored) {
            succeeded_or_traced("create a price alert", stored);
        });
    });
    show_modal(editor);
}

void PanelAlerts::_on_price_alert_edit_from_chart(std::int64_t alert_id, const QString& timeframe) {
    // The alert may have ceased to be active since the chart drew it; then no dialog opens.
    const std::optional<PriceAlertRecord> alert = _controller.active_price_alert(alert_id);
    if (!alert)
        return;
    const SuggestedPrices prices{.last = _last_price({alert->symbol, timeframe})};
    auto* editor = new EditPriceAlertDialog(*alert, prices, &_window);
    // Id and symbol are copied into the handler, as the local record may be gone when the dialog
    // is accepted.
    connect(editor, &QDialog::accepted, this, [this, editor, alert_id, symbol = alert->symbol] {
        _controller.update_price_alert(
            symbol, alert_id, editor->changes(), this,
            [](const Result<>& stored) { succeeded_or_traced("update a price alert", stored); });
    });
    show_modal(editor);
}

void PanelAlerts::_on_price_alert_update_from_chart(std::int64_t alert_id, double price) {
    const std::optional<PriceAlertRecord> alert = _controller.active_price_alert(alert_id);
    if (!alert)
        return;
    // The price from the chart is applied without a dialog, and it is the only field set in the
    // change.
    _controller.update_price_alert(
        alert->symbol, alert_id, {.price = price}, this,
        [](const Result<>& stored) { succeeded_or_traced("move a price alert", stored); });
}

void PanelAlerts::_on_price_alert_delete_from_chart(std::int64_t alert_id) {
    // One that is not drawn from here is still deleted, and no chart needs to hear of it.
    const std::optional<PriceAlertRecord> alert = _controller.active_price_alert(alert_id);
    _controller.delete_price_alert(
        alert ? alert->symbol : QString(), alert_id, this,
        [](const Result<>& stored) { succeeded_or_traced("delete a price alert", stored); });
}

// No current bar is stored while history is kept in day files, so the live price comes first.
std::optional<double> PanelAlerts::_last_price(const PairKey& pair) const {
    // The live price belongs to the symbol alone, so it serves whatever the timeframe; the stored
    // bar below depends on both.
    if (const std::optional<double> live = _controller.last_price(pair.symbol))
        return live;
    // A failed read and a missing bar both end as an empty optional, so neither keeps a dialog
    // from opening.
    const std::optional<CandlePayload> bar =
        _candles.get_current_bar({full_symbol(pair.symbol), pair.timeframe}).value_or(std::nullopt);
    // A close of 0 or below counts as no price, so the dialogs are given none instead of a false
    // 0.
    if (bar && bar->close > 0.0)
        return bar->close;
    return std::nullopt;
}

} // namespace morvane
