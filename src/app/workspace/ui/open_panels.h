// The chart panels that are open now. Features follow their life through the signals here; only
// the workspace opens and closes them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace morvane {

class ChartPanel;
class NativeChartView;

// A panel's slot is its index, and its chart id is the slot plus one. Neither ever changes: another
// workspace replaces all panels.
class OpenPanels : public QObject {
    Q_OBJECT

public:
    // Gets the question that it may put to the user, and tells whether the change may go on.
    using ContextGuard = std::function<bool(const QString& question)>;

    const std::vector<ChartPanel*>& all() const { return _panels; }
    int count() const { return static_cast<int>(_panels.size()); }
    // Null for a slot that is not open.
    ChartPanel* at(int slot) const;
    // Also null until the panel has its chart.
    NativeChartView* view_at(int slot) const;

    ChartPanel* primary_chart_panel() const { return at(0); }
    // Empty while no panel is open.
    QString primary_chart_symbol() const;
    // The preferred slot's panel, else the one that has the keyboard focus, else the first.
    ChartPanel* panel_for_toast(std::optional<int> preferred_slot) const;

    // The panel that last reported its drawings, crosshair or view; the first when that is closed.
    int last_interacted_slot() const {
        return at(_last_interacted_slot) ? _last_interacted_slot : 0;
    }
    void note_interaction(int slot) { _last_interacted_slot = slot; }

    // Asked before a chart is reloaded or gets another symbol or timeframe. Without a guard every
    // change may go on.
    void set_context_guard(ContextGuard guard) { _context_guard = std::move(guard); }
    bool can_change_chart_context(const QString& question) const;

    // For the workspace, which owns the widgets.
    void open(std::vector<ChartPanel*> panels);
    void close();
    void announce_view(int slot);

Q_SIGNALS:
    // For each new panel, which has its symbol and ids but no chart view yet. Connect the panel's
    // signals and give it its settings here.
    void panel_opened(int slot, morvane::ChartPanel* panel);
    // After that, once for the whole workspace.
    void opened();
    // Once for each panel, when its chart view exists and before that gets any bars.
    void view_attached(int slot, morvane::NativeChartView* view);
    // The user picked another symbol or timeframe. The pick is stored and its load has begun.
    void selection_changed(int slot, const QString& symbol, const QString& timeframe);

    // In this order when the workspace is replaced or the window closes. The panels are still whole
    // during the first two.
    void about_to_close(); // Stop whatever drives the views, without asking.
    void save_wanted();    // Save what the charts hold.
    void closed();         // Drop what was kept by slot.

private:
    std::vector<ChartPanel*> _panels;
    std::vector<bool> _view_announced;
    ContextGuard _context_guard;
    int _last_interacted_slot = 0;
};

} // namespace morvane
