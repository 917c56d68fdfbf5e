/*
 * Works through an activation in steps that a timer drives. Each activation first stops the steps
 * of the one before, closes the old panels and installs empty cells; then one panel a turn joins
 * _built until it is as long as _specs, and the whole list is handed to the open panels and
 * loaded. A failure on the way ends in _fail, which stops the timer and puts the message in the
 * area. Once panels are open, a changed selection is stored, loaded and announced, in that order.
 */
#include "app/workspace/ui/workspace.h"

#include "app/panel/ui/chart_panel.h"
#include "app/workspace/active_symbols.h"
#include "app/workspace/ui/open_panels.h"
#include "app/workspace/ui/workspace_area.h"
#include "base/core/guarded_call.h"
#include "data/loading/chart_loading.h"

namespace morvane {
namespace {

constexpr char CONTEXT_CHANGE_QUESTION[] =
    "Changing symbol or timeframe will stop the active replay and the new chart must pass replay "
    "data checks before it can join a new session.";

// Read from the panel at each call, so it holds what the panel shows now and not the spec it was
// built from.
PanelWorkspaceSpec spec_of(const ChartPanel& panel) {
    return {.slot = panel.panel_id(),
            .symbol = panel.symbol(),
            .timeframe = panel.timeframe(),
            .sync_tools_enabled = panel.sync_tools_enabled()};
}

} // namespace

Workspace::Workspace(CandleStore& store, const ActiveSymbols& symbols, OpenPanels& panels,
                     WorkspaceArea& area, ChartLoading& loading, PanelFactory make_panel)
    : _memory(store),
      _symbols(symbols),
      _panels(panels),
      _area(area),
      _loading(loading),
      _make_panel(std::move(make_panel)) {
    // At interval 0 the timer fires once per pass of the event loop, which lets clicks and
    // repaints in between two panels.
    _next_panel.setInterval(0);
    connect(&_next_panel, &QTimer::timeout, this, &Workspace::_build_next_panel);
    connect(&panels, &OpenPanels::closed, this, [this] { _loading.forget_panels(); });
    connect(&symbols, &ActiveSymbols::changed, this, [this] {
        for (ChartPanel* panel : _panels.all())
            _offer_symbols(*panel);
        // Panels that are built but not yet handed over are missing from the open ones, and would
        // otherwise keep the old list.
        for (ChartPanel* panel : _built)
            _offer_symbols(*panel);
    });
}

void Workspace::restore_snapshot() {
    _activate(_memory.last_workspace(_symbols.symbols()));
}

void Workspace::activate_single() {
    activate_single(_memory.single_chart());
}

void Workspace::activate_single(const PlanChart& chart) {
    _activate(_memory.single_workspace(chart, _symbols.symbols()));
}

void Workspace::activate_plan(std::int64_t plan_id) {
    // Held in a local, since the plan found below points into this list and is still read while
    // its workspace is put together.
    const std::vector<DisplayPlan> stored = plans();
    if (const DisplayPlan* plan = find_plan(stored, plan_id)) {
        _activate(_memory.plan_workspace(*plan, _symbols.symbols()));
    } else {
        _area.set_placeholder("No plans.");
        Q_EMIT activated();
    }
}

void Workspace::close() {
    // Without the stop, the next turn would find _built empty and begin again at the first spec.
    _next_panel.stop();
    _overlay.reset();
    _built.clear();
    _panels.close();
}

// Off screen, the loop below runs all the steps before it returns: with 4 specs, four calls build
// a panel and a fifth opens them. It ends because _open_built_panels and _fail both stop the
// timer.
void Workspace::_activate(const WorkspaceActivationPlan& plan) {
    _next_panel.stop();
    _overlay.reset();
    const auto started = guarded_call("open a workspace", [&] { _replace_panels(plan); });
    if (!started) {
        _fail(started.error().message);
    } else if (_specs.empty()) {
        // With nothing to build there is no turn to wait for: this opens an empty list, stops the
        // timer and lifts the overlay.
        _open_built_panels();
    } else if (!_area.isVisible()) {
        // A window that is not on screen yet has no turns to keep short.
        while (_next_panel.isActive())
            _build_next_panel();
    }
    Q_EMIT activated();
}

void Workspace::_replace_panels(const WorkspaceActivationPlan& plan) {
    _panels.close();
    _area.clear();
    _built.clear();
    _active_plan_id = plan.active_plan_id;
    // Stored before a panel is built, so a panel that fails later does not undo it.
    _memory.remember_activation(plan);

    _specs = plan.panels;
    _area.install(plan.grid, static_cast<int>(_specs.size()));
    // Only after the install: the new container is stacked above its older siblings, and the
    // overlay has to be raised over it.
    _overlay.emplace(_area);
    _next_panel.start();
}

void Workspace::_build_next_panel() {
    // Opening them all is work enough for a turn of its own, after the last is built.
    if (_built.size() == _specs.size())
        return _open_built_panels();
    // The length of _built is also the next index: with 2 panels built, spec 2 goes into cell 2.
    // The panel is listed as soon as it is made, while place is still running.
    const auto built = guarded_call("open a workspace", [&] {
        const PanelWorkspaceSpec& spec = _specs.at(_built.size());
        _area.place(static_cast<int>(_built.size()), [&](QWidget& parent) {
            return _built.emplace_back(_create_panel(spec, parent));
        });
    });
    if (!built)
        _fail(built.error().message);
}

void Workspace::_open_built_panels() {
    _next_panel.stop();
    // The exchange leaves _built empty, so a change of the offered symbols reaches each panel
    // through one list, not both.
    _panels.open(std::exchange(_built, {}));
    for (int slot = 0; slot < _panels.count(); ++slot) {
        // Gives the first change of selection a previous pair to compare with.
        _loading.remember_panel_symbol_pair(slot);
        // Before that, the window's first showing loads every panel.
        if (_loading.is_ready_for_charts())
            _loading.load_panel_data(slot);
    }
    _overlay.reset();
}

void Workspace::_fail(const QString& message) {
    _next_panel.stop();
    _built.clear();
    _overlay.reset();
    _area.set_placeholder("The workspace could not be opened: " + message);
}

ChartPanel* Workspace::_create_panel(const PanelWorkspaceSpec& spec, QWidget& parent) {
    ChartPanel* panel = _make_panel(_symbols.symbols(), parent);
    const int slot = spec.slot;
    panel->set_panel_id(slot);
    panel->set_chart_id(spec.chart_id());
    panel->set_sync_tools_enabled(spec.sync_tools_enabled);
    // Set before the guard and the signals are connected, so the first selection neither asks the
    // user nor counts as a change.
    panel->set_selection(spec.symbol, spec.timeframe);
    _offer_symbols(*panel);

    // Asked when the panel is about to change its pair; the text is the question to put to the
    // user.
    panel->set_change_guard(
        [this] { return _panels.can_change_chart_context(CONTEXT_CHANGE_QUESTION); });
    connect(panel, &ChartPanel::selection_changed, this, [this, slot] { _on_panel_changed(slot); });
    connect(panel, &ChartPanel::sync_tools_toggled, this,
            [this, panel] { _memory.remember_sync_tools(spec_of(*panel)); });
    return panel;
}

void Workspace::_offer_symbols(ChartPanel& panel) {
    const QStringList symbols = _symbols.symbols();
    QHash<QString, QString> tooltips;
    // The panel's own symbol is added because it may no longer be among those offered, and still
    // needs its tooltip.
    for (const QString& symbol : symbols + QStringList{panel.symbol()})
        tooltips[symbol] = _symbols.catalog().symbol_tooltip_text(symbol);
    panel.set_symbols(symbols);
    panel.set_symbol_tooltips(tooltips);
}

void Workspace::_on_panel_changed(int slot) {
    // A panel still being built is not open yet.
    if (!_panels.at(slot))
        return;
    const PanelWorkspaceSpec chart = spec_of(*_panels.at(slot));
    // Read before the new pair overwrites it below. A change of timeframe alone leaves the symbols
    // equal and schedules no reload guard; a change of symbol schedules one.
    const std::optional<PairKey> previous = _loading.remembered_panel_symbol_pair(slot);
    _memory.remember_chart(_active_plan_id, chart);

    _loading.force_reset_view_once(slot);
    _loading.load_panel_data(slot, LoadReason::ContextChange);
    _loading.remember_panel_symbol_pair(slot);
    if (previous && previous->symbol != chart.symbol)
        _loading.schedule_symbol_change_reload_guard(slot);
    // Last, so that listeners find the new chart already stored and its pair remembered.
    Q_EMIT _panels.selection_changed(slot, chart.symbol, chart.timeframe);
}

} // namespace morvane
