/*
 * Fills a read-only table from the stored symbol catalog and rewrites it when a sync reports new
 * data. A sync that ends while the dialog is hidden only sets a flag, and the next show reads the
 * catalog before the window appears. The rows last written are kept as a copy, against which each
 * new read is compared so that unchanged cells are left alone.
 */
#include "app/shell/ui/symbols/symbol_catalog_dialog.h"

#include "app/shell/ui/symbols/symbol_widgets.h"
#include "base/theming/ui/form_widgets.h"
#include "data/feeds/catalog/symbol_catalog_sync.h"
#include "data/storage/symbol_repository.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace morvane {
namespace {

constexpr QSize DIALOG_SIZE(880, 520);
constexpr int MIN_COLUMN_WIDTH = 90;

// Pairs a header with a pointer to the entry's field, so that one list drives the headers, the
// comparison and the cell texts.
struct Column {
    const char* title;
    QString SymbolCatalogEntry::* text;
};

// The order here is the order of columns on screen, and the table takes its column count from this
// list; a new column needs only a new line.
constexpr std::array COLUMNS{
    Column{"Symbol", &SymbolCatalogEntry::name},
    Column{"Display Name", &SymbolCatalogEntry::display_name},
    Column{"Broker", &SymbolCatalogEntry::broker_name},
    Column{"Server", &SymbolCatalogEntry::broker_server_name},
    Column{"Account", &SymbolCatalogEntry::account_type},
    Column{"Provider Symbol", &SymbolCatalogEntry::provider_symbol},
    Column{"Provider Code", &SymbolCatalogEntry::provider_code},
};

QTableWidget* make_table() {
    auto* table = new QTableWidget(0, COLUMNS.size());
    for (int column = 0; column < table->columnCount(); ++column)
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(COLUMNS[column].title));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setMinimumSectionSize(MIN_COLUMN_WIDTH);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    return table;
}

} // namespace

SymbolCatalogDialog::SymbolCatalogDialog(SymbolRepository& symbols, SymbolCatalogSync& sync,
                                         StateRepository& state, QWidget* parent)
    : QDialog(parent),
      _symbols(symbols),
      _state(state),
      _table(make_table()),
      _info(make_named_hint("symbolCatalogInfo")) {
    setWindowTitle("Symbol Catalog");
    resize(DIALOG_SIZE);

    QPushButton* close = make_button("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* footer = new QHBoxLayout;
    footer->addWidget(make_refresh_button(sync, *_info));
    footer->addStretch();
    footer->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(make_title("Symbol Catalog"));
    layout->addWidget(_table, 1);
    layout->addWidget(_info);
    layout->addLayout(footer);

    // The constructor reads no catalog: the stale flag starts out true, so the first show does it.
    connect(&sync, &SymbolCatalogSync::synced, this, &SymbolCatalogDialog::_refresh);
}

void SymbolCatalogDialog::setVisible(bool visible) {
    // Filled while still hidden, the table is fitted in the first layout instead of once more.
    if (visible && _stale)
        _read_catalog();
    QDialog::setVisible(visible);
}

void SymbolCatalogDialog::_refresh() {
    if (isVisible())
        _read_catalog();
    else
        _stale = true;
}

void SymbolCatalogDialog::_read_catalog() {
    // Cleared before the outcome is known: after a failed read the old rows stay beside the error
    // text, and the next sync brings the next read.
    _stale = false;
    const auto entries = _symbols.get_symbol_catalog();
    if (!entries) {
        _info->setText("The symbol catalog could not be read: " + entries.error().message);
        return;
    }
    if (*entries != _shown)
        _show_rows(*entries);
    // Written even when the rows are unchanged, because the label may still hold an earlier error.
    _info->setText(catalog_summary(_table->rowCount(), _state));
}

// Writes only the cells whose text changed, so the selection and the scroll position stay.
void SymbolCatalogDialog::_show_rows(const std::vector<SymbolCatalogEntry>& entries) {
    const int rows = static_cast<int>(entries.size());
    // Rows below this count have an old text to compare with. Going from 3 entries to 5, kept is
    // 3: rows 0 to 2 are compared cell by cell, while rows 3 and 4 have no items yet and get new
    // ones. Going from 5 to 2, setRowCount drops the last three rows with their items.
    const int kept = std::min(_table->rowCount(), static_cast<int>(_shown.size()));
    // A header that fits its columns measures every row again for each cell written; it fits them
    // once, after the writes.
    QHeaderView& header = *_table->horizontalHeader();
    header.setSectionResizeMode(QHeaderView::Fixed);
    _table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const SymbolCatalogEntry& entry = entries[row];
        for (int column = 0; column < _table->columnCount(); ++column) {
            // The subscript and the dot bind tighter than the pointer-to-member operator, so this
            // picks the column's field pointer first and then applies it to the entry.
            const QString& text = entry.*COLUMNS[column].text;
            QTableWidgetItem* item = _table->item(row, column);
            if (!item)
                _table->setItem(row, column, new QTableWidgetItem(text));
            else if (row >= kept || _shown[row].*COLUMNS[column].text != text)
                item->setText(text);
        }
    }
    // Replaced only after the loop, which still needs the old texts; from here on it matches the
    // table again, as the next comparison requires.
    _shown = entries;
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
}

} // namespace morvane
