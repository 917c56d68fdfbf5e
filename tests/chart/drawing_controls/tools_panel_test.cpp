#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/drawings/ui/toolbox/kept_picture_effect.h"
#include "chart/drawings/ui/toolbox/magnet_button.h"
#include "chart/drawings/ui/toolbox/tool_table.h"
#include "chart/drawings/ui/toolbox/tools_panel.h"
#include "chart/fixtures/chart_view_fixture.h"

#include <QGraphicsEffect>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <array>
#include <memory>

namespace morvane::test {
namespace {

using namespace drawings;

class ToolsPanelTest : public ChartViewFixture {
protected:
    QStringList checked_buttons() const {
        QStringList names;
        for (const QToolButton* button : panel.findChildren<QToolButton*>()) {
            if (button->isChecked())
                names << button->objectName();
        }
        return names;
    }
    bool is_in_sight(const QString& key) const {
        const auto& button = child<QToolButton>(panel, key);
        return button.visibleRegion().boundingRect() == button.rect();
    }

    // What a chart shows of its panel, at once and once the resized panels have been painted
    // again.
    static QImage shown_now(NativeChartView& chart) {
        return chart.grab(child<ToolsPanel>(chart).geometry()).toImage();
    }
    static QImage shown(NativeChartView& chart) {
        std::ignore = shown_now(chart);
        EXPECT_TRUE(wait_until([] { return KeptPictureEffect::resized() == 0; }));
        return shown_now(chart);
    }
    // How far a picture is from what the panel paints of itself without the picture kept of it:
    // the most that a colour of a pixel differs by, 256 for another size. Pictures blended twice
    // are rounded apart by a little.
    static constexpr int ROUNDED = 4;
    static QImage itself(NativeChartView& chart) {
        QGraphicsEffect& effect = *child<ToolsPanel>(chart).graphicsEffect();
        effect.setEnabled(false);
        const QImage painted = shown_now(chart);
        effect.setEnabled(true);
        return painted;
    }
    static int apart_from_itself(NativeChartView& chart, const QImage& picture) {
        return apart(picture, itself(chart));
    }
    static int apart(const QImage& picture, const QImage& other) {
        if (other.size() != picture.size())
            return 256;
        const QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
        const QImage itself = other.convertToFormat(QImage::Format_ARGB32);
        int most = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = itself.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        return most;
    }

