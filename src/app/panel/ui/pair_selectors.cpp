/*
 * Keeps two editable combo boxes in step with the pair the panel tells them to show, and emits
 * picked when the user changes an index. Changes made by the code itself run under the _updating
 * flag, which silences that signal; without it, filling a list would look like a pick. Whatever
 * alters the texts ends in show_pair, which renews tooltips and width.
 */
#include "app/panel/ui/pair_selectors.h"

#include "base/core/scoped_flag.h"
#include "base/core/text.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/ui/better_combo_box.h"
#include "base/theming/ui/form_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <algorithm>

namespace morvane {
namespace {

constexpr int MIN_SYMBOL_WIDTH = 78;
constexpr int MAX_SYMBOL_WIDTH = 260;
constexpr int ROOM_AROUND_SYMBOL = 44;
constexpr int TIMEFRAME_WIDTH = 62;

} // namespace

PairSelectors::PairSelectors(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    row->setSpacing(2);

    // Adding items to an empty combo box moves its index from -1 to 0, which would emit picked
    // during construction.
    const ScopedFlag updating(_updating);
    _symbol_combo = _add_combo("symbolCombo");
    _tf_combo = _add_combo("timeframeCombo");
    _tf_combo->addItems(SUPPORTED_TIMEFRAMES);
    _tf_combo->setFixedWidth(TIMEFRAME_WIDTH);
    _fit_width();
}

void PairSelectors::set_symbols(const QStringList& symbols) {
    // Read before clear(), which also wipes the shown text.
    const PairKey shown = shown_pair();
    QStringList entries;
    for (const QString& symbol : symbols)
        entries.append(normalized_symbol(symbol));
    // Appended last, and removeDuplicates keeps the first occurrence: a shown symbol that is
    // already listed keeps its place, and another goes to the end.
    entries.append(shown.symbol);
    entries.removeAll(QString());
    entries.removeDuplicates();

    const ScopedFlag updating(_updating);
    _symbol_combo->clear();
    _symbol_combo->addItems(entries);
    // With no symbol shown and no entries, value(0) yields an empty string where an index would be
    // out of range.
    show_pair({text_or(shown.symbol, entries.value(0)), shown.timeframe});
}

void PairSelectors::set_symbol_tooltips(const QHash<QString, QString>& tooltips) {
    _symbol_tooltips.clear();
    // Keys are normalized like the entries in set_symbols, so that the lookup by item text finds
    // them.
    for (const auto& [symbol, text] : tooltips.asKeyValueRange())
        _symbol_tooltips.insert(normalized_symbol(symbol), text.trimmed());
    show_pair(shown_pair());
}

void PairSelectors::show_pair(const PairKey& pair) {
    const ScopedFlag updating(_updating);
    show_text(*_symbol_combo, pair.symbol);
    show_text(*_tf_combo, pair.timeframe);
    _apply_tooltips();
    _fit_width();
}

PairKey PairSelectors::shown_pair() const {
    return {_symbol_combo->currentText(), _tf_combo->currentText()};
}

void PairSelectors::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change may arrive before the combo boxes exist, and _fit_width dereferences the
    // symbol box.
    if (event->type() == QEvent::FontChange && _symbol_combo)
        _fit_width();
}

BetterComboBox* PairSelectors::_add_combo(const QString& object_name) {
    auto* combo = new BetterComboBox(this);
    combo->setObjectName(object_name);
    // A box not yet sized measures itself when made editable, which styles it before the header's
    // sheet is set and so once more. Its width is fixed below, its height by the header.
    combo->resize(TIMEFRAME_WIDTH, 0);
    combo->setEditable(true);
    // Text entered by hand does not become an entry; the list changes through set_symbols.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    combo->lineEdit()->setAlignment(Qt::AlignCenter);
    // Relies on the constructor having installed the layout first.
    layout()->addWidget(combo);
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!_updating)
            Q_EMIT picked(shown_pair());
    });
    return combo;
}

void PairSelectors::_apply_tooltips() {
    const auto tooltip_of = [this](const QString& symbol) {
        // A symbol without a tooltip of its own shows its name, which helps where the box is too
        // narrow for it.
        return plain_tooltip(text_or(_symbol_tooltips.value(symbol), symbol));
    };
    for (int i = 0; i < _symbol_combo->count(); ++i)
        _symbol_combo->setItemData(i, tooltip_of(_symbol_combo->itemText(i)), Qt::ToolTipRole);
    // Set apart from the items, since the shown symbol need not be in the list.
    _symbol_combo->setToolTip(tooltip_of(_symbol_combo->currentText()));
}

void PairSelectors::_fit_width() {
    const QFontMetrics metrics = fontMetrics();
    // A blank box is measured as if it held a typical symbol, so it does not collapse.
    int widest = metrics.horizontalAdvance(text_or(_symbol_combo->currentText(), "BTCUSD"));
    for (int i = 0; i < _symbol_combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(_symbol_combo->itemText(i)));
    // A widest text of 58 pixels gives 102; one of 20 gives 64, raised to 78; one of 230 gives
    // 274, cut to 260.
    _symbol_combo->setFixedWidth(
        std::clamp(widest + ROOM_AROUND_SYMBOL, MIN_SYMBOL_WIDTH, MAX_SYMBOL_WIDTH));
}

} // namespace morvane
