/*
 * A small panel over the chart in which a timeframe is typed in minutes. A digit typed on the
 * chart opens it with that digit and moves the focus to its field; from then on the event filter
 * sees the field's keys first. Enter reads the text, closes the panel and emits the minutes if
 * they are in the list of valid timeframes. Escape, a press on the chart or loss of focus closes
 * it without a request.
 */
#include "chart/view/ui/timeframe_quick_input.h"

#include "base/core/numbers.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/canvas/ui/chart_canvas.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace morvane {
namespace {

constexpr int MAX_DIGITS = 5;
constexpr QSize MIN_PANEL_SIZE{150, 74};

struct Colors {
    const char* panel;
    const char* panel_border;
    const char* hint;
    const char* field;
    const char* field_border;
    const char* text;
    const char* selection;
};

constexpr Colors LIGHT{.panel = "rgba(255,255,255,246)",
                       .panel_border = "rgba(0,0,0,30)",
                       .hint = "#4b5563",
                       .field = "rgba(0,0,0,0.03)",
                       .field_border = "rgba(0,0,0,18)",
                       .text = "#111827",
                       .selection = "rgba(37,99,235,0.20)"};
constexpr Colors DARK{.panel = "rgba(16,19,22,244)",
                      .panel_border = "rgba(255,255,255,22)",
                      .hint = "#b6c1cf",
                      .field = "rgba(255,255,255,0.06)",
                      .field_border = "rgba(255,255,255,16)",
                      .text = "#f8fafc",
                      .selection = "rgba(56,189,248,0.25)"};

QString style_sheet(const Colors& colors) {
    // The texts fill the markers by position, so their order in arg must follow %1 to %7; the
    // field's background, for example, is the fourth.
    return QString("QFrame#nativeTfQuickPanel { background: %1; border: 1px solid %2; "
                   "border-radius: 14px; }"
                   "QLabel#nativeTfQuickHint { background: transparent; color: %3; font-size: "
                   "11px; font-weight: 600; }"
                   "QLineEdit#nativeTfQuickInput { background: %4; border: 1px solid %5; "
                   "border-radius: 10px;"
                   " padding: 6px 10px; color: %6; font-size: 18px; font-weight: 700; "
                   "selection-background-color: %7; }")
        .arg(colors.panel, colors.panel_border, colors.hint, colors.field, colors.field_border,
             colors.text, colors.selection);
}

// Shift and the keypad flag are let through, so digits from the numeric keypad count, while a
// shortcut such as Ctrl+1 does not.
bool is_typed_digit(const QKeyEvent& event) {
    const QString text = event.text();
    return text.size() == 1 && text.front().isDigit() &&
           !event.modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier |
                                           Qt::MetaModifier);
}

} // namespace

TimeframeQuickInput::TimeframeQuickInput(ChartCanvas& canvas, Scheduler& scheduler)
    : QFrame(canvas.plot().viewport()),
      _canvas(canvas),
      _field(new QLineEdit(this)),
      _close_after_focus_loss(scheduler) {
    setObjectName("nativeTfQuickPanel");
    setAttribute(Qt::WA_StyledBackground);
    // Without this a click on the panel's bare area would go on to the viewport beneath it.
    setAttribute(Qt::WA_NoMousePropagation);

    auto* hint = new QLabel("Timeframe (min)", this);
    hint->setObjectName("nativeTfQuickHint");
    hint->setAlignment(Qt::AlignCenter);

    _field->setObjectName("nativeTfQuickInput");
    _field->setAlignment(Qt::AlignCenter);
    _field->setMaxLength(MAX_DIGITS);
    _field->setPlaceholderText("1 / 15 / 60");
    // Takes the last listed timeframe as the upper limit, so the list must end with its largest. A
    // range also admits minutes between the listed ones, which is why _apply checks the list
    // itself.
    _field->setValidator(new QIntValidator(1, VALID_TIMEFRAME_MINUTES.back(), _field));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addWidget(hint);
    layout->addWidget(_field);

    // A child not hidden explicitly would appear together with its parent.
    hide();
    _field->installEventFilter(this);
    parentWidget()->installEventFilter(this);
    // Styled once here, since the signal only tells of later changes.
    _restyle();
    connect(&canvas, &ChartCanvas::appearance_changed, this, &TimeframeQuickInput::_restyle);
}

bool TimeframeQuickInput::press(const PointerEvent&) {
    if (isVisible())
        _close();
    // The press is not claimed even when it closes the panel, so it still does its usual work on
    // the chart.
    return false;
}

bool TimeframeQuickInput::key_press(const QKeyEvent& event) {
    if (isVisible() && event.key() == Qt::Key_Escape) {
        _close();
        return true;
    }
    if (!is_typed_digit(event))
        return false;
    // If the panel is already open but the chart has the focus, the digit replaces the text and
    // entry starts over.
    _open(event.text());
    return true;
}

bool TimeframeQuickInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::KeyPress)
        return _field_key_press(static_cast<QKeyEvent*>(event)->key());
    // Deferred to the scheduler, so that focus is not moved again and the panel not hidden from
    // inside Qt's own focus change.
    if (watched == _field && event->type() == QEvent::FocusOut && isVisible())
        _close_after_focus_loss.start(0ms, [this] { _close(); });
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        _center();
    return false;
}

bool TimeframeQuickInput::_field_key_press(int key) {
    if (key == Qt::Key_Escape)
        _close();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        _apply();
    else
        return false;
    // Claims the key, so the line edit never sees Escape or Enter; other keys go on to it and its
    // validator.
    return true;
}

void TimeframeQuickInput::_open(const QString& digit) {
    _field->setText(digit);
    // Placed before it is shown, so it does not appear at an outdated position first.
    _center();
    show();
    raise();
    _field->setFocus(Qt::ShortcutFocusReason);
    // That kind of focus selects the text, which the next digit would replace.
    _field->end(false);
}

void TimeframeQuickInput::_close() {
    // Focus is handed over before hiding, as Qt would otherwise pass it to another widget by
    // itself.
    _canvas.focus_chart_surface();
    hide();
    _field->clear();
    // Comes last because giving the focus away above can make the event filter start this timer
    // while the panel is still visible; left running, it could close a panel opened just after.
    _close_after_focus_loss.stop();
}

void TimeframeQuickInput::_apply() {
    // Read before _close, which clears the field. With "15" the panel closes first and then 15 is
    // emitted if listed; an unlisted number closes it silently.
    const auto minutes = parse_integer(_field->text());
    _close();
    if (minutes && std::ranges::count(VALID_TIMEFRAME_MINUTES, *minutes) > 0)
        Q_EMIT timeframe_minutes_requested(static_cast<int>(*minutes));
}

void TimeframeQuickInput::_center() {
    resize(sizeHint().expandedTo(MIN_PANEL_SIZE));
    // In a viewport of 800 by 600 a panel of 150 by 74 leaves 650 by 526 and goes to 325, 263. If
    // the viewport is smaller than the panel the room is negative, and the panel overhangs both
    // sides about equally.
    const QSize room = parentWidget()->size() - size();
    QWidget::move(saturate_to_int(round_to_int(room.width() / 2.0)),
                  saturate_to_int(round_to_int(room.height() / 2.0)));
}

void TimeframeQuickInput::_restyle() {
    // Both modes in one sheet: a theme switch restyles the panel along with the window.
    static const QString sheet = sheet_for_both_modes(style_sheet(DARK), style_sheet(LIGHT));
    // The sheet is built on the first call and shared by all panels; just the theme passed here
    // differs.
    set_sheet_for_both_modes(*this, sheet, _canvas.theme());
}

} // namespace morvane
