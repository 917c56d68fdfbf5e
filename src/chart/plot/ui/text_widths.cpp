#include "chart/plot/ui/text_widths.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>

#include <vector>

namespace morvane::plot {
namespace {

constexpr qsizetype MOST_KEPT = 512;
// Charts draw in a handful of fonts; more come only as fonts change, and the oldest go first.
constexpr std::size_t MOST_FONTS = 16;

std::uint64_t laid_out_texts = 0;

} // namespace

// The metrics hold the font's engine, which Qt would otherwise let go of and look up again, by
// way of the system's font matching, for the next font made alike. Fonts that compare equal may
// still be meant for screens of other resolutions, and so measure apart.
struct TextWidths::Measures {
    QFont font;
    double dpi;
    QFontMetricsF metrics;
    QHash<QString, double> widths;
};

// Dropped with the application, while its fonts can still let go of their engines.
std::shared_ptr<TextWidths::Measures> TextWidths::_measures_of(const QFont& font, double dpi) {
    static std::vector<std::shared_ptr<Measures>>* kept = nullptr;
    if (kept == nullptr) {
        kept = new std::vector<std::shared_ptr<Measures>>;
        qAddPostRoutine([] {
            delete kept;
            kept = nullptr;
        });
    }
    for (const std::shared_ptr<Measures>& measures : *kept) {
        if (measures->dpi == dpi && measures->font == font)
            return measures;
    }
    if (kept->size() >= MOST_FONTS)
        kept->erase(kept->begin());
    return kept->emplace_back(
        std::make_shared<Measures>(Measures{font, dpi, QFontMetricsF(font), {}}));
}

double TextWidths::of(const QFont& font, const QString& text) {
    // Reading the resolution lays nothing out.
    const double dpi = QFontMetricsF(font).fontDpi();
    if (_measures == nullptr || dpi != _dpi || font != _font) {
        _font = font;
        _dpi = dpi;
        _measures = _measures_of(font, dpi);
    }
    auto found = _measures->widths.constFind(text);
    if (found == _measures->widths.cend()) {
        if (_measures->widths.size() >= MOST_KEPT)
            _measures->widths.clear();
        ++laid_out_texts;
        found = _measures->widths.insert(text, _measures->metrics.horizontalAdvance(text));
    }
    return *found;
}

std::uint64_t TextWidths::laid_out() {
    return laid_out_texts;
}

} // namespace morvane::plot
