// Times snapshots and live updates, and words the two status labels that show them.
#pragma once

#include "base/core/time_units.h"
#include "data/feeds/chart_source.h"
#include "data/market/pair_key.h"

#include <QObject>
#include <map>
#include <optional>

namespace morvane {

class Clock;

struct LabelText {
    QString text;
    QString tooltip;

    bool operator==(const LabelText&) const = default;
};

class ChartDiagnostics : public QObject {
    Q_OBJECT

public:
    explicit ChartDiagnostics(const Clock& clock);

    void mark_chart_reload_started(const PairKey& pair);
    void forget_chart_reload_started(const PairKey& pair);
    void mark_chart_snapshot_arrived(const PairKey& pair);
    void mark_chart_live_update(const PairKey& pair);

    static ChartSourceDecision chart_source_decision();
    // For the status bar's tick: from now on the source label names the decided source.
    void refresh_chart_diag_labels();

    LabelText source_label() const;
    LabelText diagnostics_label() const;

Q_SIGNALS:
    void labels_changed();

private:
    void _announce();

    const Clock& _clock;
    bool _is_untouched = true;
    QString _source_display = "Morvane";
    QString _source_reason = "startup default";
    // Finer than the shown milliseconds, so that their rounding is fair.
    std::map<PairKey, Micros> _chart_reload_started;
    Micros _last_snapshot_duration{0};
    std::optional<PairKey> _last_snapshot_pair;
    std::optional<Micros> _last_live_at;
    Micros _last_live_gap{0};
    std::optional<PairKey> _last_live_pair;
};

} // namespace morvane
