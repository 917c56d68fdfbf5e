// The cell widgets and items of Live Trades' table.
#pragma once

#include "base/theming/plain_tooltip.h"
#include "base/theming/theme_mode.h"
#include "trading/model/trade_codes.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace morvane::live_trades {

// The sign of a profit: none for zero or for no number.
std::optional<bool> profit_sign(double profit);

// The property that holds the sign of the profit that a P/L label shows: "gain", "loss" or "" for
// none.
inline const char* const PL_TONE = "plTone";
const char* pl_tone(double profit);
// The colour of a profit of that sign in the theme; invalid for none.
QColor pl_tone_color(double profit, ThemeMode theme);

// The close buttons and the P/L labels, styled once for the whole view.
QString cell_style_sheet(ThemeMode theme);

// A P/L label paints its text in its sign's colour itself. As a rule of the sheet chosen by a
// property, the colour took a restyle of the label, matched against the whole application's
// sheet, each time a profit changed its sign: a few dozen such rows in one redraw held the window
// for close to 100 ms. Without a sign it is drawn as any label of the sheet.
class PlLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // What the label shows, set only where it differs from what it shows already.
    void show_profit(const QString& text, const char* tone, const QColor& color);
    void set_color(const QColor& color);

protected:
    // As a label draws plain text, in the sign's colour.
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    const char* _tone = "";
    QColor _color;
};

inline const char* const PL_WRAP = "liveTradesPlWrap";
inline const char* const CLOSE_WRAP = "liveTradesCloseWrap";

// As a table cell widget: the text centred, between margins of 6 pixels. Made in the table's
// viewport, it is styled once, where it is shown; made apart, it was styled again when the table
// took it in.
// A row's cell widget, with the position it last showed: kept while its row is out, it goes back
// to that position's row when the row returns, as after a reconnect, and shows what it showed.
class RowCell : public QWidget {
public:
    using QWidget::QWidget;
    Ticket shown_for = 0;
};

// The cell widget of a row's profit: its label fills it between margins of 6 pixels. It places
// the label itself: a layout heard of every new text of its label and asked for a layout of its
// own in the next turn, hidden or not, and a book of a few thousand moving profits cost as many
// requests at each poll, and a turn to answer them. Its hints are the label's and its margins, as
// a layout's were.
class PlCell final : public RowCell {
public:
    using RowCell::RowCell;
    PlLabel* label = nullptr;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

QWidget* make_pl_cell(const QString& text, const char* tone, const QColor& color,
                      QWidget* viewport);
PlLabel* pl_label(QWidget* cell);

// A cell whose tool tip is its own text unless it is given another. The tip is only made when
// asked for: it is rarely shown and the texts change twice a second.
class TableItem : public QTableWidgetItem {
public:
    explicit TableItem(const QString& text) : QTableWidgetItem(text) {}

    QVariant data(int role) const override {
        if (role == Qt::ToolTipRole)
            return plain_tooltip(_tip.isEmpty() ? text() : _tip);
        return QTableWidgetItem::data(role);
    }
    void set_tip(const QString& tip) { _tip = tip; }

private:
    QString _tip;
};

// The close button of a row, with the position it closes as its properties "ticket", "symbol"
// and "inflight", and kept beside them: they are compared at every redraw.
class CloseCell final : public RowCell {
public:
    using RowCell::RowCell;
    Ticket ticket = -1;
    // The position that the cell was for when its button went down.
    Ticket pressed_for = -1;
    QString symbol;
    std::optional<bool> in_flight;
    QPushButton* button = nullptr;
};

// Live Trades' table. Every cell widget shown posts an update of its own, and a view shown again
// showed all of a big book's, in sight or not: 8,000 widgets for 2,000 positions. Those of rows
// far from sight are kept hidden; all are placed where the style places them, so that each stands
// in its place when its row scrolls into sight.
class CellTable final : public QTableWidget {
public:
    CellTable(int columns, std::vector<int> cell_columns, QWidget* parent);

protected:
    void updateEditorGeometries() override;

private:
    // Shows the cell widgets of the rows in sight or near it, and hides the others; with
    // `place`, places them all too.
    void _show_near_sight(bool place);

    std::vector<int> _cell_columns;
    bool _placing = false;
};

// The table hands the cell widgets of the rows it takes out to its delegate to be destroyed. The
// view's cell stock keeps those it may use again: a cell widget made anew is styled against the
// whole application's sheet, which for a book of a few hundred positions that returns after a
// dropped stream cost well over a hundred milliseconds.
class CellKeepingDelegate final : public QStyledItemDelegate {
public:
    using Keep = std::function<bool(QWidget*)>;
    CellKeepingDelegate(Keep keep, QObject* parent)
        : QStyledItemDelegate(parent), _keep(std::move(keep)) {}

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (!_keep(editor))
            QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Where a cell widget goes in its cell depends on the cell's size and look, not on the
    // item's text, yet the style lays the text out to find it: every layout of the table places
    // every cell widget, in sight or not, and a book of a few thousand positions paid for as
    // many texts laid out. Each look is found once, as the style places it.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The style or the fonts changed: the places are found again.
    void forget_places() { _places.clear(); }

private:
    struct Look {
        int column;
        QSize size;
        int state;
        Qt::LayoutDirection direction;
        bool text;
        QString font;
        const QStyle* style;
    };
    // QSize has no ordering of its own.
    struct LookLess {
        bool operator()(const Look& a, const Look& b) const;
    };

    // A font spells its key out anew at each ask, and every cell of a layout asks with the same
    // font: the last font's key is kept.
    const QString& _font_key(const QFont& font) const;

    Keep _keep;
    mutable std::map<Look, QMargins, LookLess> _places;
    mutable std::optional<QFont> _last_font;
    mutable QString _last_font_key;
};

} // namespace morvane::live_trades
