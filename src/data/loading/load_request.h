// Why a panel is loaded, and what may happen meanwhile to the chart that it shows.
#pragma once

#include "base/core/time_units.h"

#include <QString>

namespace morvane {

enum class LoadReason {
    Load,              // the panel was opened, and may take the bars that its pair already has
    Reload,            // a chart that shows bars keeps them on screen, uncovered
    ContextChange,     // another symbol or timeframe was picked
    SourceChange,      // another data server was selected
    SymbolChangeGuard, // the chart stayed empty after a change of symbol
    ResetCache,
    Lazy, // the panel came to its pair by asking for older bars
};

// "load", "context-change" and so on, for traces.
QString reason_text(LoadReason reason);

struct LoadRequest {
    bool reset_view = true;     // frame the chart's end instead of restoring zoom and pan
    bool clear_existing = true; // the old bars may be cleared before the new ones arrive
    LoadReason reason = LoadReason::Reload;

    bool operator==(const LoadRequest&) const = default;
};

// A chart view's request for the bars before its first one.
struct OlderBarsAsk {
    QString symbol;
    QString timeframe;
    EpochSeconds before_t = 0; // UTC open time of the view's first bar
    int count = 0;
    QString request_id;
};

} // namespace morvane
