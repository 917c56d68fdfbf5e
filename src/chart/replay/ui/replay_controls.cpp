/*
 * Builds a one-row bar of buttons with a status text and turns clicks into signals, leaving it to
 * the receiver to act and to report back through the setters. What the bar shows is kept in its
 * widgets alone: the getters read the button text, the checked button and the label again. Each
 * setter ends by fitting the bar to its contents. A left press outside the buttons starts a drag
 * that lasts until that button is released.
 */
#include "chart/replay/ui/replay_controls.h"

#include "chart/replay/ui/replay_status_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

namespace morvane {
namespace {

// A button whose text takes turns among a few, sized for the widest so that the bar keeps still
// when the text changes. The width is worked out from the font in use, so it follows the style.
class SteadyWidthButton : public QToolButton {
public:
    SteadyWidthButton(QStringList texts, QWidget* parent)
        : QToolButton(parent), _texts(std::move(texts)) {}

    // The minimum size of a tool button is this hint too.
    QSize sizeHint() const override { return _widened(QToolButton::sizeHint()); }

private:
    QSize _widened(QSize hint) const {
        const QFontMetrics metrics = fontMetrics();
        // Measured with the flag that the tool button uses for its own hint, so the two widths
        // differ only by the text.
        const int shown = metrics.size(Qt::TextShowMnemonic, text()).width();
        // Starting from the shown text means the hint is never narrowed, even for a text that is
        // not in the list.
        int widest = shown;
        for (const QString& candidate : _texts)
            widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, candidate).width());
        // If "Play" is 20 wide and "Pause" 28, the hint grows by 8 while "Play" shows and by 0
        // while "Pause" does, so both come out the same.
        hint.rwidth() += widest - shown;
        return hint;
    }

    QStringList _texts;
};

// The bar floats over charts of either theme, so it has one look of its own.
const char* const STYLE =
    "QFrame#nativeReplayControls{background:rgba(16,19,22,210); color:#f5f7fa; border:1px solid "
    "rgba(255,255,255,35); border-radius:10px;} QLabel{font-size:9px;} "
    "QToolButton{background:rgba(255,255,255,20); color:#f5f7fa; border:1px solid "
    "rgba(255,255,255,25); border-radius:6px; padding:1px 2px; min-width:18px; min-height:16px; "
    "font-size:9px;} QToolButton:checked{background:rgba(56,189,248,80); "
    "border-color:rgba(56,189,248,180);}";

} // namespace

ReplayControls::ReplayControls(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {
    // The frame rule in STYLE selects by this name. Labels are frames too, and the name keeps the
    // background and border off them.
    setObjectName("nativeReplayControls");
    setCursor(Qt::ArrowCursor);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(STYLE);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    auto* title = new QLabel("Replay", this);
    // The window's style sheet would give it the theme's text colour, unreadable on the bar.
    title->setStyleSheet("font-weight:700; font-size:9px; color:#f5f7fa;");
    layout->addWidget(title);
    layout->addSpacing(1);

    QToolButton* prev = _button(QString::fromUtf8("\u25C0"));
    _play = new SteadyWidthButton({"Play", "Pause"}, this);
    _play->setText("Play");
    // A click must not take the keyboard focus. This button is not made by _button, so it sets the
    // policy itself.
    _play->setFocusPolicy(Qt::NoFocus);
    QToolButton* next = _button(QString::fromUtf8("\u25B6"));
    connect(prev, &QToolButton::clicked, this, &ReplayControls::prev_requested);
    connect(_play, &QToolButton::clicked, this, &ReplayControls::play_pause_requested);
    connect(next, &QToolButton::clicked, this, &ReplayControls::next_requested);
    layout->addWidget(prev);
    layout->addWidget(_play);
    layout->addWidget(next);
    layout->addSpacing(2);

    for (int speed : {1, 3, 10}) {
        QToolButton* button = _button(QString::number(speed) + "x");
        // The buttons form no exclusive group: a click toggles only the one clicked, and set_speed
        // brings the others in line.
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this,
                [this, speed] { Q_EMIT speed_requested(speed); });
        _speed_buttons[speed] = button;
        layout->addWidget(button);
    }
    layout->addSpacing(2);

    QToolButton* close = _button("Close");
    connect(close, &QToolButton::clicked, this, &ReplayControls::close_requested);
    layout->addWidget(close);

    _status = new ReplayStatusLabel("Ready", this);
    _status->setStyleSheet("color:#d0d6de; font-size:9px;");
    layout->addWidget(_status);
    layout->addStretch();

    setMinimumHeight(22);
    // Needs the filled button map, and the finished layout for the size.
    set_speed(1);
}

QToolButton* ReplayControls::_button(const QString& text) {
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Programmatic checking does not emit clicked, so calling this in answer to speed_requested starts
// no loop.
void ReplayControls::set_speed(int speed) {
    for (auto& [value, button] : _speed_buttons)
        button->setChecked(value == speed);
    adjustSize();
}

void ReplayControls::set_playing(bool playing) {
    _play->setText(playing ? "Pause" : "Play");
    adjustSize();
}

void ReplayControls::set_status_text(const QString& text) {
    _status->setText(text.isEmpty() ? QString("Ready") : text);
    adjustSize();
}

QString ReplayControls::status_text() const {
    return _status->text();
}

bool ReplayControls::is_playing_shown() const {
    // Compares with the very text that set_playing writes; change both together.
    return _play->text() == "Pause";
}

// Gives 0 when no button is checked.
int ReplayControls::checked_speed() const {
    for (const auto& [value, button] : _speed_buttons)
        if (button->isChecked())
            return value;
    return 0;
}

// The buttons take their own presses; anywhere else on the bar drags it.
void ReplayControls::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    _dragging = true;
    // Global coordinates, because local ones would shift as the bar moves under the pointer.
    _drag_origin = event->globalPosition().toPoint();
    _position_at_press = pos();
    event->accept();
}

void ReplayControls::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Pressed at (500, 300) with the bar at (100, 40), a pointer now at (520, 310) puts it at
    // (120, 50). Measuring from the press leaves no error to build up over many moves.
    move(_position_at_press + (event->globalPosition().toPoint() - _drag_origin));
    event->accept();
}

void ReplayControls::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button meanwhile does not end the drag.
    if (_dragging && event->button() == Qt::LeftButton) {
        _dragging = false;
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace morvane