    ToolsPanel& panel = child<ToolsPanel>(view);
};

// A change of look shows at once. A change of size paints no picture in its turn: the panel shows
// its picture of the old size cut to the new one until its own turn, and then what it paints of
// itself.
TEST_F(ToolsPanelTest, ItsKeptPictureIsNeverStale) {
    QScrollBar& bar = *panel.findChild<QScrollArea*>()->verticalScrollBar();
    // Of a resized chart, what lies under the panel changes too: the kept picture is then alike
    // what the panel paints of itself but for its last buttons and chevron.
    constexpr int LAST_BUTTONS = 80;
    const struct {
        const char* change;
        bool looks_other;
        std::function<void()> make;
        bool beneath_changes = false;
    } changes[] = {
        {"a tool picked", true, [&] { canvas.set_tool_mode(ToolMode::Box); }},
        {"a button hovered", true,
         [&] { move_to(child<QToolButton>(panel, "trend").mapTo(&view, QPoint(9, 9))); }},
        {"the theme", true, [&] { view.set_theme(ThemeMode::Light); }},
        {"a shorter panel", false, [&] { view.set_tools_panel_anchor(12, 72, 42, 200); }},
        {"a shorter chart", false, [&] { view.resize(800, 190); }, true},
        {"a taller chart", false, [&] { view.resize(VIEW_SIZE); }, true},
        {"scrolled a little", true, [&] { bar.setValue(10); }},
        {"a scrolled panel made shorter, which scrolls it", false,
         [&] {
             const int scrolled = bar.value();
             view.set_tools_panel_anchor(12, 72, 42, 171);
             EXPECT_NE(bar.value(), scrolled);
         }},
        {"a tool picked as the panel grows", true,
         [&] {
             view.set_tools_panel_anchor(12, 72, 42, 260);
             canvas.set_tool_mode(ToolMode::Arrow);
         }},
    };
    view.set_tools_panel_anchor(12, 72, 42, 500);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        const QImage before = shown(view);
        const std::uint64_t painted = KeptPictureEffect::painted();
        change.make();
        const QImage now = shown_now(view);
        if (change.looks_other) {
            EXPECT_LE(apart_from_itself(view, now), ROUNDED);
        } else {
            EXPECT_EQ(KeptPictureEffect::painted(), painted);
            QRect kept = QRect(QPoint(), before.size()) & QRect(QPoint(), now.size());
            if (change.beneath_changes) {
                kept.setBottom(kept.bottom() - LAST_BUTTONS);
                EXPECT_LE(apart(now.copy(kept), itself(view).copy(kept)), ROUNDED);
            } else {
                EXPECT_LE(apart(now.copy(kept), before.copy(kept)), ROUNDED);
            }
        }
        const QImage settled = shown(view);
        EXPECT_NE(settled, before);
        EXPECT_LE(apart_from_itself(view, settled), ROUNDED);
    }
}

// A resized panel whose look changes before its turn shows the new look at once, a scroll too.
TEST_F(ToolsPanelTest, AResizedPanelShowsANewLookAtOnce) {
    QScrollBar& bar = *panel.findChild<QScrollArea*>()->verticalScrollBar();
    const std::function<void()> changes[] = {
        [&] { canvas.set_tool_mode(ToolMode::Ruler); },
        [&] { bar.setValue(bar.value() + 20); },
    };
    for (int height = 230; const auto& change : changes) {
        view.set_tools_panel_anchor(12, 72, 42, height -= 20);
        std::ignore = shown_now(view);
        ASSERT_EQ(KeptPictureEffect::resized(), 1u);
        change();
        EXPECT_LE(apart_from_itself(view, shown_now(view)), ROUNDED);
        EXPECT_EQ(KeptPictureEffect::resized(), 0u);
    }
}

// A panel closed or hidden while it waits for its turn, or while it is the one asked, lets the next
// go at once; one asked and never painted lets it go after a while. Each shows a picture of its
// own size once painted again.
TEST_F(ToolsPanelTest, APanelThatIsNotPaintedHoldsUpNoOther) {
    using namespace std::chrono_literals;
    // Well before a panel asked and never painted is let go of.
    constexpr auto AT_ONCE = 120ms;
    enum { ASKED, WAITING };
    enum class Change { CLOSED, HIDDEN, NONE };
    const struct {
        const char* change;
        int which;
        Change make;
    } changes[] = {
        {"closed while asked", ASKED, Change::CLOSED},
        {"closed while waiting", WAITING, Change::CLOSED},
        {"hidden while asked", ASKED, Change::HIDDEN},
        {"hidden while waiting", WAITING, Change::HIDDEN},
        {"asked and never painted", ASKED, Change::NONE},
    };
    // A height that no panel has a picture of: pictures are kept for as long as the application
    // runs, and those of more heights than are kept go before a height comes again.
    static int rows_run = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        const int height = 150 + 4 * (rows_run++ % 40);
        std::array<std::unique_ptr<NativeChartView>, 2> charts;
        for (auto& chart : charts) {
            chart = std::make_unique<NativeChartView>(clock, scheduler);
            chart->resize(VIEW_SIZE);
            chart->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
            std::ignore = shown(*chart);
        }
        for (auto& chart : charts) {
            chart->set_tools_panel_anchor(12, 72, 42, height);
            std::ignore = shown_now(*chart);
        }
        ASSERT_EQ(KeptPictureEffect::resized(), 2u);
        if (change.which == ASKED) {
            // The first is asked in a turn of its own, and is not painted.
            charts[ASKED]->setUpdatesEnabled(false);
            QTest::qWait(20);
            ASSERT_EQ(KeptPictureEffect::resized(), 2u);
        }

        if (change.make == Change::CLOSED)
            charts[change.which].reset();
        else if (change.make == Change::HIDDEN)
            charts[change.which]->toggle_tools();
        if (change.make == Change::NONE) {
            EXPECT_FALSE(wait_until([] { return KeptPictureEffect::resized() < 2; }, AT_ONCE));
            // Let go of, it still shows a picture of the old size while the other shows its own.
            EXPECT_TRUE(wait_until([] { return KeptPictureEffect::resized() == 1; }));
            QTest::qWait(50);
            EXPECT_EQ(KeptPictureEffect::resized(), 1u);
        } else {
            EXPECT_TRUE(wait_until([] { return KeptPictureEffect::resized() == 0; }, AT_ONCE));
        }

        // Shown and painted again, a panel waits for its turn once more.
        for (auto& chart : charts) {
            if (chart == nullptr)
                continue;
            chart->setUpdatesEnabled(true);
            if (!chart->tools_shown())
                chart->toggle_tools();
        }
        for (auto& chart : charts) {
            if (chart == nullptr)
                continue;
            const QImage settled = shown(*chart);
            EXPECT_EQ(settled.height(), height);
            EXPECT_LE(apart_from_itself(*chart, settled), ROUNDED);
        }
    }
}

