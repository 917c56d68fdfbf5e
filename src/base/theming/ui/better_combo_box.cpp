#include "base/theming/ui/better_combo_box.h"

#include "base/core/scoped_flag.h"
#include "base/theming/popup_policy.h"
#include "base/theming/ui/apply_theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <chrono>

namespace morvane {
namespace {

// One click can reach both the line edit and the box.
constexpr std::chrono::milliseconds SAME_CLICK_WINDOW{180};

QString popup_style_sheet(ThemeMode mode) {
    const bool light = mode == ThemeMode::Light;
    return QString(R"(
        QAbstractItemView { background: %1; color: %2; outline: 0;
                            selection-background-color: transparent; selection-color: %2; }
        QAbstractItemView::item { background: transparent; color: %2; border: 1px solid transparent; padding: 3px; }
        QAbstractItemView::item:selected { border-color: #87CEEB; })")
        .arg(light ? "#ffffff" : "#000000", light ? "#111827" : "#FFD54A");
}

bool is_left_button(const QEvent* event) {
    return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

} // namespace

BetterComboBox::BetterComboBox(QWidget* parent) : QComboBox(parent) {}

void BetterComboBox::setEditable(bool editable) {
    if (editable == isEditable())
        return;
    if (!editable) {
        QComboBox::setEditable(false);
        return;
    }
    // QComboBox would build the list's popup here, a window with its view and scroll bars, each
    // styled against the application's whole sheet: the costliest part of a form's drop-downs. The
    // popup is built for the box as it then is, editable, when the list first opens.
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    setLineEdit(edit);
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    edit->setReadOnly(true);
    // A focus policy is passed on to the focus proxy, this box, which must stay reachable by
    // keyboard.
    const Qt::FocusPolicy own_policy = focusPolicy();
    edit->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(own_policy);
    edit->setCursor(Qt::PointingHandCursor);
    edit->installEventFilter(this);
    edit->deselect();
}

void BetterComboBox::showPopup() {
    if (_opening)
        return;
    const ScopedFlag opening(_opening);
    // The style decides the height of a row, so it comes before Qt measures the list.
    _apply_popup_theme();
    QComboBox::showPopup();
    QTimer::singleShot(0, this, &BetterComboBox::_position_popup);
}

void BetterComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QComboBox::mousePressEvent(event);
        return;
    }
    _request_show_popup(*event);
    event->accept();
}

bool BetterComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit())
        return _ends_opening_click(*event) || QComboBox::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (is_left_button(event))
            _request_show_popup(*static_cast<QMouseEvent*>(event));
        return is_left_button(event);
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return is_left_button(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

void BetterComboBox::_request_show_popup(const QMouseEvent& press) {
    if (view()->isVisible() || !_repeat_guard.hasExpired())
        return;
    _repeat_guard.setRemainingTime(SAME_CLICK_WINDOW);
    showPopup();
    _opening_press = press.globalPosition();
    view()->window()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

// The list gets the release of the click that opened it, and would close at once. A release after a
// drag is left to it, since that picks an entry.
bool BetterComboBox::_ends_opening_click(const QEvent& event) {
    if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::Hide)
        _opening_press.reset();
    if (event.type() != QEvent::MouseButtonRelease || !_opening_press)
        return false;
    const QPointF moved = static_cast<const QMouseEvent&>(event).globalPosition() - *_opening_press;
    _opening_press.reset();
    return moved.manhattanLength() < QApplication::startDragDistance();
}

void BetterComboBox::_apply_popup_theme() {
    const QString sheet = popup_style_sheet(applied_theme_mode());
    if (view()->styleSheet() != sheet)
        view()->setStyleSheet(sheet);
}

void BetterComboBox::_position_popup() {
    const QRect box(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* screen = QGuiApplication::screenAt(box.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;

    QWidget* popup = view()->window();
    if (const auto position =
            popup_position_below(box, popup->frameSize(), screen->availableGeometry()))
        popup->move(*position);
}

} // namespace morvane
