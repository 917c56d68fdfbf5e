// A trader who flips between a grid of eight charts and the single chart all day long, and the
// heap that each start of the window leaves when it closes.
#include "chart/plot/ui/coverage_fill.h"
#include "journeys/journey_fixture.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <malloc.h>
#include <vector>

namespace morvane::test {
namespace {

constexpr std::size_t MEGABYTE = 1024 * 1024;

class SwitchJourney : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        add_plan("GRID4X2", {{"XAUUSD", "M1"},
                             {"EURUSD", "M5"},
                             {"GBPUSD", "M15"},
                             {"USDJPY", "H1"},
                             {"AUDUSD", "H4"},
                             {"DJIUSD", "D1"},
                             {"BTCUSD", "M1"},
                             {"ETHUSD", "M30"}});
    }

    [[nodiscard]] bool switch_to(const QString& entry, qsizetype charts) {
        QComboBox& combo = plan_combo();
        combo.setCurrentIndex(combo.findText(entry));
        return in_time([&] {
            const auto has_bars = [](ChartPanel* panel) {
                return panel->loadable_view() && panel->loadable_view()->candle_count() > 0;
            };
            return app().panels.count() == charts &&
                   std::ranges::all_of(app().panels.all(), has_bars);
        });
    }

    [[nodiscard]] bool switch_back_and_forth(int times) {
        for (int count = 0; count < times; count += 2) {
            if (!switch_to("Single-Chart", 1) || !switch_to("GRID4X2", 8))
                return false;
        }
        return true;
    }

    // What the heap holds once the widgets put away have gone.
    static std::size_t heap_in_use() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return mallinfo2().uordblks;
    }
};

// Some 13 minutes in the dev build, so it runs only when asked for, with
// --gtest_also_run_disabled_tests.
TEST_F(SwitchJourney, DISABLED_FlippingBetweenAGridAndOneChartLeavesNothingBehind) {
    start();
    ASSERT_TRUE(switch_to("GRID4X2", 8));
    ASSERT_TRUE(switch_back_and_forth(10));
    const std::size_t after_ten = heap_in_use();

    ASSERT_TRUE(switch_back_and_forth(490));
    const std::size_t after_five_hundred = heap_in_use();
    EXPECT_LT(after_five_hundred, after_ten + 5 * MEGABYTE)
        << "heap in use after 10 switches " << after_ten / 1024 << " KB, after 500 "
        << after_five_hundred / 1024 << " KB";
}

using StartsJourney = Journey;

// The fills of the charts keep the memory of their largest figure from frame to frame; a window
// that closes takes that with it, so starts in one process leave the heap as they found it, however
// large the figures of each were.
TEST_F(StartsJourney, EachStartLeavesNothingOfItsPaintingBehind) {
    const auto heap_in_use = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    std::vector<std::size_t> between;
    for (const int side : {300, 800, 1300}) {
        start();
        ASSERT_TRUE(all_go_live());
        {
            // As the selection's glow fills a figure on a chart that has grown.
            QImage device(side + 10, side + 10, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&device);
            painter.setRenderHint(QPainter::Antialiasing);
            ASSERT_TRUE(plot::can_fill_covered(painter));
            plot::fill_covered(painter, {QPolygonF(QRectF(0.5, 0.5, side, side))}, Qt::blue);
        }
        workstation.reset();
        between.push_back(heap_in_use());
    }
    EXPECT_LT(between.back(), between.front() + 2 * MEGABYTE)
        << "heap in use between starts " << between.front() / 1024 << " KB, then "
        << between[1] / 1024 << " KB and " << between.back() / 1024 << " KB";
}

} // namespace
} // namespace morvane::test
