// The dialog in which the user picks favourite symbols out of the catalog.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace morvane {

class ActiveSymbols;
class StateRepository;
class SymbolCatalogSync;

class SymbolListDialog : public QDialog {
    Q_OBJECT

public:
    SymbolListDialog(ActiveSymbols& symbols, SymbolCatalogSync& sync, StateRepository& state,
                     QWidget* parent);

Q_SIGNALS:
    void catalog_requested();

private:
    QLayout* _build_lists();
    QLayout* _build_footer(SymbolCatalogSync& sync);
    // The move to run comes in as a pointer to an ActiveSymbols member, which has to return
    // nothing and take exactly one QStringList.
    QWidget* _make_move_button(const QString& text, QListWidget& from,
                               void (ActiveSymbols::*move)(const QStringList&));
    void _refresh();
    void _fill(QListWidget& list, const QStringList& symbols);

    // Both are held by reference and so must outlive the dialog. The catalog sync is no member:
    // the constructor takes it, and _build_footer gets it as a parameter.
    ActiveSymbols& _symbols;
    StateRepository& _state;
    QLineEdit* _search;
    QListWidget* _all;
    QListWidget* _favorites;
    QLabel* _all_hint;
    QLabel* _favorites_hint;
};

} // namespace morvane
