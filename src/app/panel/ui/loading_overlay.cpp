/*
 * Covers a chart while it loads or after it fails, and decides when the cover may go. Arming
 * stores the request whose paint is awaited; while one is stored, set_loading(false) does nothing,
 * and release has to clear it first. Changes of message, frame or theme are just stored while the
 * overlay is hidden, and _arrange applies them when it is next shown.
 */
#include "app/panel/ui/loading_overlay.h"

#include "app/panel/ui/panel_style.h"
#include "base/core/text.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace morvane {
namespace {

constexpr int MARGIN = 18;
constexpr int SPACING = 18;
constexpr int ROOM_AROUND_CORNER_TEXT = 36;
constexpr int NARROW_PANEL = 480;

// Shared by the loading and error looks. The selectors match the object names given in the
// constructor and in make_label, so both must change together.
constexpr auto RULES = R"(
    QWidget#fullLoadingOverlay { background: ${veil}; }
    QLabel#fullLoadingMessage {
        background: ${plate};
        color: white;
        font-size: ${font_size}px;
        font-weight: bold;
        padding: 8px 16px;
        border-radius: 10px;
    }
    QLabel#loadingLabel { background: ${corner}; color: white; padding: 4px 8px; border-radius: 10px; font-size: 12px; }
    QPushButton {
        background: ${button};
        color: white;
        border: 1px solid rgba(255,255,255,89);
        padding: 8px 14px;
        border-radius: 10px;
        font-size: 14px;
    }
    QPushButton:hover { background: ${button_hover}; }
    QPushButton:pressed { background: ${button_pressed}; }
)";

// The texts are white in both themes, so over a light chart they need darker plates.
QString loading_style(ThemeMode theme) {
    return fill_colors(RULES,
                       {{"veil", "rgba(0,0,0,36)", "rgba(0,0,0,36)"},
                        {"plate", "rgba(31,41,55,245)", "rgba(29,36,46,245)"},
                        {"corner", "rgba(31,41,55,245)", "rgba(29,36,46,245)"},
                        {"button", "rgba(31,41,55,245)", "rgba(35,38,43,245)"},
                        {"button_hover", "rgba(55,67,87,245)", "rgba(50,52,56,245)"},
                        {"button_pressed", "rgba(17,24,39,245)", "rgba(29,32,37,245)"}},
                       theme);
}

QString error_style(ThemeMode theme) {
    return fill_colors(RULES,
                       {{"veil", "rgba(120,0,0,115)", "rgba(120,0,0,115)"},
                        {"plate", "rgba(110,14,14,245)", "rgba(60,7,10,245)"},
                        {"corner", "transparent", "transparent"},
                        {"button", "rgba(110,14,14,245)", "rgba(80,32,35,245)"},
                        {"button_hover", "rgba(140,30,30,245)", "rgba(92,47,50,245)"},
                        {"button_pressed", "rgba(90,10,10,245)", "rgba(75,26,29,245)"}},
                       theme);
}

QString overlay_style(bool error, bool narrow, ThemeMode theme) {
    // Narrowness wins over the error size: an error is 14 pixels on an overlay 479 wide and 24 on
    // one of 480, where a loading message gets 20.
    const int font_size = narrow ? 14 : error ? 24 : 20;
    QString sheet = error ? error_style(theme) : loading_style(theme);
    return sheet.replace("${font_size}", QString::number(font_size));
}