// Painted at another pixel ratio, as on a second screen, the panel is pictured again at that ratio;
// back at the first, the picture of that ratio is shown again.
TEST_F(ToolsPanelTest, IsPicturedAgainAtAnotherPixelRatio) {
    const QRect where = panel.geometry();
    const auto shown_at = [&](qreal ratio) {
        QImage image(where.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(where));
        return image;
    };
    const QImage first = shown(view);
    const std::uint64_t painted = KeptPictureEffect::painted();
    const QImage sharp = shown_at(2);
    EXPECT_EQ(KeptPictureEffect::painted(), painted + 1);
    panel.graphicsEffect()->setEnabled(false);
    const QImage itself = shown_at(2);
    panel.graphicsEffect()->setEnabled(true);
    EXPECT_LE(apart(sharp, itself), ROUNDED);

    EXPECT_EQ(shown_now(view), first);
}

// A chart made after another shows the picture of the other's panel while the two look the same,
// and paints its own once they differ.
TEST_F(ToolsPanelTest, ShowsThePictureOfAPanelThatLooksTheSame) {
    const QImage first = shown(view);
    NativeChartView other{clock, scheduler};
    other.resize(VIEW_SIZE);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const std::uint64_t before = KeptPictureEffect::painted();
    EXPECT_EQ(shown(other), first);
    EXPECT_EQ(KeptPictureEffect::painted(), before);

    other.canvas().set_tool_mode(ToolMode::Box);
    const QImage boxed = shown(other);
    EXPECT_NE(boxed, first);
    EXPECT_EQ(shown(view), first);
    canvas.set_tool_mode(ToolMode::Box);
    EXPECT_EQ(shown(view), boxed);

    // A look that no panel had yet is painted, once.
    const std::uint64_t shared = KeptPictureEffect::painted();
    for (NativeChartView* chart : {&other, &view}) {
        chart->set_tools_panel_anchor(12, 72, 42, 211);
        std::ignore = shown_now(*chart);
    }
    const QImage shorter = shown(other);
    EXPECT_EQ(shorter.height(), 211);
    EXPECT_EQ(shown(view), shorter);
    EXPECT_LE(apart_from_itself(view, shorter), ROUNDED);
    EXPECT_EQ(KeptPictureEffect::painted(), shared + 1);

    // Resized again, one of the two takes another look before its turn: neither keeps the other's
    // picture.
    for (NativeChartView* chart : {&other, &view})
        chart->set_tools_panel_anchor(12, 72, 42, 190);
    std::ignore = shown_now(view);
    std::ignore = shown_now(other);
    other.canvas().set_tool_mode(ToolMode::Pen);
    EXPECT_LE(apart_from_itself(view, shown(view)), ROUNDED);
    EXPECT_LE(apart_from_itself(other, shown(other)), ROUNDED);
    EXPECT_NE(shown(view), shown(other));
}

TEST_F(ToolsPanelTest, EveryButtonHasAnIconAndPicksItsToolAlone) {
    EXPECT_EQ(checked_buttons(), QStringList{"pointer"});
    for (const ToolGroup& group : tool_panel_layout()) {
        for (const ToolSpec& tool : group) {
            SCOPED_TRACE(tool.key.toStdString());
            auto& button = child<QToolButton>(panel, tool.key);
            EXPECT_FALSE(button.icon().isNull());
            for (int clicks = 0; clicks < 2; ++clicks) {
                button.click();
                EXPECT_EQ(canvas.tool_mode(), tool.mode);
                EXPECT_EQ(checked_buttons(), QStringList{tool.key});
            }
        }
    }
    click(MIDDLE, Qt::MiddleButton);
    EXPECT_EQ(checked_buttons(), QStringList{"cursor"});
}

TEST_F(ToolsPanelTest, FollowsItsAnchorStaysInsideTheViewAndScrollsToTheTool) {
    view.set_tools_panel_anchor(-5, 40, 10, 200);
    EXPECT_EQ(panel.geometry(), QRect(0, 40, 42, 200));
    EXPECT_FALSE(is_in_sight("arrow"));
    canvas.set_tool_mode(ToolMode::Arrow);
    EXPECT_TRUE(is_in_sight("arrow"));

    view.set_tools_panel_anchor(500, 40, 42, 0);
    view.resize(340, 300);
    EXPECT_EQ(panel.geometry(), QRect(286, 0, 42, 288));
}

