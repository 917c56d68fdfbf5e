// The values that carry one replay session between its pieces. Every time is a bar's open time in
// UTC seconds, and 0 means none.
#pragma once

#include "chart/replay/replay_chart.h"
#include "data/market/candle_payload.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace morvane {

enum class ReplaySessionState { Idle, Armed, Checking, Ready, Playing, Paused, Failed, Stopped };

bool is_active(ReplaySessionState state);
// Ready, playing or paused: the charts show their replay.
bool is_running(ReplaySessionState state);

struct ReplayParticipant {
    int panel_idx = 0;
    QString symbol;
    QString full_symbol;
    QString timeframe = "M1";
    int timeframe_seconds = 60;
    ReplayRef<ReplayChart> view;
    ReplayRef<ReplayPanel> panel;
    std::vector<EpochSeconds> local_timestamps; // ascending, each once

    // "EURUSD H1"
    QString label() const;
    // Of the full symbol, else of the symbol.
    QString symbol_key() const;
    int bar_seconds() const { return timeframe_seconds > 0 ? timeframe_seconds : 60; }
    // A copy without the times, which are months of minutes on a long chart.
    ReplayParticipant untimed() const;
};

struct ReplayFailure {
    ReplayParticipant participant;
    QString reason;
    EpochSeconds start_time = 0;
    EpochSeconds horizon_time = 0;
    EpochSeconds local_first_time = 0;
    EpochSeconds local_last_time = 0;
};

struct ReplayAvailabilityResult {
    bool ready = true;
    std::vector<ReplayFailure> failures;
    EpochSeconds earliest_common_start = 0;
    EpochSeconds horizon_time = 0;
};

struct ReplayPreparedDataset {
    ReplayParticipant participant;
    Bars bars;
    std::vector<EpochSeconds> timeline;
    EpochSeconds start_time = 0;
    EpochSeconds horizon_time = 0;
    EpochSeconds loaded_from = 0;
    EpochSeconds loaded_until = 0;
    bool has_more = false;
    // Of a dataset grown from another: how many of its first bars are that one's, as they were.
    std::size_t kept_bars = 0;

    std::vector<EpochSeconds> timestamps() const;
};

// Compared by identity: the same object when nothing was added.
using ReplayDatasetPtr = std::shared_ptr<const ReplayPreparedDataset>;

struct ReplayPreparedSession {
    std::map<int, ReplayDatasetPtr> datasets_by_panel;
};

// Positive, ascending, each once.
std::vector<EpochSeconds> clean_times(std::vector<EpochSeconds> times);

// The bars of context that a chart shows before the start: max(300, min(cap, V + M + extra)), from
// the chart's default visible bars V and right margin M (20 where it has none).
int replay_context_bars(const ReplayParticipant& participant, int cap, int extra);

using FullSymbolFor = std::function<QString(const QString& symbol)>;

// In panel order; an absent panel keeps its slot.
std::vector<ReplayParticipant> collect_replay_participants(const std::vector<ReplayPanel*>& panels,
                                                           const FullSymbolFor& full_symbol_for);

} // namespace morvane
