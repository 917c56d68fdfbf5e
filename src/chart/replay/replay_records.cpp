/*
 * Turns chart panels into replay participants and answers small questions about sessions,
 * participants and datasets. Collecting reads each panel once, normalises its names and passes the
 * chart's times through the same cleaning that other callers can use. A participant then carries
 * references to its chart and panel, so the context size is worked out from the live chart when
 * asked. The functions share no state and need no order among themselves.
 */
#include "chart/replay/replay_records.h"

#include "data/market/timeframe.h"

#include <algorithm>
#include <functional>

namespace morvane {

bool is_active(ReplaySessionState state) {
    return state == ReplaySessionState::Armed || state == ReplaySessionState::Checking ||
           is_running(state);
}

bool is_running(ReplaySessionState state) {
    return state == ReplaySessionState::Ready || state == ReplaySessionState::Playing ||
           state == ReplaySessionState::Paused;
}

QString ReplayParticipant::label() const {
    QString name = symbol.isEmpty() ? full_symbol : symbol;
    if (name.isEmpty())
        name = "UNKNOWN";
    return name + " " + (timeframe.isEmpty() ? QString("M1") : timeframe);
}

QString ReplayParticipant::symbol_key() const {
    return (full_symbol.isEmpty() ? symbol : full_symbol).trimmed().toUpper();
}

// Copied field by field so that the long time list is never duplicated; a field added to the
// struct must be added here too.
ReplayParticipant ReplayParticipant::untimed() const {
    ReplayParticipant copy;
    copy.panel_idx = panel_idx;
    copy.symbol = symbol;
    copy.full_symbol = full_symbol;
    copy.timeframe = timeframe;
    copy.timeframe_seconds = timeframe_seconds;
    copy.view = view;
    copy.panel = panel;
    return copy;
}

std::vector<EpochSeconds> ReplayPreparedDataset::timestamps() const {
    std::vector<EpochSeconds> times;
    times.reserve(bars.size());
    // Bars without a positive time are left out, so an index into the result need not match one
    // into the bars.
    for (const CandlePayload& bar : bars)
        if (bar.time > 0)
            times.push_back(bar.time);
    return times;
}

int replay_context_bars(const ReplayParticipant& participant, int cap, int extra) {
    ReplayChart* chart = participant.view.get();
    const int visible = chart ? std::max(0, chart->default_visible_candles()) : 0;
    const int margin =
        chart && chart->default_right_margin_bars() > 0 ? chart->default_right_margin_bars() : 20;
    // The floor of 300 is applied last and beats the cap: 500 visible, margin 20, extra 100 and
    // cap 400 give 400, but a cap of 200 gives 300.
    return std::max(300, std::min(cap, visible + margin + extra));
}

// An equal pair counts as disorder, so the shortcut needs strictly rising times, and a positive
// first one then proves the rest positive. Otherwise {60, 0, 60, 30} becomes {30, 60}.
std::vector<EpochSeconds> clean_times(std::vector<EpochSeconds> times) {
    // Charts and the store hand their times over in order already: months of minutes are only
    // looked over, not sorted again.
    if ((times.empty() || times.front() > 0) &&
        std::ranges::adjacent_find(times, std::greater_equal<>()) == times.end())
        return times;
    std::erase_if(times, [](EpochSeconds t) { return t <= 0; });
    std::ranges::sort(times);
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

std::vector<ReplayParticipant> collect_replay_participants(const std::vector<ReplayPanel*>& panels,
                                                           const FullSymbolFor& full_symbol_for) {
    std::vector<ReplayParticipant> participants;
    for (std::size_t slot = 0; slot < panels.size(); ++slot) {
        ReplayPanel* panel = panels[slot];
        ReplayChart* chart = panel ? panel->replay_chart() : nullptr;
        if (!chart)
            continue;
        ReplayParticipant p;
        // The slot in the given list, not the position in the result, so skipped panels leave gaps
        // in the numbering.
        p.panel_idx = static_cast<int>(slot);
        p.symbol = panel->symbol().trimmed().toUpper();
        if (p.symbol.isEmpty())
            continue;
        // Calling an empty std::function would throw, hence the test.
        p.full_symbol = full_symbol_for ? full_symbol_for(p.symbol).trimmed().toUpper() : QString();
        if (p.full_symbol.isEmpty())
            p.full_symbol = p.symbol;
        p.timeframe = panel->timeframe().trimmed().toUpper();
        if (p.timeframe.isEmpty())
            p.timeframe = "M1";
        p.timeframe_seconds = std::max(1, timeframe_seconds(p.timeframe, 60));
        p.local_timestamps = clean_times(chart->replay_available_times());
        p.view = ReplayRef<ReplayChart>(chart);
        p.panel = ReplayRef<ReplayPanel>(panel);
        participants.push_back(std::move(p));
    }
    return participants;
}

} // namespace morvane
