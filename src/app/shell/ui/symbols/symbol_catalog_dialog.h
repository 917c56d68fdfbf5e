// Shows the stored symbol catalog as a table.
#pragma once

#include "data/market/symbol_records.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTableWidget;

namespace morvane {

class StateRepository;
class SymbolCatalogSync;
class SymbolRepository;

class SymbolCatalogDialog : public QDialog {
    Q_OBJECT

public:
    SymbolCatalogDialog(SymbolRepository& symbols, SymbolCatalogSync& sync, StateRepository& state,
                        QWidget* parent);

    void setVisible(bool visible) override;

private:
    // While the dialog is hidden this only marks the table stale; it is read when shown.
    void _refresh();
    void _read_catalog();
    void _show_rows(const std::vector<SymbolCatalogEntry>& entries);

    SymbolRepository& _symbols;
    StateRepository& _state;
    QTableWidget* _table;
    QLabel* _info;
    std::vector<SymbolCatalogEntry> _shown;
    bool _stale = true;
};

} // namespace morvane
