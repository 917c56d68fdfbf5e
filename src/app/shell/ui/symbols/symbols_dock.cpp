/*
 * Shows the offered symbols in a searchable list and, where a mapping applies, a button with the
 * broker's name in each row. A change of the symbols or of the mapping leads to _refresh(), which
 * rebuilds the rows, evens the buttons, applies the search again and marks the remembered symbol.
 * The _syncing flag is up while this code changes the list, so that a selection made by the user
 * is reported as a pick and one made here is not.
 */
#include "app/shell/ui/symbols/symbols_dock.h"

#include "app/shell/ui/symbols/symbol_mapping.h"
#include "app/shell/ui/symbols/symbol_widgets.h"
#include "app/workspace/active_symbols.h"
#include "base/core/scoped_flag.h"
#include "base/core/text.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/form_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace morvane {
namespace {

constexpr int ROW_HEIGHT = 28;
constexpr int ROW_SPACING = 2;
constexpr int BUTTON_HEIGHT = 18;
constexpr int BUTTON_MIN_WIDTH = 46;
constexpr int BUTTON_MAX_WIDTH = 132;

// Put in front of the mode's own rules by apply_theme(), so a later rule of equal weight wins.
constexpr char SHARED_STYLE[] = R"(
    QListWidget { font-weight: 600; }
    QListWidget::item { border: 1px solid transparent; border-radius: 8px; padding: 0 6px; }
    QPushButton { padding: 0 6px; border-radius: 5px; font-size: 8px; font-weight: 700; })";

