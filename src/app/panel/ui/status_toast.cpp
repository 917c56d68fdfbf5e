/*
 * Shows one message at a time in a rounded box with a close button, and fades it in and out
 * through an opacity effect. The expiry timer is the state that counts: while it runs the message
 * is current, and once it stops the toast is fading out or hidden. The end of either fade reads
 * the timer to decide whether the widget stays visible. Frame and theme are merely stored while
 * the toast is hidden, and are applied when the next message is shown.
 */
#include "app/panel/ui/status_toast.h"

#include "app/panel/ui/panel_style.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace morvane {
namespace {

constexpr Millis MIN_DURATION = 1s;
constexpr Millis FADE_IN = 140ms;
constexpr Millis FADE_OUT = 130ms;
constexpr QSize MIN_SIZE{240, 34};
constexpr QSize CLOSE_BUTTON_SIZE{20, 20};
// The margins, the close button and the spacing take 20 + 20 + 8 = 48 of this. With less than
// that, a text that could stay on one line would wrap.
constexpr int ROOM_AROUND_TEXT = 64;
// A window dragged wider passes many widths; those kept are dropped all at once past this.
constexpr qsizetype KEPT_HEIGHTS = 16;

constexpr auto RULES = R"(
    QWidget#chartStatusToast { background: ${background}; border: 1px solid ${border}; border-radius: 12px; }
    QLabel { color: ${text}; font-weight: 800; font-size: 12px; }
    QToolButton { color: ${text}; font-weight: 900; font-size: 14px; border: 0; border-radius: 8px; background: ${close}; }
    QToolButton:hover { background: ${close_hover}; }
    QToolButton:pressed { background: ${close_pressed}; }
)";

QString success_style(ThemeMode theme) {
    return fill_colors(RULES,
                       {{"background", "rgba(240,253,250,248)", "rgba(6,12,18,238)"},
                        {"border", "rgba(13,148,136,0.34)", "rgba(125,211,252,0.48)"},
                        {"text", "#0F766E", "#7DD3FC"},
                        {"close", "rgba(13,148,136,0.10)", "rgba(125,211,252,0.14)"},
                        {"close_hover", "rgba(13,148,136,0.17)", "rgba(125,211,252,0.22)"},
                        {"close_pressed", "rgba(13,148,136,0.24)", "rgba(125,211,252,0.30)"}},
                       theme);
}

QString error_style(ThemeMode theme) {
    return fill_colors(RULES,
                       {{"background", "rgba(254,242,242,248)", "rgba(7,10,14,238)"},
                        {"border", "rgba(220,38,38,0.32)", "rgba(248,113,113,0.45)"},
                        {"text", "#B91C1C", "#FF6B6B"},
                        {"close", "rgba(220,38,38,0.10)", "rgba(248,113,113,0.14)"},
                        {"close_hover", "rgba(220,38,38,0.17)", "rgba(248,113,113,0.22)"},
                        {"close_pressed", "rgba(220,38,38,0.24)", "rgba(248,113,113,0.30)"}},
                       theme);
}

} // namespace

StatusToast::StatusToast(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      _close_button(new QToolButton(this)),
      _label(new QLabel(this)),
      _opacity(new QGraphicsOpacityEffect(this)),
      _expiry(scheduler) {
    setObjectName("chartStatusToast");
    // A subclass of QWidget does not paint the background and border of its style sheet without
    // this.
    setAttribute(Qt::WA_StyledBackground);
    setGraphicsEffect(_opacity);
    hide();

    _close_button->setObjectName("chartStatusToastClose");
    _close_button->setText("×");
    _close_button->setFixedSize(CLOSE_BUTTON_SIZE);
    _close_button->setCursor(Qt::PointingHandCursor);
    _close_button->setFocusPolicy(Qt::NoFocus);
    connect(_close_button, &QToolButton::clicked, this, &StatusToast::hide_status_toast);

    _label->setObjectName("chartStatusToastLabel");
    // A message that holds markup is shown as it is written.
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    // Keeps the layout from forcing a minimum size on the toast, whose geometry is set by _place.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->addWidget(_close_button, 0, Qt::AlignVCenter);
    row->addWidget(_label, 1);

    _fading.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_fading, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _opacity->setOpacity(value.toDouble()); });
    connect(&_fading, &QVariantAnimation::finished, this, [this] {
        // Both fades end here. After a fade-in the timer is running and the toast stays; after a
        // fade-out it has been stopped and the toast is hidden.
        setVisible(_expiry.is_active());
        // Fully shown, the toast paints as it is: the effect would only pass each paint through
        // its source, again whenever the chart under the toast is painted.
        _opacity->setEnabled(_opacity->opacity() < 1.0);
    });
}

