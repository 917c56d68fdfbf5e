// Puts a whole series into one panel, with everything that has to happen before and after.
#pragma once

#include "data/loading/loadable_panel.h"

namespace morvane {

class LoadingEvents;
class PanelSlots;
class SymbolPrecision;

enum class PanelFraming {
    Default,   // the chart's end at the default zoom
    SavedView, // the saved zoom and pan, unless the slot is marked to skip them
    ShownView, // the same, but a chart that shows bars keeps its own
};

class PanelRenderer {
public:
    PanelRenderer(PanelSlots& slots, const SymbolPrecision& precision, LoadingEvents& events);

    // Gives the view the panel's symbol, timeframe and the precision that suits the price.
    void prepare(LoadablePanel& panel, double last_close);

    // False when the panel could not take the bars.
    bool render(int slot, LoadablePanel& panel, const Bars& bars, PanelFraming framing);

private:
    PanelSlots& _slots;
    const SymbolPrecision& _precision;
    LoadingEvents& _events;
};

} // namespace morvane
