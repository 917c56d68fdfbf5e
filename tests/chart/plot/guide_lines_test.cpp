/*
 * Presses, moves and releases the mouse on guide lines and rays in a plot and checks where they
 * end up. A listener writes the signals down as words in one list, so a test can compare their
 * order as well as their number.
 */
#include "chart/plot/plot_fixture.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/plot/ui/horizontal_ray_item.h"

#include <cmath>

namespace morvane::plot {
namespace {

using testing::ElementsAre;

class GuideLines : public PlotFixture {
protected:
    template <class Line>
    void listen(Line* line) {
        QObject::connect(line, &Line::clicked, [this] { heard.append("clicked"); });
        QObject::connect(line, &Line::pressed, [this] { heard.append("pressed"); });
        QObject::connect(line, &Line::position_changed, [this] { heard.append("changed"); });
        QObject::connect(line, &Line::position_change_finished,
                         [this] { heard.append("finished"); });
        QObject::connect(line, &Line::released,
                         [this](bool moved) { heard.append(moved ? "moved" : "unmoved"); });
    }

    GuideLineItem* price_line(GuideLineItem::Interactive interactive) {
        auto* line = new GuideLineItem(plot, Qt::Horizontal, interactive);
        // The value is set before listening starts, so nothing this may emit gets into the list.
        line->set_value(20);
        listen(line);
        return line;
    }

    QStringList heard;
};

TEST_F(GuideLines, ThePressThatSelectsALineAlsoDragsItInFilteredSteps) {
    GuideLineItem* line = price_line(GuideLineItem::Interactive::Yes);
    line->set_drag_filter([](double price) { return std::round(price); });
    // Unlocks the line from within its own click signal. That comes before "pressed", so the same
    // press can go on to drag it.
    QObject::connect(line, &GuideLineItem::clicked, [line] { line->set_movable(true); });
    press(at(50, 20));
    move(at(50, 20.2));
    move(at(50, 27.3));
    release(at(50, 28.1));
    // The move to 20.2 rounds back to 20 and is no change. Only one "changed" is heard although
    // the line ends at 28, the rounded place of the release.
    EXPECT_THAT(heard, ElementsAre("clicked", "pressed", "changed", "finished", "moved"));
    EXPECT_EQ(line->value(), 28);
}

TEST_F(GuideLines, NeitherAClickNorADragOfALockedLineShiftsIt) {
    GuideLineItem* line = price_line(GuideLineItem::Interactive::Yes);
    drag(at(50, 20), at(50, 30));
    line->set_movable(true);
    click(at(50, 20.2));
    EXPECT_THAT(heard,
                ElementsAre("clicked", "pressed", "unmoved", "clicked", "pressed", "unmoved"));
    // The click at 20.2 hit an unlocked line, which must not jump to the pointer.
    EXPECT_EQ(line->value(), 20);
}

TEST_F(GuideLines, APassiveLineIsShownOnlyByItsOwnerAndLetsTheMouseThrough) {
    GuideLineItem* line = price_line(GuideLineItem::Interactive::No);
    // The range takes in the line's value of 20, and still it stays hidden until show() is called.
    plot.view_box().set_y_range({10, 30});
    EXPECT_FALSE(line->isVisible());
    line->show();
    drag(at(50, 20), at(60, 20));
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_FALSE(view_drags.empty());
}

TEST_F(GuideLines, ARayMovesByItsBodyOrJumpsToThePointerByItsHandle) {
    auto* ray = new HorizontalRayItem(plot);
    listen(ray);
    ray->set_anchor({40, 20});
    ray->set_movable(true);
    ray->set_handle_visible(true);
    // The ray runs to the right from its anchor at 40, so a click at 30 misses it.
    click(at(30, 20));
    EXPECT_TRUE(heard.isEmpty());

    // By its body the ray shifts as far as the pointer does, here by (5, 5). By its handle the
    // anchor lands on the pointer itself: grabbed half a unit off, it ends at exactly (20, 10).
    drag(at(80, 20), at(85, 25));
    EXPECT_EQ(ray->anchor(), QPointF(45, 25));
    drag(at(45.5, 25), at(20, 10));
    EXPECT_EQ(ray->anchor(), QPointF(20, 10));

    // Out of the plot and back in one drag.
    press(at(80, 10));
    // Leaving the plot empties the ray's rectangle but must not end the drag, so three drags give
    // three "finished".
    move(at(80, -2));
    EXPECT_TRUE(ray->boundingRect().isEmpty());
    move(at(80, 5));
    release(at(80, 5));
    EXPECT_EQ(ray->anchor(), QPointF(20, 5));
    EXPECT_EQ(heard.count("finished"), 3);
}

} // namespace
} // namespace morvane::plot
