/*
 * Shows all catalog symbols beside the favorites and moves the selected ones between the two. The
 * buttons and double clicks never edit the lists directly: they call the shared symbols object,
 * and its changed signal makes the dialog refill both lists from it. The search field filters the
 * left list only, and its text is applied again after each refill.
 */
#include "app/shell/ui/symbols/symbol_list_dialog.h"

#include "app/shell/ui/symbols/symbol_widgets.h"
#include "app/workspace/active_symbols.h"
#include "base/core/text.h"
#include "base/theming/ui/form_widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr QSize DIALOG_SIZE(920, 640);

QListWidget* make_list(const QString& object_name) {
    auto* list = new QListWidget;
    list->setObjectName(object_name);
    // Extended selection lets the user pick several rows with Ctrl or Shift, so one move can take
    // many symbols.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Fills three grid rows of one column: title, list and hint. Only columns added here get a
// stretch, so the two lists share the spare width and the buttons between them stay narrow.
void add_column(QGridLayout& grid, int column, const QString& title, QListWidget& list,
                QLabel& hint) {
    auto* label = new QLabel(title);
    label->setProperty("role", "sectionTitle");
    hint.setAlignment(Qt::AlignTop);
    grid.addWidget(label, 0, column);
    grid.addWidget(&list, 1, column);
    grid.addWidget(&hint, 2, column);
    grid.setColumnStretch(column, 1);
}

// A row that the search has hidden may still be selected, but the user no longer means it.
QStringList selected_symbols(const QListWidget& list) {
    QStringList symbols;
    for (const QListWidgetItem* item : list.selectedItems()) {
        if (!item->isHidden())
            symbols.append(symbol_item_symbol(*item));
    }
    return symbols;
}

} // namespace

SymbolListDialog::SymbolListDialog(ActiveSymbols& symbols, SymbolCatalogSync& sync,
                                   StateRepository& state, QWidget* parent)
    : QDialog(parent),
      _symbols(symbols),
      _state(state),
      _search(make_symbol_search("symbolListSearch")),
      _all(make_list("symbolListWidget")),
      _favorites(make_list("symbolFavWidget")),
      _all_hint(make_named_hint("symbolListHint")),
      _favorites_hint(make_named_hint("symbolFavHint")) {
    setObjectName("symbolListModal");
    setWindowTitle("Symbol List");
    resize(DIALOG_SIZE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(make_title("Symbol List"));
    layout->addWidget(_search);
    layout->addLayout(_build_lists(), 1);
    layout->addLayout(_build_footer(sync));

    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { filter_symbol_list(*_all, text); });
    connect(&symbols, &ActiveSymbols::changed, this, &SymbolListDialog::_refresh);
    // The signal covers later changes only, so the first fill is made by hand, once the lists,
    // hints and search field exist.
    _refresh();
}

QLayout* SymbolListDialog::_build_lists() {
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(_make_move_button("Add →", *_all, &ActiveSymbols::add_favorites));
    buttons->addWidget(
        _make_move_button("← Remove", *_favorites, &ActiveSymbols::remove_favorites));
    buttons->addStretch();

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    add_column(*grid, 0, "All symbols", *_all, *_all_hint);
    // Row 1 is the row of the lists, so the stretches above and below the buttons centre them
    // against the lists and not against the titles or hints.
    grid->addLayout(buttons, 1, 1);
    add_column(*grid, 2, "Favorite symbols", *_favorites, *_favorites_hint);
    return grid;
}

QLayout* SymbolListDialog::_build_footer(SymbolCatalogSync& sync) {
    QPushButton* catalog = make_button("Symbol Catalog");
    // The dialog does not open the catalog itself; it passes the request on as a signal.
    connect(catalog, &QPushButton::clicked, this, &SymbolListDialog::catalog_requested);
    QPushButton* close = make_button("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* footer = new QHBoxLayout;
    footer->addWidget(make_refresh_button(sync, *_all_hint));
    footer->addWidget(catalog);
    footer->addStretch();
    footer->addWidget(close);
    return footer;
}

// Serves both directions: the list to take from and the member function to call are parameters, so
// adding and removing differ only in the arguments.
QWidget* SymbolListDialog::_make_move_button(const QString& text, QListWidget& from,
                                             void (ActiveSymbols::*move)(const QStringList&)) {
    QPushButton* button = make_button(text);
    // Nothing is selected at first, and the signal below fires only on a change, so the starting
    // state has to be set here.
    button->setEnabled(false);
    connect(&from, &QListWidget::itemSelectionChanged, button,
            [button, &from] { button->setDisabled(from.selectedItems().isEmpty()); });

    // The names are copied into a list of strings before the move is called, so it does not depend
    // on the items, which a refill deletes.
    const auto move_selected = [this, &from, move] { (_symbols.*move)(selected_symbols(from)); };
    connect(button, &QPushButton::clicked, this, move_selected);
    // The clicked item that the signal carries is ignored: a double click moves the list's
    // selection, just as the button does.
    connect(&from, &QListWidget::itemDoubleClicked, this, move_selected);
    return button;
}

void SymbolListDialog::_refresh() {
    _fill(*_all, _symbols.catalog_symbols());
    // The refill made new items, which know nothing of the search, so the filter has to run again
    // after it.
    filter_symbol_list(*_all, _search->text());
    // The count includes rows that the search hides, so the summary speaks of the whole catalog
    // and not of the matches.
    _all_hint->setText(catalog_summary(_all->count(), _state));

    _fill(*_favorites, _symbols.favorites());
    _favorites_hint->setText(_favorites->count() > 0
                                 ? format_text("{} favorite Morvane symbols.", _favorites->count())
                                 : "No favorites yet. Select symbols on the left and click Add →");
}

void SymbolListDialog::_fill(QListWidget& list, const QStringList& symbols) {
    // Read before clear(), which removes the items and with them the scroll position; it is set
    // again once the list is refilled.
    const int scrolled = list.verticalScrollBar()->value();
    list.clear();
    for (const QString& symbol : symbols)
        add_symbol_list_item(list, symbol, _symbols.catalog());
    list.verticalScrollBar()->setValue(scrolled);
}

} // namespace morvane
