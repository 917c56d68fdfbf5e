/*
 * Turns closed trades into what the table's cells display, and writes that into items that answer
 * their roles straight from the stored look. A redraw calls `begin` first, then `update_texts` for
 * a trade's row, then `trade_row` or `partial_row`, and hands the looks to `put` cell by cell. The
 * looks live in one buffer that the next row overwrites, so they must be put before another row is
 * asked for. Version numbers for the columns and the zone tell whether the texts a row has kept
 * are still current; colours and fonts are worked out anew for each row written.
 */
#include "trading/history/ui/history_row_cells.h"

#include "base/platform/time_zones.h"
#include "base/theming/plain_tooltip.h"
#include "trading/accounts/trade_texts.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/history/ui/history_palette.h"

#include <QFont>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace morvane {
namespace {

// True for a gain, false for a loss: 12.5 gives true, -0.01 false. Zero, NaN and infinity have no
// sign, so the colour lookup gets an empty value for them.
std::optional<bool> sign_of(double value) {
    if (!std::isfinite(value) || value == 0)
        return std::nullopt;
    return value > 0;
}

// No colour becomes an invalid variant, with which the item names no colour of its own and the
// table's applies.
QVariant color_value(const std::optional<QString>& color) {
    return color ? QVariant(QColor(*color)) : QVariant();
}

// The four item fonts, made once a redraw so that its rows share them.
using ItemFonts = std::array<QVariant, 4>;

ItemFonts item_fonts() {
    ItemFonts fonts;
    // The index is two bits, bold as 2 and italic as 1, and `font_value` computes the same index:
    // bold without italic is 2, both together 3. The two must change together.
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        // A default QFont is the application's font of the moment, so fonts made at each redraw
        // follow a change of it.
        QFont font;
        font.setBold(i & 2);
        font.setItalic(i & 1);
        fonts[i] = font;
    }
    return fonts;
}

const QVariant& font_value(const ItemFonts& fonts, bool bold, bool italic) {
    return fonts[std::size_t(bold) * 2 + std::size_t(italic)];
}

// A cell's item that answers its roles from the look it holds, so that writing a row is one copy
// of each look, not a search through the item's values for each role, and the fit reads the
// texts and fonts without one either. What else is set on it, the item keeps itself.
class LookItem final : public FittedTextItem {
public:
    // Enabled is the only flag, so a cell can be neither selected nor edited.
    explicit LookItem(HistoryRowCells::Look shown) : look(std::move(shown)) {
        setFlags(Qt::ItemIsEnabled);
    }

    const QString& fitted_text() const override { return look.text; }
    const QVariant& fitted_font() const override { return look.font; }

    QVariant data(int role) const override {
        static const QVariant CENTRED = QVariant::fromValue(Qt::AlignVCenter | Qt::AlignHCenter);
        static const QVariant LEFT = QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return look.text;
        if (role == Qt::TextAlignmentRole)
            return look.centred ? CENTRED : LEFT;
        // An invalid value held in the look is still the answer for its role; the base item is
        // asked only about roles the look has no field for.
        const QVariant* value = role_of(look, role);
        return value ? *value : QTableWidgetItem::data(role);
    }

    // What is written to a role of the look's goes to the look, and the table hears of it.
    void setData(int role, const QVariant& value) override {
        // The look keeps only whether the text is centred, so any other horizontal alignment
        // written here reads back as left.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            look.text = value.toString();
        else if (role == Qt::TextAlignmentRole)
            look.centred = value.value<Qt::Alignment>().testFlag(Qt::AlignHCenter);
        else if (QVariant* held = role_of(look, role))
            *held = value;
        QTableWidgetItem::setData(role, value);
    }

    // The copy is built from the look alone; values the base item keeps for other roles do not go
    // with it.
    QTableWidgetItem* clone() const override { return new LookItem(look); }

    HistoryRowCells::Look look;

private:
    // The look's value of one of the roles it holds besides the text and alignment.
    template <class Shown>
    static auto role_of(Shown& shown, int role) -> decltype(&shown.foreground) {
        // One template serves `data`, which gets a const pointer from a const look, and `setData`,
        // which gets one it can write through. A new variant field in `Look` needs its role here,
        // or the item will not answer with it.
        switch (role) {
        case Qt::ForegroundRole:
            return &shown.foreground;
        case Qt::BackgroundRole:
            return &shown.background;
        case Qt::FontRole:
            return &shown.font;
        case Qt::ToolTipRole:
            return &shown.tool_tip;
        case Qt::UserRole:
            return &shown.tag;
        default:
            return nullptr;
        }
    }
};

// Any key other than "tp" and "sl" counts as a manual close.
QString status_tool_tip(const QString& key) {
    if (key == "tp"_L1)
        return "Closed by Take Profit";
    return key == "sl"_L1 ? QString("Closed by Stop Loss") : QString("Closed manually");
}

} // namespace

