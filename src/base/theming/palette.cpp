/*
 * Maps the theme's tokens to Qt's palette roles and sets up the interface font. `palette_for`
 * fills a fresh palette from the tokens of one mode. The text roles get a separate colour for
 * disabled widgets, while the other roles look the same in the active, inactive and disabled
 * groups.
 */
#include "base/theming/palette.h"

#include "base/theming/theme_tokens.h"

namespace morvane {
namespace {

constexpr int INTERFACE_POINT_SIZE = 9;

} // namespace

QPalette palette_for(ThemeMode mode) {
    const ThemeTokens& tokens = tokens_for(mode);
    QPalette palette;
    palette.setColor(QPalette::Window, tokens.window);
    palette.setColor(QPalette::Base, tokens.surface);
    palette.setColor(QPalette::AlternateBase, tokens.surface_alt);
    palette.setColor(QPalette::Button, tokens.control);
    palette.setColor(QPalette::ToolTipBase, tokens.popup);
    palette.setColor(QPalette::Highlight, tokens.selection);
    palette.setColor(QPalette::Light, tokens.control_hover);
    palette.setColor(QPalette::Midlight, tokens.divider);
    palette.setColor(QPalette::Mid, tokens.border);
    palette.setColor(QPalette::Dark, tokens.border_strong);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::PlaceholderText, tokens.text_muted);
    palette.setColor(QPalette::BrightText, tokens.negative);
    palette.setColor(QPalette::Link, tokens.link);
    palette.setColor(QPalette::LinkVisited, tokens.link);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
          QPalette::HighlightedText}) {
        // Without a group `setColor` writes all three groups, so the disabled colour has to come
        // after it or it would be overwritten.
        palette.setColor(role, tokens.text);
        palette.setColor(QPalette::Disabled, role, tokens.text_disabled);
    }
    return palette;
}

QFont interface_font() {
    QFont font;
    // Qt tries the families in this order; the style hint guides its choice when none of them is
    // installed.
    font.setFamilies({"Inter", "Noto Sans", "Cantarell", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(INTERFACE_POINT_SIZE);
    // Full hinting rounds every advance to a pixel, which spaces small text unevenly.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

} // namespace morvane
