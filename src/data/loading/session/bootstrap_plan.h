// The states of a pair session, and the request to the server that it may be waiting for.
#pragma once

#include "data/feeds/history_answers.h"

namespace morvane {

enum class SessionState {
    Idle,
    RenderLocal,   // the chart cache's bars are being shown first
    PreloadNeeded, // this and the next two wait for a place in the bootstrap queue
    StaleLocal,    // the chart cache is shown, but too far behind to be recovered
    RecoverNeeded,
    Preloading,
    Recovering,
    Live,
    PreloadFailed, // and the session holds no bars
    PreloadRenderFailed,
};

// "preload_needed" and so on, for traces.
QString state_name(SessionState state);
// "Preload" and so on, for the user.
QString state_label(SessionState state);

// A preload asks for the pair's newest bars, a recovery for those from a baseline on.
struct BootstrapPlan {
    HistoryMode mode = HistoryMode::Preload;
    QString message; // the panels' status meanwhile
    EpochSeconds baseline_t = 0;
    EpochSeconds baseline_broker_open_ts = 0;
};

} // namespace morvane
