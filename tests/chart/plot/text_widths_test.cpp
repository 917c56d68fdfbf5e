#include "chart/plot/ui/text_widths.h"
#include "support/testing.h"

#include <QFontMetricsF>
#include <QImage>

namespace morvane::plot {
namespace {

QFont bold(QFont font) {
    font.setBold(true);
    return font;
}

QFont sized(QFont font, int points) {
    font.setPointSize(points);
    return font;
}

// The same font meant for a screen of another resolution: it compares equal, and measures apart.
QFont at_dpi(const QFont& font, int dpi) {
    QImage device(1, 1, QImage::Format_ARGB32);
    const int per_metre = qRound(dpi / 0.0254);
    device.setDotsPerMeterX(per_metre);
    device.setDotsPerMeterY(per_metre);
    return {font, &device};
}

// Each chart keeps its own table, and every table gives the width that the font's own metrics
// give, however the fonts that came before it compare.
TEST(TextWidths, AreThoseOfTheFontsOwnMetrics) {
    const QFont plain;
    const QFont fonts[] = {
        plain, bold(plain), sized(plain, 13), at_dpi(plain, 192), at_dpi(bold(plain), 144), plain};
    ASSERT_EQ(fonts[3], plain);
    const QString texts[] = {"1.23456", "88:88", "Mid 1.20000", ""};
    TextWidths one_chart;
    for (const QFont& font : fonts) {
        TextWidths another;
        for (const QString& text : texts) {
            const double width = QFontMetricsF(font).horizontalAdvance(text);
            EXPECT_EQ(one_chart.of(font, text), width)
                << qPrintable(font.toString()) << " " << qPrintable(text);
            EXPECT_EQ(another.of(font, text), width);
        }
    }
    EXPECT_NE(TextWidths().of(fonts[3], "1.23456"), TextWidths().of(plain, "1.23456"));
}

// A text that one chart measured is not laid out again for another; a font that has not been
// used for long, nor a flood of texts, keeps more than a few tables of bounded size.
TEST(TextWidths, AreMeasuredOnceForEveryChartAndStayBounded) {
    const QFont font = sized(QFont(), 11);
    TextWidths first;
    first.of(font, "1.10000");
    const std::uint64_t before = TextWidths::laid_out();
    EXPECT_EQ(TextWidths().of(font, "1.10000"), first.of(font, "1.10000"));
    EXPECT_EQ(TextWidths::laid_out(), before);

    for (int points = 20; points < 60; ++points)
        TextWidths().of(sized(font, points), "1.10000");
    const std::uint64_t after_fonts = TextWidths::laid_out();
    EXPECT_EQ(TextWidths().of(font, "1.10000"), first.of(font, "1.10000"));
    EXPECT_EQ(TextWidths::laid_out(), after_fonts + 1);

    // The table of the font itself starts again once it holds hundreds of texts.
    TextWidths many;
    for (int i = 0; i < 2000; ++i)
        many.of(font, QString::number(i));
    const std::uint64_t after_texts = TextWidths::laid_out();
    many.of(font, "0");
    EXPECT_EQ(TextWidths::laid_out(), after_texts + 1);
}

} // namespace
} // namespace morvane::plot