// The mapped="true" selectors read the dynamic property that _make_mapping_button() sets, so the
// name must be the same in both places.
constexpr char LIGHT_STYLE[] = R"(
    QListWidget::item { color: #111111; }
    QListWidget::item:selected { background: rgba(37,99,235,24); border-color: #2563EB; }
    QPushButton { color: #6B7280; border-color: rgba(107,114,128,82); background: rgba(107,114,128,8); }
    QPushButton:hover { background: rgba(107,114,128,14); }
    QPushButton[mapped="true"] { color: #16A34A; border-color: rgba(22,163,74,110); background: rgba(22,163,74,10); }
    QPushButton[mapped="true"]:hover { background: rgba(22,163,74,20); })";

constexpr char DARK_STYLE[] = R"(
    QListWidget::item { color: #FFD54A; }
    QListWidget::item:selected { background: rgba(255,213,74,18); border-color: #FFD54A; }
    QPushButton { color: #FFD54A; border-color: rgba(255,213,74,128); background: rgba(255,213,74,10); }
    QPushButton:hover { background: rgba(255,213,74,18); }
    QPushButton[mapped="true"] { color: #4ADE80; border-color: rgba(74,222,128,136); background: rgba(74,222,128,10); }
    QPushButton[mapped="true"]:hover { background: rgba(74,222,128,18); })";

} // namespace

SymbolsDock::SymbolsDock(const ActiveSymbols& symbols, SymbolMapping& mapping, ThemeMode theme)
    : _symbols(symbols),
      _mapping(mapping),
      _search(make_symbol_search("symbolDockSearch")),
      _list(new QListWidget),
      _hint(make_named_hint("symbolDockHint")) {
    _list->setObjectName("symbolDockFavWidget");
    _list->setSpacing(ROW_SPACING);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(make_title("Symbol List"));
    layout->addWidget(_search);
    layout->addWidget(_list, 1);
    layout->addWidget(_hint);

    connect(_search, &QLineEdit::textChanged, this, &SymbolsDock::_apply_search);
    connect(_list, &QListWidget::itemSelectionChanged, this, &SymbolsDock::_on_selection_changed);
    connect(&symbols, &ActiveSymbols::changed, this, &SymbolsDock::_refresh);
    connect(&mapping, &SymbolMapping::changed, this, &SymbolsDock::_refresh);
    // The sheet sets the buttons' font and padding, so it goes on before _refresh() measures them.
    apply_theme(theme);
    _refresh();
}

void SymbolsDock::sync_symbol_dock_selection(const QString& symbol) {
    const ScopedFlag syncing(_syncing);
    // Remembered even if no row has the symbol, so that a later _refresh() can mark it once its
    // row appears.
    _marked_symbol = symbol;
    for (int row = 0; row < _list->count(); ++row) {
        QListWidgetItem* item = _list->item(row);
        if (symbol_item_symbol(*item) != symbol)
            continue;
        // A row that the user has just clicked must stay under the pointer.
        if (!item->isSelected()) {
            _list->setCurrentItem(item);
            _list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        }
        return;
    }
    _list->clearSelection();
}

void SymbolsDock::apply_theme(ThemeMode mode) {
    // Joined on the first call and then reused. It holds the rules of both modes, so a theme
    // change passes on only the mode.
    static const QString sheet = sheet_for_both_modes(QString(SHARED_STYLE) + DARK_STYLE,
                                                      QString(SHARED_STYLE) + LIGHT_STYLE);
    set_sheet_for_both_modes(*_list, sheet, mode);
}

void SymbolsDock::_refresh() {
    const ScopedFlag syncing(_syncing);
    _list->clear();
    for (const QString& symbol : _symbols.symbols())
        _add_row(symbol);
    // Needs the finished rows, because the widest button decides the width of the others.
    _even_button_widths();
    // The hint counts the list's rows, hidden ones included, so it must follow the filling and
    // does not change with the search.
    _hint->setText(_hint_text());
    _apply_search();
    // clear() has dropped the selection, so the mark is set again here. The argument is the member
    // itself, and the assignment inside leaves it as it was.
    sync_symbol_dock_selection(_marked_symbol);
}

void SymbolsDock::_add_row(const QString& symbol) {
    QListWidgetItem* item = add_symbol_list_item(*_list, symbol, _symbols.catalog());
    item->setSizeHint({0, ROW_HEIGHT});
    // A row without a widget is complete as it is; _even_button_widths() skips it.
    if (!_mapping.applies())
        return;

    auto* row = new QWidget;
    row->setObjectName("symbolDockRowWidget");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins({});
    layout->addWidget(_make_mapping_button(item, symbol), 0, Qt::AlignRight | Qt::AlignVCenter);
    // The list takes ownership of the row widget and lays it over the item. The widget holds just
    // the button at the right, so the item's own label stays visible beside it.
    _list->setItemWidget(item, row);
}

QWidget* SymbolsDock::_make_mapping_button(QListWidgetItem* item, const QString& symbol) {
    const QString mapped = _mapping.broker_symbol(symbol);
    const QString broker_symbol = text_or(mapped, symbol);
    // A button takes a single & as the mark of a shortcut key, so "S&P" is passed as "S&&P" to be
    // shown as "S&P". The replacement works on a copy because the tooltip needs the name
    // undoubled.
    auto* button = new QPushButton(QString(broker_symbol).replace('&', "&&"));
    button->setObjectName("symbolDockMapButton");
    button->setProperty("mapped", !mapped.isEmpty());
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(plain_tooltip(
        format_text("Broker symbol for {}: {}\n"
                    "Click to edit. Leave the value empty to use the Morvane symbol name.",
                    symbol, broker_symbol)));
    // Runs at once, while the item exists; the queued call below takes the symbol by value
    // instead. As _syncing is down, selecting another row here also reports its symbol as picked.
    connect(button, &QPushButton::clicked, this, [this, item] { _list->setCurrentItem(item); });
    // Queued, because the editor is modal and the rows may be rebuilt while it is open.
    connect(
        button, &QPushButton::clicked, this, [this, symbol] { _mapping.edit(symbol, *this); },
        Qt::QueuedConnection);
    return button;
}

void SymbolsDock::_even_button_widths() {
    std::vector<QPushButton*> buttons;
    int widest = 0;
    for (int row = 0; row < _list->count(); ++row) {
        if (const QWidget* widget = _list->itemWidget(_list->item(row))) {
            buttons.push_back(widget->findChild<QPushButton*>());
            widest = std::max(widest, buttons.back()->sizeHint().width());
        }
    }
    // One width for the whole list: a widest hint of 60 gives 62, one of 30 is raised to 46, and
    // one of 200 is held at 132.
    for (QPushButton* button : buttons)
        button->setFixedSize(std::clamp(widest + 2, BUTTON_MIN_WIDTH, BUTTON_MAX_WIDTH),
                             BUTTON_HEIGHT);
}

void SymbolsDock::_apply_search() {
    // Hiding rows must not count as a pick, should the selection change with it.
    const ScopedFlag syncing(_syncing);
    filter_symbol_list(*_list, _search->text());
}

void SymbolsDock::_on_selection_changed() {
    const QList<QListWidgetItem*> selected = _list->selectedItems();
    // An empty selection is no pick. Clicking the row that is already selected does not get here,
    // since the signal tells of changes only.
    if (!_syncing && !selected.isEmpty())
        Q_EMIT symbol_picked(symbol_item_symbol(*selected.first()));
}

QString SymbolsDock::_hint_text() const {
    // The default symbols stand in for an empty catalog, so this is a list gone wrong.
    if (_list->count() == 0)
        return "No Morvane symbols are available.";
    // Without favorites the list can still have rows, so they are counted as available symbols and
    // not as favorites.
    if (_symbols.favorites().isEmpty())
        return format_text("{} Morvane symbols available. Favorites are empty.", _list->count());
    return format_text("{} favorite Morvane symbols.", _list->count());
}

} // namespace morvane