QLabel* make_label(const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    // Plain text keeps markup characters in a message from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

LoadingOverlay::LoadingOverlay(QWidget* parent)
    : QWidget(parent),
      _message_label(make_label("fullLoadingMessage", this)),
      _reload_button(new QPushButton("Reload Data", this)),
      _corner_label(make_label("loadingLabel", this)) {
    setObjectName("fullLoadingOverlay");
    // A QWidget subclass needs this attribute for the sheet's background, here the veil, to be
    // painted.
    setAttribute(Qt::WA_StyledBackground);
    hide();

    _message_label->setText("Loading …");
    _message_label->setWordWrap(true);
    _reload_button->setCursor(Qt::PointingHandCursor);
    connect(_reload_button, &QPushButton::clicked, this, &LoadingOverlay::reload_requested);
}

QString LoadingOverlay::message() const {
    return _message_label->text();
}

void LoadingOverlay::set_message(const QString& message) {
    const QString text = text_or(message.trimmed(), "Loading ...");
    _message_label->setText(text);
    // The corner has room for one line, so "Loading\nBTCUSD" gives "Loading" there while the
    // middle shows both lines.
    _corner_text = text.section('\n', 0, 0).trimmed();
    if (!isHidden())
        _arrange();
}

void LoadingOverlay::set_loading(bool loading) {
    if (!loading && is_armed())
        return;
    _loading = loading;
    // Cleared before _arrange, which chooses the sheet and the corner label's visibility by it.
    _shows_error = false;
    if (loading)
        _arrange();
    setVisible(loading);
}

// Changes neither the corner text nor the loading and armed states, so an overlay that was armed
// still awaits its request.
void LoadingOverlay::show_error(const QString& message) {
    _shows_error = true;
    _message_label->setText(text_or(message.trimmed(), "Error"));
    _arrange();
    show();
}

void LoadingOverlay::arm_until_render(const QString& message, const QString& request_id) {
    // A blank message leaves the previous one standing.
    if (!message.trimmed().isEmpty())
        set_message(message);
    _awaited_request = request_id.trimmed();
    set_loading(true);
}

bool LoadingOverlay::release(const QString& request_id, RenderRelease how) {
    // Awaiting "r7", a release for "r8" returns false and changes nothing. When nothing is
    // awaited, value_or makes an empty id match.
    if (!how.force && request_id.trimmed() != _awaited_request.value_or(QString()))
        return false;
    // Must come before set_loading(false), which refuses while armed. Without how.hide the overlay
    // is disarmed but stays up.
    _awaited_request.reset();
    if (how.hide)
        set_loading(false);
    return true;
}

void LoadingOverlay::on_bars_arrived() {
    // The empty id replaces a named one, so the next lazy render releases the overlay whatever id
    // it carries.
    if (_loading)
        _awaited_request = QString();
}

void LoadingOverlay::on_render_complete() {
    if (is_armed())
        release({}, {.force = true});
}

void LoadingOverlay::on_lazy_render_complete(const QString& request_id) {
    // The is_armed test also guards the dereference of _awaited_request.
    if (is_armed())
        release(request_id, {.force = _awaited_request->isEmpty()});
}

void LoadingOverlay::set_frame(const PanelFrame& frame) {
    _frame = frame;
    // Done even while hidden, so that _arrange finds the right width and height when the overlay
    // is next shown.
    setGeometry(chart_area(frame));
    if (!isHidden())
        _arrange();
}

void LoadingOverlay::apply_theme(ThemeMode theme) {
    _theme = theme;
    if (!isHidden())
        _arrange();
}

void LoadingOverlay::_arrange() {
    const QString sheet = overlay_style(_shows_error, width() < NARROW_PANEL, _theme);
    // Setting a sheet restyles the children, so an equal one is skipped. It has to be in place
    // before the measuring below, as its font size and padding change the size hints.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
    ensurePolished();

    const QSize button = _reload_button->sizeHint();
    // With flags of 0, line breaks count, so this is the width of the widest line.
    const int text_width = _message_label->fontMetrics().size(0, message()).width();
    const int label_width = loading_message_width(width(), text_width);
    // However long the message, the button stays within reach.
    const int label_height =
        std::min(_message_label->heightForWidth(label_width),
                 std::max(0, height() - 2 * MARGIN - SPACING - button.height()));
    // Centres message, gap and button as one block. At height 400 with a label of 60 and a button
    // of 36, top is 143 and the button starts at 221, leaving 143 below it. In a very low overlay
    // the label's height falls to 0 before the button gives way.
    const int top = (height() - label_height - SPACING - button.height()) / 2;
    _message_label->setGeometry((width() - label_width) / 2, top, label_width, label_height);
    _reload_button->setGeometry(
        {QPoint((width() - button.width()) / 2, top + label_height + SPACING), button});

    _corner_label->setVisible(!_shows_error);
    _corner_label->setText(_corner_label->fontMetrics().elidedText(
        _corner_text, Qt::ElideRight, width() - ROOM_AROUND_CORNER_TEXT));
    // The rectangle is in the panel's coordinates, while the label is a child of the overlay;
    // subtracting the overlay's position converts it. The size hint is read after setText because
    // it depends on the text.
    _corner_label->setGeometry(
        loading_label_rect(_frame, _corner_label->sizeHint()).translated(-pos()));
}

} // namespace morvane
