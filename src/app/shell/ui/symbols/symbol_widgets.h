// The pieces from which the symbols dock and the two symbol dialogs are built.
#pragma once

#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace morvane {

class StateRepository;
class SymbolCatalog;
class SymbolCatalogSync;

// Empty until its owner has something to tell.
QLabel* make_named_hint(const QString& object_name);
QLineEdit* make_symbol_search(const QString& object_name);
// Starts a catalog sync. While one runs it is disabled, and `hint` tells the sync's progress.
QPushButton* make_refresh_button(SymbolCatalogSync& sync, QLabel& hint);

// How many symbols there are, and where they came from or why the last sync failed.
QString catalog_summary(qsizetype symbol_count, StateRepository& state);

QListWidgetItem* add_symbol_list_item(QListWidget& list, const QString& symbol,
                                      const SymbolCatalog& catalog);
QString symbol_item_symbol(const QListWidgetItem& item);
// Hides the rows whose label and symbol both lack the text, in any case.
void filter_symbol_list(QListWidget& list, const QString& text);

} // namespace morvane
