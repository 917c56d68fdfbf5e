/*
 * Tests reading and writing colour text, the choice of text colour for a background, and the
 * contrast of the theme's tokens. parsed reduces a colour to #aarrggbb text, so alpha is compared
 * along with the rest. contrast works out a ratio that is the same in either order of its colours.
 */
#include "base/theming/color.h"
#include "base/theming/theme_tokens.h"
#include "support/testing.h"

#include <cmath>

namespace morvane {
namespace {

QString parsed(const QString& text) {
    const std::optional<QColor> color = parse_color(text);
    return color ? color->name(QColor::HexArgb) : "unreadable";
}

// The contrast ratio of the Web Content Accessibility Guidelines.
double contrast(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    // The 0.05 keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    const double ratio = (luminance(first) + 0.05) / (luminance(second) + 0.05);
    return std::max(ratio, 1 / ratio);
}

TEST(Color, ReadsEveryForm) {
    // An alpha up to 1 is a fraction, 0.5 * 255 = 127.5 giving 0x80, and a larger one counts in
    // 255ths, so 64.9 gives 64, 0x40. Values too large stop at 255, and an alpha that is no
    // number, such as 0.1.2, leaves the colour opaque.
    const std::pair<const char*, const char*> cases[] = {
        {" #22C55E ", "#ff22c55e"},
        {"#80112233", "#80112233"},
        {"red", "#ffff0000"},
        {"rgb(1,2,3)", "#ff010203"},
        {"RGBA( 1 , 2 , 3 , 0.5 ) ", "#80010203"},
        {"rgba(1,2,3,1)", "#ff010203"},
        {"rgba(1,2,3,0)", "#00010203"},
        {"rgba(1,2,3,64.9)", "#40010203"},
        {"rgba(1,2,3,0.1.2)", "#ff010203"},
        {"rgba(99999999999,2,3,300)", "#ffff0203"},
        {"rgba(1,2,3)", "unreadable"},
        {"rgb(-1,2,3)", "unreadable"},
        {"#12", "unreadable"},
        {"", "unreadable"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parsed(text), expected) << text;
}

TEST(Color, EveryAlphaSurvivesBeingWrittenAndRead) {
    for (int alpha = 0; alpha <= 255; ++alpha) {
        const QColor color(10, 20, 30, alpha);
        EXPECT_EQ(parsed(css_color(color)), color.name(QColor::HexArgb));
    }
}

TEST(Color, TextTurnsDarkOnABrightBackground) {
    // Greys 165 and 166 lie on either side of the switch. The green below has a channel of 197 and
    // still takes white, so the brightest channel alone does not decide.
    EXPECT_EQ(ideal_text_color(QColor(165, 165, 165)).name(), "#ffffff");
    EXPECT_EQ(ideal_text_color(QColor(166, 166, 166)).name(), "#111827");
    EXPECT_EQ(ideal_text_color(QColor("#22c55e")).name(), "#ffffff");
}

TEST(ThemeTokens, TextIsReadableOnEveryBackground) {
    constexpr double readable = 4.5;
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const ThemeTokens& t = tokens_for(mode);
        for (const QColor& background :
             {t.window, t.chrome, t.surface, t.surface_alt, t.popup, t.control}) {
            for (const QColor& text :
                 {t.text, t.text_muted, t.link, t.positive, t.negative, t.warning})
                EXPECT_GE(contrast(text, background), readable)
                    << qPrintable(text.name() + " on " + background.name());
        }
        EXPECT_GE(contrast(t.text, t.selection), readable);
        EXPECT_GE(contrast(t.on_accent, t.accent), readable);
    }
}

} // namespace
} // namespace morvane
