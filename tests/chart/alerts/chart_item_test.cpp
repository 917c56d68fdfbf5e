/*
 * Drives a price alert drawn on a chart with mouse presses, drags and clicks, and checks where the
 * alert ends up and what the view asks for. The fixture plays the part of the window: it records a
 * move, edit or delete request and then sets the alerts again from `level`, which replaces the
 * drawn item. So item() searches the scene afresh, and a reference from it should not be kept
 * across an answer. Drags that end in a request are followed by a turn of the event loop and of
 * the fake scheduler before the result is read.
 */
#include "chart/alerts/ui/price_alert_item.h"
#include "chart/fixtures/chart_view_fixture.h"

#include <QPointer>

namespace morvane::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr std::int64_t ID = 7;

class AlertOnChart : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        load({quiet_bar(0), quiet_bar(1, 1.101), quiet_bar(2, 1.102)});
        // The alert starts at scene y 200, which is why later tests press at y 200 to take hold of
        // its line. The optional is dereferenced unchecked, so the bars have to be loaded by now.
        level = *canvas.price_for_scene_y(200);
        show_alert();

        // As the window does, each answer replaces the item that asked.
        using View = NativeChartView;
        QObject::connect(&view, &View::price_alert_update_requested,
                         [this](std::int64_t id, double price) {
                             // `level` takes the new price before the alert is shown again; the
                             // other way round, the replacement would appear at the old price.
                             moves.emplace_back(id, price);
                             level = price;
                             show_alert();
                         });
        QObject::connect(&view, &View::price_alert_edit_requested,
                         [this](std::int64_t id) { answer("edit", id); });
        QObject::connect(&view, &View::price_alert_delete_requested,
                         [this](std::int64_t id) { answer("delete", id); });
        QObject::connect(&view, &View::price_alert_add_requested, [this] { wishes.append("add"); });
    }

    void show_alert() { view.set_price_alerts({{.id = ID, .price = level}}); }
    // Shows the alert again even after a delete, so the next click of the same test still has an
    // item to hit.
    void answer(const QString& wish, std::int64_t id) {
        EXPECT_EQ(id, ID);
        wishes.append(wish);
        show_alert();
    }

    // Throws when no alert is drawn, which fails the test instead of returning a reference to
    // nothing.
    PriceAlertOverlayItem& item() {
        for (QGraphicsItem* any : canvas.plot().plot_scene().items()) {
            if (auto* alert = qobject_cast<PriceAlertOverlayItem*>(any->toGraphicsObject()))
                return *alert;
        }
        throw std::runtime_error("the chart draws no alert");
    }
    // A pointer to member picks the part, so one helper serves pill, badge and buttons. The layout
    // is read at the time of the call, so the point goes stale once the alert moves.
    QPoint centre_of(QRectF AlertItemLayout::* part) {
        return (item().layout().*part).center().toPoint();
    }
    void drag_and_settle(QPoint from, QPoint by) {
        drag(from, by);
        QCoreApplication::processEvents();
        scheduler.run_due();
    }

    double level = 0;
    std::vector<std::pair<std::int64_t, double>> moves;
    QStringList wishes;
};

TEST_F(AlertOnChart, IsDraggedByLinePillOrBadgeWithoutMovingTheChart) {
    const ViewRange before = canvas.view_range();
    // Grabs the bare line, the pill and the price axis in turn. The y is read anew each time
    // because every pass leaves the alert 40 px lower, at about 200, 240 and 280.
    for (const int x : {100, centre_of(&AlertItemLayout::pill).x(), ON_PRICE_AXIS.x()}) {
        const int y = centre_of(&AlertItemLayout::pill).y();
        moves.clear();
        drag_and_settle({x, y}, {0, 40});
        EXPECT_THAT(moves, ElementsAre(Pair(ID, *canvas.price_for_scene_y(y + 40)))) << x;
    }
    EXPECT_EQ(canvas.view_range(), before);
    EXPECT_FALSE(view.has_active_chart_interaction());
}

TEST_F(AlertOnChart, AShakyClickLeavesItWhereItWas) {
    // The press is 8 px off the alert's line. A move of 1 px must neither count as a drag nor make
    // the alert jump to the pointer.
    drag_and_settle(centre_of(&AlertItemLayout::pill) + QPoint(0, 8), {0, 1});
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(item().price(), level);
}

TEST_F(AlertOnChart, ButtonsForgiveASmallSlip) {
    // Starting 7 px below the button's centre, a slip of 9 px ends 16 px below it and is no click,
    // while 8 px ends at 15 and still counts. Hence a single "delete" from two tries.
    const QPoint close_edge = centre_of(&AlertItemLayout::close_button) + QPoint(0, 7);
    drag_and_settle(close_edge, {0, 9});
    drag_and_settle(close_edge, {0, 8});
    drag_and_settle(centre_of(&AlertItemLayout::edit_button), {});
    EXPECT_EQ(wishes, (QStringList{"delete", "edit"}));
}