TEST_F(ToolsPanelTest, OffersTheToolsThatDoNotFit) {
    auto* more = panel.findChild<QPushButton*>();
    view.resize(600, 900);
    EXPECT_FALSE(more->isVisible());

    view.set_tools_panel_anchor(0, 40, 42, 400);
    ASSERT_TRUE(more->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(is_in_sight("arrow"));
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_TRUE(is_in_sight("cursor"));
}

TEST_F(ToolsPanelTest, TheChevronCutsNoButtonInHalf) {
    view.resize(600, 900);
    auto* more = panel.findChild<QPushButton*>();
    for (int height = 200; height < 600; height += 9) {
        view.set_tools_panel_anchor(0, 40, 42, height);
        canvas.set_tool_mode(ToolMode::Pointer);
        for (int page = 0; page < 4 && more->isVisible(); ++page) {
            for (const QToolButton* button : panel.findChildren<QToolButton*>()) {
                const QRect seen = button->visibleRegion().boundingRect();
                EXPECT_TRUE(seen.isEmpty() || seen.bottom() == button->rect().bottom())
                    << height << " " << page << " " << button->objectName().toStdString();
            }
            QTest::mouseClick(more, Qt::LeftButton);
        }
    }
}

// A panel made shorter while scrolled a little, as when the trade panel above it grows.
TEST_F(ToolsPanelTest, AShorterPanelCutsNoButtonInHalf) {
    view.resize(600, 900);
    QScrollBar& bar = *panel.findChild<QScrollArea*>()->verticalScrollBar();
    for (int height = 120; height < 300; height += 7) {
        for (int scrolled = 1; scrolled < 12; scrolled += 5) {
            view.set_tools_panel_anchor(0, 40, 42, height + 50);
            bar.setValue(scrolled);
            view.set_tools_panel_anchor(0, 40, 42, height);
            for (const QToolButton* button : panel.findChildren<QToolButton*>()) {
                const QRect seen = button->visibleRegion().boundingRect();
                EXPECT_TRUE(seen.isEmpty() || seen.bottom() == button->rect().bottom())
                    << height << " " << scrolled << " " << button->objectName().toStdString();
            }
        }
    }
}

// Brought to its last button, the panel stays there through a resize of the chart, and the chevron
// goes on offering the way back to the first.
TEST_F(ToolsPanelTest, AResizeLeavesAPanelScrolledToItsEndThere) {
    view.resize(600, 900);
    view.set_tools_panel_anchor(0, 40, 42, 400);
    auto* more = panel.findChild<QPushButton*>();
    QScrollBar& bar = *panel.findChild<QScrollArea*>()->verticalScrollBar();
    for (int page = 0; page < 8 && bar.value() < bar.maximum(); ++page)
        QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_EQ(bar.value(), bar.maximum());
    for (const int height : {400, 380, 430}) {
        view.resize(600, 880);
        view.set_tools_panel_anchor(0, 40, 42, height);
        EXPECT_EQ(bar.value(), bar.maximum()) << height;
    }
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(bar.value(), 0);
}

TEST_F(ToolsPanelTest, TheToggleAndTheSettingHideItWithoutChangingTheTool) {
    canvas.set_tool_mode(ToolMode::Pen);
    view.toggle_tools();
    EXPECT_FALSE(panel.isVisible());
    view.set_theme(ThemeMode::Light);
    EXPECT_FALSE(panel.isVisible());
    view.toggle_tools();
    EXPECT_TRUE(panel.isVisible());
    view.apply_chart_panel_settings({.tools_open = false});
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(canvas.tool_mode(), ToolMode::Pen);
}

TEST_F(ToolsPanelTest, TheMagnetMenuSwitchesTheMagnetAndShowsItsRadii) {
    const Magnet& magnet = view.drawings_layer().magnet;
    const MagnetButton& button = panel.magnet_button();
    const QList<QAction*> choices = button.menu()->actions();
    view.apply_perf_config({.magnet_hard_px = 40.0});
    EXPECT_EQ(choices.last()->text(), "Hard (40 px)");

    choices.last()->trigger();
    EXPECT_TRUE(magnet.enabled() && button.isChecked());
    EXPECT_EQ(magnet.mode(), MagnetMode::Hard);
    choices.first()->trigger();
    EXPECT_FALSE(magnet.enabled() || button.isChecked());
    EXPECT_EQ(button.toolTip(), "Magnet Off (Hard) | Click: Off / Soft / Hard");
}

} // namespace
} // namespace morvane::test
