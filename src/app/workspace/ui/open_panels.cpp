/*
 * Holds the open panels by slot and sends the signals that other features follow. Lookups check
 * the slot's range and give null or an empty string instead of failing; open, announce_view and
 * close are the steps of a panel's life, in that order.
 */
#include "app/workspace/ui/open_panels.h"

#include "app/panel/ui/chart_panel.h"
#include "chart/view/ui/native_chart_view.h"

#include <QApplication>
#include <algorithm>

namespace morvane {

ChartPanel* OpenPanels::at(int slot) const {
    return slot >= 0 && slot < count() ? _panels[slot] : nullptr;
}

NativeChartView* OpenPanels::view_at(int slot) const {
    return at(slot) ? at(slot)->view() : nullptr;
}

QString OpenPanels::primary_chart_symbol() const {
    return primary_chart_panel() ? primary_chart_panel()->symbol() : QString();
}

ChartPanel* OpenPanels::panel_for_toast(std::optional<int> preferred_slot) const {
    if (preferred_slot && at(*preferred_slot))
        return at(*preferred_slot);
    const QWidget* focus = QApplication::focusWidget();
    const auto focused = std::ranges::find_if(
        _panels, [focus](const ChartPanel* panel) { return panel->isAncestorOf(focus); });
    return focused != _panels.end() ? *focused : primary_chart_panel();
}

bool OpenPanels::can_change_chart_context(const QString& question) const {
    return !_context_guard || _context_guard(question);
}

// The whole list is stored before the first signal, so a panel_opened handler can already look up
// any slot.
void OpenPanels::open(std::vector<ChartPanel*> panels) {
    _panels = std::move(panels);
    _view_announced.assign(_panels.size(), false);
    for (int slot = 0; slot < count(); ++slot)
        Q_EMIT panel_opened(slot, at(slot));
    Q_EMIT opened();
}

// A second call emits nothing. The list is emptied before closed, so its handlers find no panel at
// any slot.
void OpenPanels::close() {
    if (_panels.empty())
        return;
    Q_EMIT about_to_close();
    Q_EMIT save_wanted();
    // They are destroyed a little later, and by then their slots mean other panels.
    for (ChartPanel* panel : _panels) {
        panel->blockSignals(true);
        if (panel->view())
            panel->view()->blockSignals(true);
    }
    _panels.clear();
    Q_EMIT closed();
}

void OpenPanels::announce_view(int slot) {
    // The view check comes first and also keeps the slot within _view_announced.
    if (!view_at(slot) || _view_announced[slot])
        return;
    _view_announced[slot] = true;
    Q_EMIT view_attached(slot, view_at(slot));
}

} // namespace morvane
