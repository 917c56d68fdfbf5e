#include "chart/plot/ui/text_widths.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>

#include <memory>
#include <vector>

namespace morvane::plot {
namespace {

constexpr qsizetype MOST_KEPT = 512;

std::uint64_t laid_out_texts = 0;

} // namespace

// The metrics hold the font's engine, which Qt would otherwise let go of and look up again, by
// way of the system's font matching, for the next font made alike.
struct TextWidths::Measures {
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, double> widths;
};

// Dropped with the application, while its fonts can still let go of their engines.
TextWidths::Measures& TextWidths::_measures_of(const QFont& font) {
    static std::vector<std::unique_ptr<Measures>>* kept = nullptr;
    if (kept == nullptr) {
        kept = new std::vector<std::unique_ptr<Measures>>;
        qAddPostRoutine([] {
            delete kept;
            kept = nullptr;
        });
    }
    for (const std::unique_ptr<Measures>& measures : *kept) {
        if (measures->font == font)
            return *measures;
    }
    return *kept->emplace_back(std::make_unique<Measures>(Measures{font, QFontMetricsF(font), {}}));
}

double TextWidths::of(const QFont& font, const QString& text) {
    if (_measures == nullptr || font != _font) {
        _font = font;
        _measures = &_measures_of(font);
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