void HistoryRowCells::begin(const std::vector<HistoryColumn>& columns, bool light,
                            const QString& zone_id) {
    // Columns are compared by key and order only. The zero check makes the first call count even
    // with no columns, so a version is at least 1 after it and fresh `Texts`, which hold 0, never
    // pass as current.
    if (_columns_version == 0 ||
        !std::ranges::equal(columns, _columns, {}, &HistoryColumn::key, &HistoryColumn::key))
        ++_columns_version;
    _columns = columns;
    // The system's zone is part of the key, so that when the computer moves to another zone the
    // times are made again, though `zone_id` still reads the same.
    if (QString zone_key = zone_id + '|' + QString::fromUtf8(QTimeZone::systemTimeZoneId());
        _zone_version == 0 || zone_key != _zone_key) {
        _zone_key = std::move(zone_key);
        _time_zone = resolve_zone_id(zone_id).zone;
        ++_zone_version;
    }
    _light = light;
    _fonts = item_fonts();
}

// The trade itself is not compared: for another trade the caller must pass fresh `Texts`, as
// otherwise the old trade's texts would stay. `begin` must have run before.
void HistoryRowCells::update_texts(Texts& texts, const HistoryRow& trade, bool expanded) const {
    const ClosedTradeRow& t = trade.trade;
    if (texts.columns != _columns_version || texts.cells.size() != _columns.size()) {
        HistoryRowTexts made = trade_history_row_texts(trade, _columns, expanded, _time_zone);
        texts = {.cells = std::move(made.cells),
                 .risk_tip = plain_tooltip(trade_mm_risk_tooltip(made.risk_record)),
                 .comment_tip = plain_tooltip(t.comment),
                 .expanded = expanded,
                 .columns = _columns_version,
                 .zone = _zone_version};
        return;
    }
    // With the same columns, only three cells can be out of date: the two times after a change of
    // zone, and the partial count after the trade was expanded or collapsed.
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const QString& key = _columns[column].key;
        if (texts.zone != _zone_version && key == "open_time"_L1)
            texts.cells[column] = format_trade_time_text(double(t.open_time_msc), _time_zone);
        else if (texts.zone != _zone_version && key == "close_time"_L1)
            texts.cells[column] = format_trade_time_text(double(t.close_time_msc), _time_zone);
        else if (texts.expanded != expanded && key == "partial_count"_L1)
            texts.cells[column] = trade_history_cell_text(trade, key, expanded, {});
    }
    texts.zone = _zone_version;
    texts.expanded = expanded;
}

// Clears what the previous row left in the shared buffer. Both row methods set only the roles a
// column needs, so without this a partial close's background would carry over to the next trade's
// row.
void HistoryRowCells::_reset() {
    _looks.resize(_columns.size());
    for (Look& look : _looks) {
        look.text.clear();
        look.centred = true;
        for (QVariant* role :
             {&look.foreground, &look.background, &look.font, &look.tool_tip, &look.tag}) {
            if (role->isValid())
                role->clear();
        }
    }
}

const std::vector<HistoryRowCells::Look>& HistoryRowCells::trade_row(const HistoryRow& trade,
                                                                     const Texts& texts) {
    const ClosedTradeRow& t = trade.trade;
    const HistoryPalette& colors = history_colors(_light);
    const auto [status_key, status_label] = trade_history_status(t.status);
    _reset();
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const HistoryColumn& spec = _columns[column];
        Look& look = _looks[column];
        // Relies on `update_texts` having run since `begin`, which gives one text per current
        // column.
        look.text = texts.cells[column];
        look.centred = spec.centred;
        if (spec.key == "profit"_L1) {
            look.foreground = color_value(trade_pl_cell_color(sign_of(t.profit), _light));
            look.font = font_value(_fonts, true, false);
        } else if (spec.key == "status"_L1) {
            look.foreground = color_value(trade_hit_row_color(status_key, _light));
            look.tool_tip = status_tool_tip(status_key);
        } else if (spec.key == "partial_count"_L1 && !t.partials.empty()) {
            look.foreground = color_value(colors.emphasis);
            look.font = font_value(_fonts, true, false);
            look.tool_tip = QString("Click to expand partial-close details");
        } else if (spec.key == "sl_histogram"_L1 || spec.key == "tp_histogram"_L1) {
            const bool sl = spec.key == "sl_histogram"_L1;
            const LevelHistogramCell& level = sl ? trade.levels.sl : trade.levels.tp;
            auto& [raw, wrapped] = _level_tips[sl ? 0 : 1];
            // The raw tooltip starts out empty, so an empty one would match before anything was
            // wrapped; the null check forces the first wrapping.
            if (raw != level.tooltip || wrapped.isNull()) {
                raw = level.tooltip;
                wrapped = plain_tooltip(raw);
            }
            look.tool_tip = wrapped;
            // An empty text or "(0)" keeps the table's own colour.
            if (!level.text.isEmpty() && level.text != "(0)")
                look.foreground = color_value(colors.emphasis);
        } else if (spec.key.startsWith("mm_"_L1)) {
            look.tool_tip = texts.risk_tip;
        } else if (spec.key == "comment"_L1) {
            look.tool_tip = texts.comment_tip;
        }
        // The view reads the tag from column 0 whichever cell of the row was clicked, so it goes
        // there whatever column comes first. Its `partial_count` decides whether a click can
        // expand the trade.
        if (column == 0) {
            look.tag = QVariantMap{{"row_kind", "trade"},
                                   {"trade_id", qint64(t.position)},
                                   {"partial_count", int(t.partials.size())}};
        }
    }
    return _looks;
}

