// The view's operations and signals of the trading marks.
#include "chart/view/ui/chart_parts.h"

namespace morvane {

// Reached through _parts, so the reference must not be kept beyond the view; the setters below go
// through here too.
TradeMarksLayer& NativeChartView::trade_marks() {
    return _parts->trade_marks;
}

void NativeChartView::set_trade_positions_state(const drawings::DrawingsPayload& payload,
                                                bool silent) {
    // The silent flag goes on unchanged; a caller who leaves it out gets true from the
    // declaration.
    trade_marks().set_trade_positions_state(payload, silent);
}

const drawings::DrawingsPayload& NativeChartView::export_trade_positions_state() const {
    // Reads through _parts because trade_marks() is not const and cannot be called here. The
    // result is a reference to the layer's document, so a caller who needs a lasting snapshot has
    // to copy it.
    return _parts->trade_marks.trade_positions();
}

void NativeChartView::set_trade_position_profit_badges(const QList<ProfitBadgeUpdate>& updates) {
    trade_marks().set_trade_position_profit_badges(updates);
}

void NativeChartView::set_magic_trade_mode(bool enabled, const QString& order_type) {
    trade_marks().set_magic_trade_mode(enabled, order_type);
}

void NativeChartView::set_parallel_trade_mode(bool enabled) {
    trade_marks().set_parallel_trade_mode(enabled);
}

void NativeChartView::clear_parallel_trade_draft() {
    trade_marks().clear_parallel_trade_draft();
}

void NativeChartView::set_symbol_specs(SymbolSpecLookup specs) {
    // The lookup came by value and is handed on by move, so no second copy is made.
    trade_marks().set_symbol_specs(std::move(specs));
}

bool NativeChartView::create_auto_rr(double entry_price, double stop_price, int candles,
                                     const AutoRrMeta& meta) {
    return trade_marks().create_auto_rr(entry_price, stop_price, candles, meta);
}

void NativeChartView::remove_auto_rr(const AutoRrMeta* meta) {
    // Null is a valid argument with a meaning of its own, so the pointer is passed on without
    // being dereferenced.
    trade_marks().remove_auto_rr(meta);
}

void NativeChartView::set_history_trade_overlays(const QList<HistoryTradeOverlayPayload>& trades) {
    trade_marks().set_history_trade_overlays(trades);
}

void NativeChartView::clear_history_trade_overlays() {
    trade_marks().clear_history_trade_overlays();
}

// Each connection joins a layer signal straight to the view's signal of the same name, so the
// arguments must stay compatible on both sides. Call it once per view: connect does not look for
// duplicates, and a second call would raise each of these signals twice.
void NativeChartView::_forward_trade_signals() {
    using View = NativeChartView;
    using Layer = TradeMarksLayer;
    Layer* layer = &_parts->trade_marks;
    connect(layer, &Layer::magic_trade_requested, this, &View::magic_trade_requested);
    connect(layer, &Layer::parallel_trade_requested, this, &View::parallel_trade_requested);
    connect(layer, &Layer::pending_order_set_requested, this, &View::pending_order_set_requested);
    connect(layer, &Layer::pending_order_cancel_requested, this,
            &View::pending_order_cancel_requested);
    connect(layer, &Layer::trade_line_action_requested, this, &View::trade_line_action_requested);
    connect(layer, &Layer::trade_tool_mode_changed, this, &View::trade_tool_mode_changed);
    connect(layer, &Layer::trade_positions_changed, this, &View::trade_positions_changed);
}

} // namespace morvane
