/*
 * Turns both themes' palettes into colour names and hands out references to two sets that stay
 * valid until the program ends.
 */
#include "chart/drawings/style/drawing_colors.h"

#include "chart/canvas/chart_appearance.h"

namespace morvane::drawings {
namespace {

DrawingColors colors_of(ThemeMode theme) {
    const ChartPalette& palette = chart_palette(theme);
    return {.stroke = (theme == ThemeMode::Light ? palette.line : palette.accent).name(),
            .text = palette.text.name(),
            .accent = palette.accent.name(),
            .selection = palette.selection.name(),
            .bull = palette.bull.name(),
            .bear = palette.bear.name()};
}

} // namespace

const DrawingColors& drawing_colors(ThemeMode theme) {
    // Both sets are built on the first call, whichever theme it asks for, and are not refreshed
    // afterwards.
    static const DrawingColors dark = colors_of(ThemeMode::Dark);
    static const DrawingColors light = colors_of(ThemeMode::Light);
    return theme == ThemeMode::Light ? light : dark;
}

} // namespace morvane::drawings