// The index counts from 0 and must be below the number of partial closes; it is not checked here.
const std::vector<HistoryRowCells::Look>&
HistoryRowCells::partial_row(const HistoryRow& trade, std::size_t index, const Texts& texts) {
    const ClosedTradeRow& t = trade.trade;
    const PartialClose& close = t.partials[index];
    const HistoryPalette& colors = history_colors(_light);
    // Rows are named by the number shown, not by the index: index 0 is deal 1 and takes the odd
    // colour, index 1 is deal 2 and takes the even one.
    const QVariant background =
        QBrush(QColor(index % 2 == 0 ? colors.partial_odd : colors.partial_even));
    const QVariant partial_text = QColor(colors.partial_text);
    const auto [status_key, status_label] = trade_history_status(close.status);
    // The trade's own texts give the columns that a partial close shares with it.
    const int number = static_cast<int>(index) + 1;
    _reset();
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const HistoryColumn& spec = _columns[column];
        const QString& key = spec.key;
        Look& look = _looks[column];
        QString& text = look.text;
        // A column not named in this chain, such as the histograms, stays empty in a partial row.
        if (key == "id"_L1)
            text = QString("deal %1").arg(number);
        else if (key == "symbol"_L1 || key == "side"_L1 || key == "entry_price"_L1 ||
                 key == "open_time"_L1 || key.startsWith("mm_"_L1))
            text = texts.cells[column];
        else if (key == "volume"_L1)
            text = trade_history_number_text(close.volume);
        else if (key == "exit_price"_L1)
            text = trade_history_number_text(close.price);
        else if (key == "swap"_L1)
            text = format_trade_table_money_text(close.swap);
        else if (key == "commission"_L1)
            text = format_trade_table_money_text(close.commission);
        else if (key == "profit"_L1)
            text = format_trade_table_money_text(close.profit);
        else if (key == "status"_L1)
            text = status_label;
        else if (key == "partial_count"_L1)
            text = "deal";
        else if (key == "close_time"_L1)
            text = format_trade_time_text(double(close.time_msc), _time_zone);
        else if (key == "comment"_L1) {
            text = QString("[DEAL] Partial close #%1").arg(number);
            // The second partial close with ticket 9001 reads "[DEAL] Partial close #2 | deal
            // 9001"; without a positive ticket the text ends after the number.
            if (close.deal_ticket > 0)
                text += QString(" | deal %1").arg(close.deal_ticket);
        }
        // The looks common to the whole partial row come first; the branches below then replace
        // them for single columns, so the order matters.
        look.centred = spec.centred;
        look.background = background;
        look.foreground = partial_text;
        look.font = font_value(_fonts, false, true);
        if (key == "profit"_L1) {
            look.foreground = color_value(trade_pl_cell_color(sign_of(close.profit), _light));
            look.font = font_value(_fonts, true, false);
        } else if (key == "status"_L1) {
            look.foreground =
                QColor(trade_hit_row_color(status_key, _light).value_or(colors.partial_text));
        } else if (key == "id"_L1 || key == "partial_count"_L1) {
            look.foreground = color_value(colors.emphasis);
            look.font = font_value(_fonts, true, false);
        } else if (key.startsWith("mm_"_L1)) {
            look.tool_tip = texts.risk_tip;
        }
        if (column == 0) {
            look.tag = QVariantMap{{"row_kind", "partial"},
                                   {"trade_id", qint64(t.position)},
                                   {"partial_index", number}};
        }
    }
    return _looks;
}

HistoryRowCells::Change HistoryRowCells::put(QTableWidget& table, int row, int column,
                                             const Look& look) {
    QTableWidgetItem* item = table.item(row, column);
    // The type check is what permits the cast below. An empty cell or an item of another type gets
    // a new item instead.
    if (item && item->type() == LookItem::TYPE) {
        Look& shown = static_cast<LookItem*>(item)->look;
        if (shown == look)
            return Change::None;
        // Compared before the assignment overwrites the old look. A change of colour alone answers
        // `Looks`, so the caller can keep the cell's measured width.
        const bool measured = shown.text != look.text || shown.font != look.font;
        // Assigned directly rather than through `setData`, so no change is announced for the cell.
        shown = look;
        return measured ? Change::Measured : Change::Looks;
    }
    // The table takes ownership of the new item and deletes the one it replaces.
    table.setItem(row, column, new LookItem(look));
    return Change::Measured;
}

} // namespace morvane
