/*
 * Tests the drawing properties panel on its own, with no document behind it. set_state fills the
 * controls for a kind and style, and user actions come out as request signals, which the tests
 * count with QSignalSpy. Delayed requests run on a fake scheduler, so time passes only when a test
 * advances it.
 */
#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/sample_shapes.h"
#include "chart/drawings/ui/properties/drawing_properties_panel.h"
#include "support/fake_time.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

namespace morvane::test {
namespace {

using namespace drawings;
using Panel = DrawingPropertiesPanel;

class PropertiesPanelTest : public testing::Test {
protected:
    void SetUp() override {
        panel.set_theme(ThemeMode::Dark);
        fill(ShapeKind::Box);
        // The panel becomes visible only with its parent, which is shown last.
        panel.show();
        chart.resize(900, 300);
        chart.show();
    }

    void fill(ShapeKind kind, const char* style = "{}") {
        panel.set_state({.kind = kind, .style = style_of(style)});
    }
    QList<QWidget*> shown_controls() const {
        // Direct children only, or the inner widgets of combo and spin boxes would be listed as
        // controls too.
        QList<QWidget*> controls = panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        controls.removeIf([](const QWidget* control) { return !control->isVisible(); });
        return controls;
    }
    // Joins the visible controls in child order: combo boxes and spin boxes by their text, buttons
    // by object name. Other widgets are passed over.
    QString shown_values() const {
        QStringList values;
        for (const QWidget* control : shown_controls()) {
            if (const auto* combo = qobject_cast<const QComboBox*>(control))
                values << combo->currentText();
            else if (const auto* box = qobject_cast<const QDoubleSpinBox*>(control))
                values << box->text();
            else if (qobject_cast<const QAbstractButton*>(control))
                values << control->objectName();
        }
        return values.join('|');
    }

    // Order matters here. The scheduler needs the clock, and the panel, a child of the chart, must
    // be destroyed before it, or the chart would delete a member.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    QWidget chart;
    Panel panel{scheduler, &chart};
};

TEST_F(PropertiesPanelTest, ShowsWhatTheKindOffersAndAsksForNothingWhileBeingFilled) {
    // The spies listen through every fill, so a control that emits while being set is caught.
    const QSignalSpy requests[] = {{&panel, &Panel::width_requested},
                                   {&panel, &Panel::dash_requested},
                                   {&panel, &Panel::opacity_requested},
                                   {&panel, &Panel::extend_requested}};
    // Stored values are brought into range for display: width 12 shows as 8px, -3 as 1px and
    // opacity 0 as 0.05.
    const std::tuple<ShapeKind, const char*, QString> cases[] = {
        {ShapeKind::Box, R"({"lineWidth": 12, "dash": [2, 4], "extendSide": " LEFT "})",
         "color|secondaryColor|8px|Dash|0.18 op|Left|border|properties|lock|delete"},
        {ShapeKind::Arrow, R"({"opacity": 0})", "color|2px|Solid|0.05 op|lock|delete"},
        {ShapeKind::Pen, R"({"lineWidth": -3})", "color|1px|1.00 op|lock|delete"},
        {ShapeKind::RiskReward, "{}", "1.00 op|properties|lock|delete"},
    };
    for (const auto& [kind, style, shown] : cases) {
        fill(kind, style);
        EXPECT_EQ(shown_values(), shown);
    }
    for (const QSignalSpy& spy : requests)
        EXPECT_EQ(spy.count(), 0);
}

TEST_F(PropertiesPanelTest, ABurstOfBorderClicksIsOneRequestForTheLastState) {
    const QSignalSpy requests(&panel, &Panel::border_visibility_requested);
    for (int click = 0; click < 3; ++click) {
        child<QToolButton>(panel, "border").click();
        // Each click restarts the wait of 60 ms. After three rounds of 59 ms, 177 ms have passed
        // and still nothing is sent; one more millisecond sends the request.
        scheduler.advance(59ms);
    }
    EXPECT_EQ(requests.count(), 0);
    scheduler.advance(1ms);
    ASSERT_EQ(requests.count(), 1);
    // Three toggles from a visible border end with it hidden.
    EXPECT_EQ(requests[0][0], false);
}

TEST_F(PropertiesPanelTest, AWheelNotchOfAnySizeIsOneOpacityStep) {
    fill(ShapeKind::Trend);
    auto& box = child<QDoubleSpinBox>(panel);
    // The turns build on one another. The first is stopped at the maximum of 1.0, the one of -600
    // is still a single step of 0.05, the tiny -3 counts as a full step, and a sideways turn does
    // nothing.
    const std::pair<QPoint, double> turns[] = {
        {{0, 120}, 1.0}, {{0, -600}, 0.95}, {{0, -3}, 0.9}, {{120, 0}, 0.9}};
    for (const auto& [delta, opacity] : turns) {
        // Control is held because a Qt spin box normally multiplies wheel steps by ten with it.
        QWheelEvent event({}, {}, {}, delta, {}, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &event);
        EXPECT_DOUBLE_EQ(box.value(), opacity);
    }
}

TEST_F(PropertiesPanelTest, WrapsOnANarrowChartSoThatEveryControlStaysInReach) {
    const QSize one_row = panel.size();
    panel.set_available_width(270);
    EXPECT_LE(panel.width(), 270);
    // Gathers the space used so far, so each control is tested against all before it.
    QRegion taken;
    for (const QWidget* control : shown_controls()) {
        EXPECT_TRUE(panel.rect().contains(control->geometry()));
        EXPECT_FALSE(taken.intersects(control->geometry()));
        taken += control->geometry();
    }
    panel.set_available_width(one_row.width());
    // Wrapping must be reversible, without leftover height or width.
    EXPECT_EQ(panel.size(), one_row);
}

} // namespace
} // namespace morvane::test
