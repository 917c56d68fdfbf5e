// The widths of texts in a font, kept: laying a text out to measure it costs more than a frame's
// worth of other work, and every chart measures the same few texts again and again.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>

namespace morvane::plot {

// What is measured in a font is kept for the whole process, with the font's metrics, so that a
// chart made later, or given another series, measures only the texts that no chart has measured
// in that font yet. Used on the window's thread only.
class TextWidths {
public:
    double of(const QFont& font, const QString& text);

    // The texts laid out to measure them so far, in any font.
    static std::uint64_t laid_out();

private:
    struct Measures;
    static std::shared_ptr<Measures> _measures_of(const QFont& font, double dpi);

    QFont _font;
    double _dpi = 0.0;
    // Shared with the process's table, which may let go of it first.
    std::shared_ptr<Measures> _measures;
};

} // namespace morvane::plot
