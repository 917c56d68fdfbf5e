/*
 * Carries a series into a panel in a fixed order: precision and context, then zoom and pan, then
 * the bars, then what lies over them. The signals are emitted between these steps, so directly
 * connected receivers run exactly where their work is needed. The slot marks in PanelSlots decide
 * whether saved zoom and pan are asked for at all.
 */
#include "data/loading/panel_renderer.h"

#include "data/loading/loading_events.h"
#include "data/loading/panel_slots.h"
#include "data/loading/reload_trace.h"
#include "data/loading/symbol_precision.h"

namespace morvane {

PanelRenderer::PanelRenderer(PanelSlots& slots, const SymbolPrecision& precision,
                             LoadingEvents& events)
    : _slots(slots), _precision(precision), _events(events) {}

void PanelRenderer::prepare(LoadablePanel& panel, double last_close) {
    const PricePrecision precision = _precision.precision_for(panel.symbol(), last_close);
    panel.set_precision(precision.digits, precision.min_move);
    if (LoadableView* view = panel.loadable_view())
        view->set_context(panel.symbol(), panel.timeframe());
}

bool PanelRenderer::render(int slot, LoadablePanel& panel, const Bars& bars, PanelFraming framing) {
    LoadableView* view = panel.loadable_view();
    if (!view)
        return false;
    // Read once, so that the traces and the alert refresh name the pair that the render began
    // with, even if a receiver changes the selectors.
    const PairKey pair = pair_of(panel);
    const bool reset_view = framing == PanelFraming::Default;
    trace_reload("render_panel_start", pair,
                 {{"idx", slot},
                  {"reset_view", reset_view},
                  {"bars", summarize_bars(bars)},
                  {"candles_before", view->candle_count()}});

    prepare(panel, bars.empty() ? 0.0 : bars.back().close);
    // The slot's mark also overrides ShownView: neither signal goes out, and whatever view state
    // was pending is dropped.
    if (reset_view || _slots.skips_saved_view(slot))
        view->clear_pending_view_state();
    else if (framing == PanelFraming::ShownView)
        Q_EMIT _events.shown_view_wanted(slot);
    else
        Q_EMIT _events.saved_view_wanted(slot);
    Q_EMIT _events.session_time_context_wanted(slot, bars);

    const bool is_shown = panel.set_bars(bars);
    trace_reload("render_panel_set_bars_done", pair,
                 {{"idx", slot}, {"result", is_shown}, {"candles", view->candle_count()}});
    // The slot's mark survives a refusal, so the next attempt still skips the saved view.
    if (!is_shown)
        return false;
    // An empty series does not use up the mark either; it waits for the first render that has
    // bars.
    if (!bars.empty())
        _slots.clear_saved_view_mark(slot);

    Q_EMIT _events.drawings_wanted(slot);
    panel.set_loading(false);
    // Comes after set_bars, because the chart's end is known only once the new bars are in.
    if (reset_view)
        panel.reset_view_to_default();
    trace_reload("render_panel_complete", pair, {{"idx", slot}});
    Q_EMIT _events.alerts_refresh_wanted(display_symbol_from_full(pair.symbol));
    Q_EMIT _events.chart_rendered(slot);
    return true;
}

} // namespace morvane