TEST_F(AlertOnChart, ARightClickOnItAddsNoSecondOne) {
    click(centre_of(&AlertItemLayout::badge), Qt::RightButton);
    EXPECT_TRUE(wishes.isEmpty());
    // The same click 30 px lower misses the alert and asks for a new one, so it was the badge that
    // held the first click back.
    click(centre_of(&AlertItemLayout::badge) + QPoint(0, 30), Qt::RightButton);
    EXPECT_EQ(wishes, QStringList{"add"});
}

TEST_F(AlertOnChart, ARefreshEndsADrag) {
    const ViewRange before = canvas.view_range();
    press({100, 200});
    move_to({100, 250});
    EXPECT_TRUE(view.has_active_chart_interaction());
    // Replaces the item in the middle of its drag. The moves and the release that follow must
    // neither report a price nor pan the chart.
    show_alert();
    move_to({150, 300});
    release({150, 300});
    scheduler.run_due();

    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(item().price(), level);
    EXPECT_EQ(canvas.view_range(), before);
    EXPECT_FALSE(view.has_active_chart_interaction());
}

TEST_F(AlertOnChart, LosingTheWindowPutsADraggedAlertBack) {
    press({100, 200});
    move_to({100, 250});
    EXPECT_NE(item().price(), level);
    // Minimising ends the drag at once: the price is back before any event is processed, and the
    // late release reports nothing.
    view.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(item().price(), level);
    release({100, 250});
    EXPECT_TRUE(moves.empty());
}

TEST_F(AlertOnChart, AFlashEndsByItselfOrWithItsItem) {
    view.flash_price_alert(ID + 1);
    EXPECT_FALSE(item().is_flashing());
    view.flash_price_alert(ID);
    // A flash lasts 900 ms, so it is still on after 899 and off one later.
    scheduler.advance(899ms);
    EXPECT_TRUE(item().is_flashing());
    scheduler.advance(1ms);
    EXPECT_FALSE(item().is_flashing());

    view.flash_price_alert(ID);
    const QPointer<QObject> replaced = &item();
    show_alert();
    // The replaced item may outlive the call that replaced it, so its end is waited for.
    ASSERT_TRUE(wait_until([&] { return !replaced; }));
    EXPECT_FALSE(item().is_flashing());
    // Passes the moment at which the destroyed item's flash would have ended, which must not touch
    // that item.
    scheduler.advance(1s);
}

TEST_F(AlertOnChart, FollowsThePriceRangeAndTheAxis) {
    canvas.set_view_range({x(), {level - 0.003, level + 0.001}}, RangeChange::Quiet);
    EXPECT_NEAR(item().layout().line.y1(), *canvas.scene_y_for_price(level), 0.5);
    EXPECT_EQ(item().layout().badge.left(), canvas.right_axis_scene_rect().left());

    view.set_price_scale_visible(false);
    EXPECT_TRUE(item().layout().badge.isEmpty());
    EXPECT_EQ(item().layout().pill.right(), VIEW_SIZE.width() - 10);
}

TEST_F(AlertOnChart, AlertsCloseTogetherKeepTheirLinesAndShowEveryPrice) {
    // Only 8 px below the first alert, so pills, badges and buttons centred on their own lines
    // would overlap. They are moved apart while the lines stay at their true prices.
    const double near = *canvas.price_for_scene_y(208);
    view.set_price_alerts({{.id = ID, .price = level}, {.id = ID + 1, .price = near}});
    std::vector<const PriceAlertOverlayItem*> alerts;
    for (QGraphicsItem* any : canvas.plot().plot_scene().items()) {
        if (auto* alert = qobject_cast<PriceAlertOverlayItem*>(any->toGraphicsObject()))
            alerts.push_back(alert);
    }
    ASSERT_EQ(alerts.size(), 2u);
    const AlertItemLayout& one = alerts[0]->layout();
    const AlertItemLayout& other = alerts[1]->layout();
    EXPECT_FALSE(one.pill.intersects(other.pill));
    EXPECT_FALSE(one.badge.intersects(other.badge));
    EXPECT_FALSE(one.close_button.intersects(other.close_button));
    for (const PriceAlertOverlayItem* alert : alerts)
        EXPECT_NEAR(alert->layout().line.y1(), *canvas.scene_y_for_price(alert->price()), 0.5);

    // Once apart, each sits on its own line again.
    view.set_price_alerts({{.id = ID, .price = level}});
    EXPECT_EQ(item().layout().pill.center().y(), item().layout().line.y1());
}

} // namespace
} // namespace morvane::test
