/*
 * Connects the symbol dock and the symbol dialogs to the charts and the catalog. A pick in the
 * dock goes to the primary chart's panel, and the dock's selection is then read back from that
 * chart, so the chart decides what is marked. A synced catalog reloads the active symbols. The
 * dock is registered as a builder function, the dialogs open on a command.
 */
#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/symbols/symbol_catalog_dialog.h"
#include "app/shell/ui/symbols/symbol_list_dialog.h"
#include "app/shell/ui/symbols/symbols_dock.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/theming/ui/center_on_main.h"
#include "base/theming/ui/form_widgets.h"

namespace morvane {
namespace {

QWidget* build_symbols_dock(Services& s) {
    auto* dock = new SymbolsDock(s.symbols, s.symbol_mapping, s.theme.mode());
    const auto mark_first_chart = [&s, dock] {
        dock->sync_symbol_dock_selection(s.panels.primary_chart_symbol());
    };
    QObject::connect(&s.theme, &CurrentTheme::changed, dock, &SymbolsDock::apply_theme);
    QObject::connect(&s.panels, &OpenPanels::opened, dock, mark_first_chart);
    QObject::connect(&s.panels, &OpenPanels::selection_changed, dock, mark_first_chart);
    QObject::connect(dock, &SymbolsDock::symbol_picked, &s.panels,
                     [&s, mark_first_chart](const QString& symbol) {
                         // Without a primary panel the pick goes nowhere, and the call below still
                         // resets the dock's selection.
                         if (ChartPanel* panel = s.panels.primary_chart_panel())
                             panel->pick(symbol);
                         // The pick may have been refused.
                         mark_first_chart();
                     });
    // The connections above tell only of later changes, so the first selection is set by hand.
    mark_first_chart();
    return dock;
}

void show_centered(QDialog& dialog, const MainWindow& window) {
    center_on_main(dialog, window);
    show_modal(&dialog);
}

void open_symbol_list_dialog(Services& s) {
    StateRepository& state = s.store->state();
    auto* list = new SymbolListDialog(s.symbols, s.catalog_sync, state, &s.window);
    QObject::connect(list, &SymbolListDialog::catalog_requested, [&s, &state, list] {
        // The list is the parent, so the catalog dialog stays above it and cannot outlive it.
        show_centered(*new SymbolCatalogDialog(s.store->symbols(), s.catalog_sync, state, list),
                      s.window);
    });
    show_centered(*list, s.window);
}

} // namespace

void wire_symbols(Services& s) {
    QObject::connect(&s.catalog_sync, &SymbolCatalogSync::synced, &s.symbols,
                     &ActiveSymbols::reload_catalog);
    s.window.docks().register_dock(EdgeDock::Symbols, [&s] { return build_symbols_dock(s); });
    s.window.commands().bind(Command::SymbolList, [&s] { open_symbol_list_dialog(s); });
}

} // namespace morvane
