// Shows the stored symbol catalog as a table.
#pragma once

#include <QDialog>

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

private:
    void _refresh();

    SymbolRepository& _symbols;
    StateRepository& _state;
    QTableWidget* _table;
    QLabel* _info;
};

} // namespace morvane
