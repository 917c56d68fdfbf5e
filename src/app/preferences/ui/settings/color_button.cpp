/*
 * Fills a push button with one colour and lets a click replace it. The caller's text and the
 * chooser's result both go through `set_color`, which keeps the text, shows it as the caption and
 * rebuilds the style sheet. Only the chooser's path then emits `picked`.
 */
#include "app/preferences/ui/settings/color_button.h"

#include "base/core/text.h"
#include "base/theming/color.h"
#include "base/theming/ui/color_chooser.h"

namespace morvane {
namespace {

constexpr int LARGE_HEIGHT = 34;
constexpr double BRIGHT_LUMINANCE = 0.7;

// The border is grey so that a face in the dialog's own colour still has an outline.
constexpr char COMMON_RULES[] =
    "background: {}; color: {}; border: 1px solid rgba(128,128,128,96);";
constexpr char COMPACT_RULES[] = "border-radius: 6px; padding: 4px 6px;";
constexpr char LARGE_RULES[] = "border-radius: 10px; padding-left: 12px; text-align: left;";

// Green weighs most, as the eye sees it brightest: yellow (0.299 + 0.587 = 0.886) gets dark text,
// while pure green (0.587) still gets white.
const char* caption_color(const QColor& face) {
    const double luminance = 0.299 * face.redF() + 0.587 * face.greenF() + 0.114 * face.blueF();
    return luminance > BRIGHT_LUMINANCE ? "#111827" : "#ffffff";
}

} // namespace

ColorButton::ColorButton(QString chooser_title, Size size)
    : _chooser_title(std::move(chooser_title)), _size(size) {
    // Otherwise Enter in a dialog could open the chooser.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    if (size == Size::Large)
        setMinimumHeight(LARGE_HEIGHT);
    connect(this, &QPushButton::clicked, this, &ColorButton::_choose);
}

void ColorButton::set_color(const QString& color) {
    _color = text_or(color.trimmed(), "#ffffff");
    // A single "&" in a button's text marks a shortcut key and is not drawn.
    setText(_color.toUpper().replace("&", "&&"));

    // The text may come from a file, so only the parsed colour goes into the rules.
    const QColor face = parse_color(_color, Qt::white);
    setStyleSheet(format_text("QPushButton {{ {} {} }} QPushButton:focus {{ border-color: {}; }}",
                              format_text(COMMON_RULES, css_color(face), caption_color(face)),
                              _size == Size::Large ? LARGE_RULES : COMPACT_RULES,
                              caption_color(face)));
}

void ColorButton::_choose() {
    const QColor chosen = choose_color(parse_color(_color, Qt::white), window(), _chooser_title);
    // Without a valid colour the old one stays and `picked` is not emitted.
    if (!chosen.isValid())
        return;
    set_color(chosen.name());
    Q_EMIT picked();
}

} // namespace morvane
