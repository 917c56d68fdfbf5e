// Charts, panels and a window that a replay session drives, written down as they are called.
#pragma once

#include "chart/replay/replay_coordinator.h"

#include <QObject>

namespace morvane::test {

// The replay's calls land in plain public fields, which a test reads afterwards or sets beforehand
// to steer the answers. `bars` is what the chart holds on its own and `dataset` what a replay
// handed it; `active` decides which of the two a lookup by time reads.
class FakeChart : public QObject, public ReplayChart {
public:
    // Inside the initialiser's parentheses `bars` is the parameter, which hides the field of the
    // same name.
    explicit FakeChart(Bars bars = {}) : bars(std::move(bars)) {}

    QObject* life() override { return this; }
    void set_chart_replay_delegate(ChartReplayDelegate* d) override { delegate = d; }
    void set_replay_live_render_suspended(bool s) override { suspended = s; }
    void enter_chart_replay_select_mode() override { selecting = true; }
    // A refusal returns before any field changes, so `selecting` and an earlier dataset stay as
    // they were.
    bool enter_chart_replay_dataset(const Bars& replay, EpochSeconds time, bool controls, bool,
                                    bool) override {
        if (refuses_datasets)
            return false;
        dataset = replay;
        shows_controls = controls;
        selecting = false;
        active = true;
        cursor = time;
        return true;
    }
    // The time passed in is ignored: the cursor moves only by a start, an entry or a sync. A
    // refused update isn't counted.
    bool update_chart_replay_dataset(const Bars& replay, std::optional<EpochSeconds>,
                                     std::size_t same) override {
        if (refuses_datasets)
            return false;
        dataset = replay;
        unchanged = same;
        ++updates;
        return true;
    }
    // Leaves `dataset` alone, so lookups fall back to `bars` only while no dataset with bars has
    // been given.
    void start_chart_replay_at_time(EpochSeconds time, bool controls, bool, bool) override {
        shows_controls = controls;
        active = true;
        cursor = time;
    }
    // The partial bar is replaced on each sync, and a sync without one clears it.
    void sync_chart_replay_to_time(EpochSeconds time,
                                   const std::optional<CandlePayload>& p) override {
        cursor = time;
        partial = p;
    }
    // An absent value keeps the state already held.
    void set_chart_replay_playback_state(std::optional<bool> p, std::optional<int> s) override {
        playing = p.value_or(playing);
        speed = s.value_or(speed);
    }
    // The dataset, cursor and partial bar outlive the stop, and `stops` counts calls even when no
    // replay was active.
    void stop_chart_replay(bool, bool) override {
        active = false;
        selecting = false;
        ++stops;
    }
    // Read from `bars` even during a replay, unlike the lookup of one bar.
    std::vector<EpochSeconds> replay_available_times() const override {
        std::vector<EpochSeconds> times;
        for (const CandlePayload& bar : bars)
            times.push_back(bar.time);
        return times;
    }
    // Both ends are included.
    std::vector<EpochSeconds> replay_times_between(EpochSeconds from,
                                                   EpochSeconds to) const override {
        std::vector<EpochSeconds> times;
        for (EpochSeconds time : replay_available_times())
            if (time >= from && time <= to)
                times.push_back(time);
        return times;
    }
    std::optional<CandlePayload> replay_candle_payload_for_time(EpochSeconds time) const override {
        ++lookups;
        const Bars& shown = active && !dataset.empty() ? dataset : bars;
        std::optional<CandlePayload> found;
        // Needs bars in ascending time. With bars at 60, 120 and 180, time 130 gives 120; time 30
        // gives 60, since the first bar is taken when none is early enough. No bars give no value.
        for (const CandlePayload& bar : shown)
            if (bar.time <= time || !found)
                found = bar;
        return found;
    }
    int default_visible_candles() const override { return 200; }
    int default_right_margin_bars() const override { return 20; }

    // The last bar shown at the cursor, as a chart that cuts its bars would show it.
    std::optional<CandlePayload> cursor_bar() const {
        // This counts in `lookups` too. A partial bar left from another time doesn't replace the
        // bar found.
        auto bar = replay_candle_payload_for_time(cursor);
        if (bar && partial && partial->time == bar->time)
            return partial;
        return bar;
    }

    Bars bars;
    Bars dataset;
    ChartReplayDelegate* delegate = nullptr;
    bool suspended = false;
    bool selecting = false;
    bool active = false;
    bool shows_controls = false;
    bool refuses_datasets = false; // as a chart whose bars its rules all drop
    bool playing = false;
    int speed = 1;
    int stops = 0;
    int updates = 0;
    std::size_t unchanged = 0; // of the bars before the last update
    // Mutable because the lookup that counts itself is const.
    mutable int lookups = 0;   // of one bar by its time
    EpochSeconds cursor = 0;
    std::optional<CandlePayload> partial;
};

class FakePanel : public QObject, public ReplayPanel {
public:
    // The chart is borrowed and must outlive its use through the panel.
    FakePanel(QString symbol, QString timeframe, ReplayChart* chart)
        : _symbol(std::move(symbol)), _timeframe(std::move(timeframe)), chart(chart) {}

    QObject* life() override { return this; }
    QString symbol() const override { return _symbol; }
    QString timeframe() const override { return _timeframe; }
    ReplayChart* replay_chart() override { return chart; }
    void apply_replay_default_position() override { ++placed; }

    QString _symbol;
    QString _timeframe;
    ReplayChart* chart;
    int placed = 0;
};

// Questions are answered at once from preset fields, so no dialog holds up a test. Lists keep
// calls in order, while `checking` tells only the latest state.
class FakeReplayHost : public ReplayHost {
public:
    std::vector<ReplayPanel*> replay_panels() override { return panels; }
    // "EURUSD" becomes ":EURUSD".
    QString full_symbol(const QString& symbol) override { return ":" + symbol; }
    void status_message(const QString& text, Millis) override { statuses.push_back(text); }
    void show_checking(const QString&) override { checking = true; }
    // A missing percent is written as -1, which keeps it apart from a real 0.
    void set_checking_progress(std::optional<int> percent, const QString&) override {
        progress.push_back(percent.value_or(-1));
    }
    void hide_checking() override { checking = false; }
    QString show_failure(const ReplayAvailabilityResult& result) override {
        failures.push_back(result);
        return failure_choice;
    }
    bool confirm_change(const QString& question) override {
        questions.push_back(question);
        return consent;
    }
    void live_restored(int panel_idx) override { restored.push_back(panel_idx); }

    std::vector<ReplayPanel*> panels;
    std::vector<QString> statuses;
    std::vector<int> progress;
    std::vector<ReplayAvailabilityResult> failures;
    std::vector<QString> questions;
    std::vector<int> restored;
    QString failure_choice = "close";
    bool consent = true;
    bool checking = false;
};

} // namespace morvane::test
