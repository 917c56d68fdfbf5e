/*
 * Shows the rows of a template menu in a popup window below or above the picker, and reports the
 * row that the user activates or wants deleted. Each row is held twice at one index, in `_rows`
 * and as an item of the list, and `populate` fills both together. An event filter takes the left
 * button and the deciding keys before the list sees them: a press is noted in `_press`, and its
 * release hides the popup and then emits. The delegate paints the rows, and its icon rule also
 * serves the hit test. Filling drops the list's current row, so the current template is set
 * afterwards.
 */
#include "chart/drawings/ui/properties/template_popup.h"

#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace morvane::drawings {
namespace {

// `popup_for` multiplies this height by the number of rows, so the delegate has to give every row
// the same one.
constexpr QSize ROW_SIZE{132, 30};
constexpr QMargins TEXT_MARGINS{9, 0, 6, 0};
constexpr int DELETE_ICON_SIZE = 13;
constexpr int DELETE_ICON_INSET = 21;
constexpr int DELETE_ICON_ROOM = 27;

constexpr int FRAME_MARGIN = 4; // The border included.
constexpr int CORNER_RADIUS = 10;
constexpr int MIN_WIDTH = 220;
constexpr int MAX_HEIGHT = 260;
constexpr int ANCHOR_GAP = 4;
constexpr int ID_ROLE = Qt::UserRole;

constexpr char RULES[] = R"(
    #templatePickerPopup { background: ${background}; border: 1px solid ${outline}; border-radius: 10px; }
    QListView { background: transparent; color: ${ink}; border: 0; outline: 0; }
    QListView::item { border-radius: 6px; }
    QListView::item:hover { background: ${hovered}; }
    QListView::item:selected { background: ${selected}; })";

// Used both to paint the icon and to test a click on it, so the two cannot drift apart. In a row
// from (0, 0) to (209, 29) the icon covers 188 to 200 across and 8 to 20 down, and the text beside
// it ends at 176.
QRect delete_icon_rect(const QRect& row) {
    return {row.right() - DELETE_ICON_INSET, row.center().y() - DELETE_ICON_SIZE / 2,
            DELETE_ICON_SIZE, DELETE_ICON_SIZE};
}

// Below the anchor if the whole popup fits there, otherwise above it, but no higher than the
// screen's top. With a screen 1080 high and an anchor from 971 to 1000, a popup 260 high would
// reach 1264 from 1004, so it goes to 707.
QPoint popup_position(const QRect& anchor, QSize popup, const QRect& screen) {
    // A popup wider than the screen would put the upper bound below the lower one, for which
    // `std::clamp` is undefined.
    const int last_x = std::max(screen.left(), screen.right() + 1 - popup.width());
    const int x = std::clamp(anchor.left(), screen.left(), last_x);
    const int below = anchor.bottom() + ANCHOR_GAP;
    if (below + popup.height() <= screen.bottom() + 1)
        return {x, below};
    return {x, std::max(screen.top(), anchor.top() - ANCHOR_GAP - popup.height())};
}

// Rounds the window itself: translucent corners would be black without a compositor.
QRegion rounded_region(const QRect& rect) {
    // The polygon has whole-pixel corners, as a window mask is made of whole pixels.
    QPainterPath outline;
    outline.addRoundedRect(rect, CORNER_RADIUS - 1, CORNER_RADIUS - 1);
    return outline.toFillPolygon().toPolygon();
}

} // namespace

// Ids fall into three kinds around the default: lower ones are commands, drawn bold in their own
// colour, and higher ones are templates that can be deleted. The default row is plain and has no
// icon.
class TemplateRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool shows_delete_icon(TemplateId id) const {
        return id > DEFAULT_TEMPLATE_ID && !delete_icon.isNull();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return ROW_SIZE;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Draws only the row's background, hovered or selected as the sheet has it. The text
        // follows by hand, since it must stop short of the icon.
        option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter,
                                              option.widget);
        const auto id = index.data(ID_ROLE).value<TemplateId>();
        QRect text_rect = option.rect - TEXT_MARGINS;
        if (shows_delete_icon(id)) {
            delete_icon.paint(painter, delete_icon_rect(option.rect));
            text_rect.adjust(0, 0, -DELETE_ICON_ROOM, 0);
        }

        const bool is_command = id < DEFAULT_TEMPLATE_ID;
        QFont font = option.font;
        font.setBold(is_command);
        painter->save();
        painter->setFont(font);
        painter->setPen(is_command ? command_color : option.palette.color(QPalette::Text));
        painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight,
                                                        text_rect.width()));
        painter->restore();
    }

    QIcon delete_icon;
    QColor command_color;
};

// As a `Qt::Popup` window it closes on a press outside it.
TemplatePopup::TemplatePopup(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint),
      _list(new QListWidget(this)),
      _delegate(new TemplateRowDelegate(this)) {
    setObjectName("templatePickerPopup");
    setAttribute(Qt::WA_StyledBackground);

    _list->setItemDelegate(_delegate);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    // Keys reach the list, which has the focus, but mouse events reach its viewport, so both are
    // filtered.
    _list->installEventFilter(this);
    _list->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    // The sheet's border takes the remaining pixel of the margin.
    layout->setContentsMargins(QMargins() + (FRAME_MARGIN - 1));
    layout->addWidget(_list);
}

