// The widths of texts in a font, kept: laying a text out to measure it costs more than a frame's
// worth of other work, and a chart measures the same few texts again and again.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

namespace morvane::plot {

class TextWidths {
public:
    double of(const QFont& font, const QString& text) {
        if (font != _font || _widths.size() > MOST_KEPT) {
            _font = font;
            _widths.clear();
        }
        auto found = _widths.constFind(text);
        if (found == _widths.cend())
            found = _widths.insert(text, QFontMetricsF(font).horizontalAdvance(text));
        return *found;
    }

private:
    static constexpr qsizetype MOST_KEPT = 512;

    QFont _font;
    QHash<QString, double> _widths;
};

} // namespace morvane::plot
