/*
 * Holds one constant table of colours for each mode, built at compile time, and hands out the one
 * asked for by reference. The tables name their members in the order in which `ThemeTokens`
 * declares them, as C++ demands of designated initializers. A member left out of a table would
 * still compile and hold an invalid QColor, so a new token needs a value in both.
 */
#include "base/theming/theme_tokens.h"

namespace morvane {
namespace {

// Any alpha bits in `value` are ignored; opacity comes from `alpha` alone, from 0 to 255. So
// `rgb(0xffd54a, 36)` is red 255, green 213, blue 74 at about 14% opacity.
constexpr QColor rgb(QRgb value, int alpha = 255) {
    return {qRed(value), qGreen(value), qBlue(value), alpha};
}

// Both modes use this for `focus` and `accent_border`. The dark `link` spells out the same value
// itself and does not follow a change here.
constexpr QColor FOCUS_COLOR = rgb(0x87ceeb);

// Blue-black with gold, so that the charts stay the brightest thing on the screen.
constexpr ThemeTokens DARK_TOKENS{
    .window = rgb(0x12161d),
    .chrome = rgb(0x0d1117),
    .surface = rgb(0x0a0d12),
    .surface_alt = rgb(0x0f131a),
    .popup = rgb(0x1a2029),
    .control = rgb(0x1d242e),
    .control_hover = rgb(0x27303c),
    .control_pressed = rgb(0x171d25),
    .hover = rgb(0xffffff, 18),
    .selection = rgb(0x283445),
    .divider = rgb(0x1f2630),
    .border = rgb(0x2e3744),
    .border_strong = rgb(0x4d596b),
    .focus = FOCUS_COLOR,
    .accent_border = FOCUS_COLOR,
    .text = rgb(0xd9dfe8),
    .text_muted = rgb(0x8e9aab),
    .text_disabled = rgb(0x566172),
    .link = rgb(0x87ceeb),
    .icon = rgb(0xffd54a),
    .accent = rgb(0xffd54a),
    .accent_hover = rgb(0xffe07d),
    .accent_soft = rgb(0xffd54a, 36),
    .on_accent = rgb(0x0b0f14),
    .positive = rgb(0x34c77b),
    .negative = rgb(0xf87171),
    .negative_soft = rgb(0xf87171, 36),
    .warning = rgb(0xf5a742),
};

// Paper white with graphite.
constexpr ThemeTokens LIGHT_TOKENS{
    .window = rgb(0xf5f6f8),
    .chrome = rgb(0xeceef2),
    .surface = rgb(0xffffff),
    .surface_alt = rgb(0xf8f9fb),
    .popup = rgb(0xffffff),
    .control = rgb(0xffffff),
    .control_hover = rgb(0xf0f2f5),
    .control_pressed = rgb(0xe3e7ec),
    .hover = rgb(0x111827, 15),
    .selection = rgb(0xdbe6f5),
    .divider = rgb(0xdfe3e8),
    .border = rgb(0xcbd1da),
    .border_strong = rgb(0x98a2b1),
    .focus = FOCUS_COLOR,
    .accent_border = FOCUS_COLOR,
    .text = rgb(0x111827),
    .text_muted = rgb(0x5b6575),
    .text_disabled = rgb(0xa3abb8),
    .link = rgb(0x1d5fd1),
    .icon = rgb(0x1f2937),
    .accent = rgb(0x1f2937),
    .accent_hover = rgb(0x374357),
    .accent_soft = rgb(0x1f2937, 28),
    .on_accent = rgb(0xffffff),
    .positive = rgb(0x137a3a),
    .negative = rgb(0xc62222),
    .negative_soft = rgb(0xc62222, 22),
    .warning = rgb(0xa85207),
};

} // namespace

// The reference stays valid for the whole run, since both tables are static constants.
const ThemeTokens& tokens_for(ThemeMode mode) {
    return mode == ThemeMode::Light ? LIGHT_TOKENS : DARK_TOKENS;
}

} // namespace morvane