void TemplatePopup::set_theme(ThemeMode theme) {
    _delegate->command_color = theme == ThemeMode::Light ? "#7c6f00" : "#d4af37";
    static const QString sheet =
        filled_for_both_modes(RULES, {{"background", "#ffffff", "#0f141b"},
                                      {"outline", "rgba(0,0,0,0.16)", "rgba(255,255,255,0.15)"},
                                      {"ink", "#0f172a", "#f8fafc"},
                                      {"hovered", "rgba(0,0,0,0.05)", "rgba(255,255,255,0.06)"},
                                      {"selected", "rgba(0,0,0,0.08)", "rgba(255,255,255,0.10)"}});
    set_sheet_for_both_modes(*this, sheet, theme);
}

void TemplatePopup::set_delete_icon(const QIcon& icon) {
    _delegate->delete_icon = icon;
    _list->viewport()->update();
}

void TemplatePopup::populate(const QList<TemplateRow>& rows) {
    // Equal rows leave the current row, the scroll position and a press under way untouched.
    if (rows == _rows)
        return;
    _rows = rows;
    // A noted press holds an index into the old rows.
    _press = {};
    _list->clear();
    for (const TemplateRow& row : rows) {
        // An item made with the list as its parent appends itself and belongs to the list, which
        // keeps its index equal to that in `_rows`.
        auto* item = new QListWidgetItem(row.label, _list);
        item->setData(ID_ROLE, QVariant::fromValue(row.id));
    }
}

void TemplatePopup::set_current_template_id(TemplateId id) {
    _list->setCurrentRow(_row_of(id));
}

QString TemplatePopup::row_label_for_template_id(TemplateId id) const {
    return _rows.value(_row_of(id)).label;
}

// Without a current row the index is -1, for which `value` gives a default row and so the default
// template's id.
TemplateId TemplatePopup::current_row_id() const {
    return _rows.value(_list->currentRow()).id;
}

// The size comes first, because both the mask and the position are worked out from it. Eight rows
// need 8 * 30 + 8 = 248 pixels; nine would need 278, so the popup stops at 260 and the list
// scrolls.
void TemplatePopup::popup_for(const QWidget& anchor) {
    _press = {};
    _anchor_rect = QRect(anchor.mapToGlobal(QPoint()), anchor.size());
    const int full_height = static_cast<int>(_rows.size()) * ROW_SIZE.height() + 2 * FRAME_MARGIN;
    setFixedSize(std::max(anchor.width(), MIN_WIDTH), std::min(full_height, MAX_HEIGHT));
    setMask(rounded_region(rect()));
    move(popup_position(_anchor_rect, size(), anchor.screen()->availableGeometry()));
    show();
    _list->setFocus();
}

bool TemplatePopup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return watched == _list->viewport() && _on_mouse(*static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        return _on_key(*static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

// A press on the picker closes the list. Qt would hand that press on, which would open it again.
void TemplatePopup::mousePressEvent(QMouseEvent* event) {
    // Set anew at each press, so that one press on the picker does not keep later presses
    // elsewhere from being handed on.
    setAttribute(Qt::WA_NoMouseReplay, _anchor_rect.contains(event->globalPosition().toPoint()));
    QFrame::mousePressEvent(event);
}

// Tries the id first and the default template second, so an id that is no longer listed lands on
// the default row. Gives -1 if neither is there, as in an empty list.
int TemplatePopup::_row_of(TemplateId id) const {
    for (const TemplateId wanted : {id, DEFAULT_TEMPLATE_ID}) {
        if (const auto row = std::ranges::find(_rows, wanted, &TemplateRow::id); row != _rows.end())
            return static_cast<int>(row - _rows.begin());
    }
    return -1;
}

// The check of the row comes first, as it guards the index into `_rows`. The position and the
// item's rectangle are both in the viewport's coordinates.
bool TemplatePopup::_is_on_delete_icon(int row, QPoint pos) const {
    return row >= 0 && _delegate->shows_delete_icon(_rows[row].id) &&
           delete_icon_rect(_list->visualItemRect(_list->item(row))).contains(pos);
}

// True keeps the event from the list. A double click counts as a press, because Qt sends it in
// place of the second press.
bool TemplatePopup::_on_mouse(const QMouseEvent& event) {
    const QPoint pos = event.position().toPoint();
    // While a press on a row is held, the list must not see the pointer move, or it could move the
    // selection along with it. Other moves go through to it.
    if (event.type() == QEvent::MouseMove)
        return _press.row >= 0;
    if (event.button() != Qt::LeftButton)
        return false;
    if (event.type() == QEvent::MouseButtonRelease)
        return _on_release(pos);

    const int row = _list->indexAt(pos).row();
    _press = {row, _is_on_delete_icon(row, pos)};
    // Selecting a half-hidden row would otherwise scroll its icon from under the pointer.
    _list->setAutoScroll(false);
    // The list does not get the press, so its current row is set here.
    if (row >= 0)
        _list->setCurrentRow(row);
    _list->setAutoScroll(true);
    return true;
}

// The pressed row counts, wherever the button is let go. With no press on a row, as when the
// button went down outside the list, it is the row under the pointer. Deleting needs both the
// press and the release on the icon of the same row.
bool TemplatePopup::_on_release(QPoint pos) {
    // Cleared before the signals, whose receivers may fill or open the popup again.
    const Press press = std::exchange(_press, {});
    const int row = press.row >= 0 ? press.row : _list->indexAt(pos).row();
    if (row < 0)
        return false;
    const bool deletes = press.on_delete_icon && _is_on_delete_icon(row, pos);
    hide();
    if (deletes)
        Q_EMIT delete_requested(_rows[row].id);
    else
        Q_EMIT activated(_rows[row].id);
    return true;
}

// Keys not named here, such as the arrows, go on to the list, which moves its current row by them.
bool TemplatePopup::_on_key(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        hide();
        Q_EMIT activated(current_row_id());
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

} // namespace morvane::drawings