// A message that comes during a fade-out takes over: the timer runs again and the fade starts anew
// from zero.
void StatusToast::show_status_toast(const QString& message, ToastKind kind, Millis duration) {
    const QString text = message.trimmed();
    if (text.isEmpty())
        return;
    _kind = kind;
    _label->setText(text);
    // A duration of 0 means the default of 10 seconds, and 300 ms is raised to one second.
    _expiry.start(duration == 0ms ? DEFAULT_DURATION : std::max(MIN_DURATION, duration),
                  [this] { hide_status_toast(); });
    // The style comes before the placing, since its font and borders count in the measured size.
    _restyle();
    _place();
    _fade(0.0, 1.0, FADE_IN);
    show();
}

// Stopping the timer first makes message() empty at once and lets the end of the fade hide the
// toast. The fade starts from the present opacity, so closing at 0.4 during the fade-in causes no
// jump.
void StatusToast::hide_status_toast() {
    _expiry.stop();
    if (!isHidden())
        _fade(_opacity->opacity(), 0.0, FADE_OUT);
}

QString StatusToast::message() const {
    return _expiry.is_active() ? _label->text() : QString();
}

void StatusToast::set_frame(const PanelFrame& frame) {
    _frame = frame;
    if (!isHidden())
        _place();
}

void StatusToast::apply_theme(ThemeMode theme) {
    _theme = theme;
    if (!isHidden())
        _restyle();
}

void StatusToast::_restyle() {
    const QString sheet = _kind == ToastKind::Success ? success_style(_theme) : error_style(_theme);
    // Setting a sheet styles the widgets again and drops the kept measures, so an equal one is
    // skipped.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void StatusToast::changeEvent(QEvent* event) {
    // A new style sheet, style or font can change what the measures include.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        _measured_text.clear();
    QWidget::changeEvent(event);
}

void StatusToast::_place() {
    setGeometry(toast_rect(_frame, _measured_size(toast_max_width(_frame))));
}

QSize StatusToast::_measured_size(int max_width) {
    // The sheet's font reaches the label when it is polished; before the first show, measuring
    // without this could use another font.
    ensurePolished();
    const QString& text = _label->text();
    const QFont& font = _label->font();
    if (_measured_text.isNull() || text != _measured_text || font != _measured_font) {
        // A wrapping label's own hint aims at a squarish block; a toast reads better on one line.
        _text_width = _label->fontMetrics().size(0, text).width();
        _measured_text = text;
        _measured_font = font;
        _heights.clear();
    }
    // A text of 300 asks for 364, and one of 50 gets the minimum of 240. The maximum is applied
    // last, so it wins over both, and the label then wraps.
    const int width =
        std::min(std::max(MIN_SIZE.width(), _text_width + ROOM_AROUND_TEXT), max_width);
    auto kept = _heights.constFind(width);
    // The height comes from the layout, which wraps the text at this width, so it is worked out
    // once for each width kept.
    if (kept == _heights.cend()) {
        if (_heights.size() >= KEPT_HEIGHTS)
            _heights.clear();
        kept = _heights.insert(width, std::max(MIN_SIZE.height(), heightForWidth(width)));
    }
    return {width, *kept};
}

void StatusToast::_fade(double from, double to, Millis duration) {
    _fading.stop();
    _fading.setStartValue(from);
    _fading.setEndValue(to);
    _fading.setDuration(static_cast<int>(duration.count()));
    _fading.start();
    // Sets the first opacity before the toast can paint, so that it does not flash at the old one.
    // The effect is switched on again because the end of a fade-in turned it off.
    _opacity->setOpacity(from);
    _opacity->setEnabled(true);
}

} // namespace morvane
