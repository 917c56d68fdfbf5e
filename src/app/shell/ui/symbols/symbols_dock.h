// The content of the Symbols sidebar: the offered symbols, of which a click puts one on the first
// chart. With a remote or broker account each row also shows the broker's name for its symbol.
#pragma once

#include "base/theming/theme_mode.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace morvane {

class ActiveSymbols;
class SymbolMapping;

class SymbolsDock : public QWidget {
    Q_OBJECT

public:
    SymbolsDock(const ActiveSymbols& symbols, SymbolMapping& mapping, ThemeMode theme);

    // Marks the symbol's row, or none, without reporting a pick.
    void sync_symbol_dock_selection(const QString& symbol);
    void apply_theme(ThemeMode mode);

Q_SIGNALS:
    void symbol_picked(const QString& symbol);

private:
    void _refresh();
    void _add_row(const QString& symbol);
    QWidget* _make_mapping_button(QListWidgetItem* item, const QString& symbol);
    void _even_button_widths();
    void _apply_search();
    void _on_selection_changed();
    QString _hint_text() const;

    const ActiveSymbols& _symbols;
    SymbolMapping& _mapping;
    QLineEdit* _search;
    QListWidget* _list;
    QLabel* _hint;
    QString _marked_symbol;
    bool _syncing = false;
};

} // namespace morvane
