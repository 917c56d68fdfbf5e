/*
 * Measures the time from a reload's start to its snapshot and the gap between live updates, then
 * words both as label texts. The mark functions store the figures and announce a change, upon
 * which listeners can read the labels again. Start times are kept per pair, but the results shown
 * are only the latest.
 */
#include "data/loading/chart_diagnostics.h"

#include "base/core/clock.h"
#include "base/core/numbers.h"
#include "base/core/text.h"

namespace morvane {
namespace {

QString duration_text(Micros duration) {
    // Zero stands for "not measured" and shows as a dash; 12600 microseconds show as "13ms".
    if (duration <= 0us)
        return "-";
    return format_text("{}ms", round_to_int(static_cast<double>(duration.count()) / 1000.0));
}

} // namespace

ChartDiagnostics::ChartDiagnostics(const Clock& clock) : _clock(clock) {}

void ChartDiagnostics::mark_chart_reload_started(const PairKey& pair) {
    if (pair.is_valid())
        _chart_reload_started[pair] = _clock.monotonic_fine();
}

void ChartDiagnostics::forget_chart_reload_started(const PairKey& pair) {
    _chart_reload_started.erase(pair);
}

void ChartDiagnostics::mark_chart_snapshot_arrived(const PairKey& pair) {
    // Extracting uses up the start time, so a second snapshot without a new reload shows a dash,
    // not an ever longer duration.
    const auto started = _chart_reload_started.extract(pair);
    _last_snapshot_duration = started ? _clock.monotonic_fine() - started.mapped() : 0us;
    _last_snapshot_pair = pair;
    _announce();
}

void ChartDiagnostics::mark_chart_live_update(const PairKey& pair) {
    const Micros now = _clock.monotonic_fine();
    // The first update is compared with itself and gives zero. Later gaps run from the previous
    // update of any pair, not of this one.
    _last_live_gap = now - _last_live_at.value_or(now);
    _last_live_at = now;
    _last_live_pair = pair;
    _announce();
}

ChartSourceDecision ChartDiagnostics::chart_source_decision() {
    return {CHART_SOURCE_MORVANE, "MVDP", "history on-demand via mv_data_proxy", false};
}

void ChartDiagnostics::refresh_chart_diag_labels() {
    const ChartSourceDecision decision = chart_source_decision();
    _source_display = decision.display;
    _source_reason = decision.reason;
    _announce();
}

LabelText ChartDiagnostics::source_label() const {
    // Any announced change ends the untouched state, so the tooltip can read "startup default"
    // until the source is refreshed.
    return {"Chart : " + _source_display, _is_untouched ? "Active chart source" : _source_reason};
}

LabelText ChartDiagnostics::diagnostics_label() const {
    const QString snapshot = duration_text(_last_snapshot_duration);
    const QString gap = duration_text(_last_live_gap);
    const QString text = format_text("snap:{} | live:{}", snapshot, gap);
    if (_is_untouched)
        return {text, "Chart snapshot/live diagnostics"};

    // Once a live update has come, its pair is named even if a newer snapshot belongs to another
    // pair.
    const std::optional<PairKey>& pair = _last_live_pair ? _last_live_pair : _last_snapshot_pair;
    const QString symbol = pair ? display_symbol_from_full(pair->symbol) : "-";
    const QString timeframe = pair ? pair->timeframe : "-";
    return {text, format_text("snapshot={} | live_gap={} | symbol={} | tf={}", snapshot, gap,
                              symbol, timeframe)};
}

void ChartDiagnostics::_announce() {
    // Cleared before the signal, so that a directly connected listener already reads the detailed
    // tooltips.
    _is_untouched = false;
    Q_EMIT labels_changed();
}

} // namespace morvane
