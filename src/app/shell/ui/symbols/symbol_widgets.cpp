/*
 * Makes the widgets that the symbol views share and ties a list row to its symbol. The row shows
 * the catalog's label, while the bare symbol lies in its Qt::UserRole data: add_symbol_list_item()
 * stores it there, and symbol_item_symbol() and the filter read it back, so they need rows made
 * that way.
 */
#include "app/shell/ui/symbols/symbol_widgets.h"

#include "base/core/text.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/ui/form_widgets.h"
#include "data/feeds/catalog/symbol_catalog.h"
#include "data/feeds/catalog/symbol_catalog_sync.h"
#include "data/storage/state_repository.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace morvane {

QLabel* make_named_hint(const QString& object_name) {
    QLabel* hint = make_hint({});
    hint->setObjectName(object_name);
    return hint;
}

QLineEdit* make_symbol_search(const QString& object_name) {
    auto* search = new QLineEdit;
    search->setObjectName(object_name);
    search->setPlaceholderText("Search symbols...");
    return search;
}

QPushButton* make_refresh_button(SymbolCatalogSync& sync, QLabel& hint) {
    QPushButton* button = make_button("Refresh from server");
    // A sync may already be running when the button is made, and busy_changed tells only of later
    // changes.
    button->setDisabled(sync.is_busy());
    QObject::connect(button, &QPushButton::clicked, &sync,
                     [&sync] { sync.sync_symbols_from_server(true); });
    // The button is the context object, so the connection ends with it. The hint is captured by
    // reference and has to live as long.
    QObject::connect(&sync, &SymbolCatalogSync::busy_changed, button,
                     [button, &hint](bool busy, const QString& message) {
                         button->setDisabled(busy);
                         if (!message.isEmpty())
                             hint.setText(message);
                     });
    return button;
}

QString catalog_summary(qsizetype symbol_count, StateRepository& state) {
    const QString loaded = format_text("{} Morvane symbols loaded.", symbol_count);
    // A stored URL wins, and the status is read only without one. With 12 symbols, no URL and the
    // status "offline" the text is "12 Morvane symbols loaded. Sync status: offline."
    if (const QString url = state.get_state(CATALOG_SYNC_URL_KEY).value_or(""); !url.isEmpty())
        return loaded + " Source: " + url;
    const QString status = state.get_state(CATALOG_SYNC_STATUS_KEY).value_or("");
    return status.isEmpty() ? loaded : loaded + " Sync status: " + status + ".";
}

QListWidgetItem* add_symbol_list_item(QListWidget& list, const QString& symbol,
                                      const SymbolCatalog& catalog) {
    // Passing the list as parent appends the item and gives the list its ownership.
    auto* item = new QListWidgetItem(catalog.symbol_display_label(symbol), &list);
    item->setData(Qt::UserRole, symbol);
    item->setToolTip(plain_tooltip(catalog.symbol_tooltip_text(symbol)));
    return item;
}

QString symbol_item_symbol(const QListWidgetItem& item) {
    return item.data(Qt::UserRole).toString();
}

void filter_symbol_list(QListWidget& list, const QString& text) {
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem& item = *list.item(row);
        const QString searched = item.text() + ' ' + symbol_item_symbol(item);
        // Blank text shows all rows, since any string contains the empty one.
        item.setHidden(!searched.contains(text.trimmed(), Qt::CaseInsensitive));
    }
}

} // namespace morvane
