// The colours of Trade History's frame, texts and rows, in each theme.
#pragma once

#include <QString>

namespace morvane {

struct HistoryPalette {
    QString border, text, secondary, grid, header, accent, outline;
    QString emphasis, partial_text, partial_odd, partial_even;
};

// Made once per theme: every row of a redraw asks for them.
inline const HistoryPalette& history_colors(bool light) {
    static const HistoryPalette LIGHT{"rgba(0,0,0,46)", "#111111", "#555555", "rgba(0,0,0,18)",
                                      "rgba(0,0,0,8)",  "#2563EB", "#9CA3AF", "#7B4F00",
                                      "#5B6B81",        "#E7F0FB", "#DDEAF8"};
    static const HistoryPalette DARK{"rgba(255,213,74,140)",
                                     "#f3f3f3",
                                     "#cfcfcf",
                                     "rgba(255,213,74,35)",
                                     "rgba(255,255,255,8)",
                                     "#FFD54A",
                                     "#FFD54A",
                                     "#FFD54A",
                                     "#AFC0D6",
                                     "#1C2A3D",
                                     "#22324A"};
    return light ? LIGHT : DARK;
}

} // namespace morvane
