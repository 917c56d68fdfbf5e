/*
 * Tests the chart panel together with the chart view it makes on demand, through the panel's
 * public calls and clicks on its buttons. Several things can be set before the view exists, and
 * ensure_chart_body must hand them on. The other tests make the view first and then follow
 * settings, bars, drawings and signals between panel and canvas. The last ones cover the loading
 * overlay: when it is armed, what releases it and what it says.
 */
#include "app/panel/ui/loading_overlay.h"
#include "base/core/json.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/payload_json.h"
#include "chart/view/ui/native_chart_view.h"
#include "panel_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

#include <QPointer>

namespace morvane {
namespace {

// The last bar keeps the time of the forming bar and the others go back a minute at a time: for 5
// bars the offsets are 4, 3, 2, 1 and 0 minutes. A count of 0 gives no bars.
Bars minute_bars(int count) {
    Bars bars(static_cast<std::size_t>(count), forming_bar());
    for (int i = 0; i < count; ++i)
        bars[static_cast<std::size_t>(i)].time -= (count - 1 - i) * SECONDS_PER_MINUTE;
    return bars;
}

class ChartBodyTest : public PanelFixture {
protected:
    // Needs the view, so a test calls ensure_chart_body before this or has_price_axis.
    ChartCanvas& canvas() { return panel.view()->canvas(); }
    bool has_price_axis() { return canvas().plot().right_axis().isVisible(); }
    LoadingOverlay& overlay() { return panel.loading_overlay(); }
};

TEST_F(ChartBodyTest, AViewThatIsMadeLaterLearnsWhatThePanelWasTold) {
    panel.set_panel_id(3);
    panel.set_chart_id(4);
    panel.set_selection("XAUUSD", "H1");
    panel.set_precision(3, 0.001);
    panel.apply_theme(ThemeMode::Light);
    // Switches the price scale off while there is no axis yet; the view made below must start
    // without one.
    click("Price Scale");
    // With no view to take them, the bars are refused and the result is false.
    EXPECT_FALSE(panel.set_bars(minute_bars(5)));
    EXPECT_EQ(panel.loadable_view(), nullptr);

    EXPECT_TRUE(panel.ensure_chart_body());
    // The pointer turns null if the view is deleted, so the comparison below fails even if a
    // second view were made at the same address.
    const QPointer<NativeChartView> first = panel.view();
    EXPECT_TRUE(panel.ensure_chart_body());
    EXPECT_EQ(panel.view(), first.data());
    EXPECT_EQ(canvas().panel_id(), 3);
    EXPECT_EQ(panel.view()->chart_id(), 4);
    EXPECT_EQ(canvas().context(), PairKey("XAUUSD", "H1"));
    EXPECT_EQ(canvas().price_format(), PriceFormat::checked(3, 0.001));
    EXPECT_EQ(canvas().theme(), ThemeMode::Light);
    EXPECT_FALSE(has_price_axis());
    // childAt gives the topmost widget at the point, so this fails if the chart, made after the
    // button, lies over it.
    EXPECT_EQ(panel.childAt(button("Buy").mapTo(&panel, QPoint(5, 5))), &button("Buy"));
}

// A chart made in the dark theme and then switched to the panel's would have its controls styled
// twice.
TEST_F(ChartBodyTest, AViewIsBuiltInThePanelsThemeAndItsControlsAreStyledOnce) {
    // Those of a control that has been styled already.
    class Restylings : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::StyleChange && qobject_cast<QAbstractButton*>(watched) &&
                static_cast<QWidget*>(watched)->testAttribute(Qt::WA_WState_Polished))
                ++count;
            // False lets the event go on to its receiver; the filter just counts.
            return false;
        }
        int count = 0;
    } restylings;
    panel.apply_theme(ThemeMode::Light);
    // On the application the filter sees the events of controls that do not exist yet. It is in
    // place for the building alone, so the theme switch before it is not counted.
    qApp->installEventFilter(&restylings);
    panel.ensure_chart_body();
    qApp->removeEventFilter(&restylings);
    EXPECT_EQ(canvas().theme(), ThemeMode::Light);
    EXPECT_EQ(restylings.count, 0);
}

TEST_F(ChartBodyTest, TheKeyboardStartsOnTheChartAndNotInTheLotField) {
    // A widget has the keyboard focus only in an active window, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.ensure_chart_body();
    EXPECT_TRUE(canvas().plot().hasFocus());
}

TEST_F(ChartBodyTest, OverridesWinOverSharedSettingsAndThoseOverTheThemes) {
    panel.ensure_chart_body();
    // Each value names its layer: 1 is the dark theme, 2 the light one, 3 the shared settings and
    // 4, set below, the panel's override. The background is set by the themes alone and gives 2,
    // upColor is also shared and gives 3, and downColor is overridden and gives 4.
    const Json settings = *parse_json(R"({
        "dark": {"backgroundColor": "#000001"},
        "light": {"backgroundColor": "#000002", "upColor": "#000002", "downColor": "#000002"},
        "shared": {"upColor": "#000003", "downColor": "#000003", "showPriceTimeBar": false}})");
    panel.set_panel_overrides({{"downColor", "#000004"}});
    panel.apply_chart_panel_settings(settings, ThemeMode::Light);

    EXPECT_EQ(canvas().appearance().background_color().name(), "#000002");
    EXPECT_EQ(canvas().appearance().up_color().name(), "#000003");
    EXPECT_EQ(canvas().appearance().down_color().name(), "#000004");
    EXPECT_FALSE(has_price_axis());
    // The shared settings had switched the scale off, so one click brings it back.
    click("Price Scale");
    EXPECT_TRUE(has_price_axis());
}

TEST_F(ChartBodyTest, ThePriceScaleSwitchFollowsOnlyTheSharedSettings) {
    panel.ensure_chart_body();
    const auto& price_scale = button("Price Scale");
    // The switch shows the shared value and the axis the effective one. In the first case the
    // shared value is false and the override true, so the switch is off while the axis shows. With
    // no shared value the switch is on.
    const struct {
        const char* shared;
        const char* overrides;
        bool switch_on;
        bool axis_shown;
    } cases[] = {
        {R"({"showPriceTimeBar": false})", R"({"showPriceTimeBar": true})", false, true},
        {R"({"showPriceTimeBar": true})", R"({"showPriceTimeBar": false})", true, false},
        {R"({})", R"({"showPriceTimeBar": false})", true, false},
    };
    for (const auto& entry : cases) {
        panel.set_panel_overrides(*parse_json(entry.overrides));
        panel.apply_chart_panel_settings({{"shared", *parse_json(entry.shared)}}, ThemeMode::Dark);
        EXPECT_EQ(price_scale.isChecked(), entry.switch_on) << entry.shared << entry.overrides;
        EXPECT_EQ(has_price_axis(), entry.axis_shown) << entry.shared << entry.overrides;
    }
}

TEST_F(ChartBodyTest, ChartLoadingReadsBackTheBarsAndResetViewFramesTheNewest) {
    panel.ensure_chart_body();
    panel.set_precision(4, 0.0001);
    const Bars bars = minute_bars(500);
    // The newest 400 bars come first and the 100 older ones are put in front, as when history is
    // loaded later; the checks below expect 500 in one row.
    ASSERT_TRUE(panel.set_bars({bars.begin() + 100, bars.end()}));
    LoadableView& view = *panel.loadable_view();
    view.prepend_candles({bars.begin(), bars.begin() + 100}, "older", true);
    EXPECT_EQ(view.candle_count(), 500);
    EXPECT_EQ(view.first_candle_time(), bars.front().time);
    EXPECT_DOUBLE_EQ(view.last_candle()->close, bars.back().close);
    EXPECT_EQ(view.candles().back(), view.last_candle());

    panel.set_reset_view_defaults(50, 0);
    click("Reset View");
    // Asked for 50 bars, the view may show up to two more or fewer.
    EXPECT_NEAR(static_cast<double>(canvas().visible_candles().size()), 50, 2);
}

TEST_F(ChartBodyTest, TheHeaderWorksTheDrawingTools) {
    panel.ensure_chart_body();
    const QWidget& tools = child("nativeToolsPanel");
    // The tools end to the left of the trade panel, so the two do not overlap.
    EXPECT_LT(tools.geometry().right(), child("tradePanel").x());
    click("Toggle Tools");
    EXPECT_FALSE(tools.isVisible());

    panel.view()->set_drawings_state(*drawings::parse_drawings_payload(
        R"({"shapes": [{"id": "a", "type": "hline", "p": 1}]})", {}));
    ASSERT_EQ(panel.view()->export_drawings_state().shapes.size(), 1);
    click("Clear All");
    EXPECT_TRUE(panel.view()->export_drawings_state().shapes.isEmpty());
}

TEST_F(ChartBodyTest, OnlyTheUsersClicksAreReportedAndNoReloadWhileOneRuns) {
    const QSignalSpy synced(&panel, &ChartPanel::sync_tools_toggled);
    // A change made by the program. Had it been reported, the spy would hold a second entry beside
    // the click's and the comparison would fail.
    panel.set_sync_tools_enabled(false);
    click("Sync Tools");
    EXPECT_EQ(synced, QList<QVariantList>{{true}});

    const QSignalSpy reloads(&panel, &ChartPanel::load_data_requested);
    panel.set_reload_in_progress(true, "EURUSD", "M1");
    // The button is found by its name, which changes while a reload runs, so the click also checks
    // the name.
    click("Reload is in progress");
    EXPECT_EQ(reloads.count(), 0);
    panel.set_reload_in_progress(false, {}, {});
    click("Reload Data");
    EXPECT_EQ(reloads.count(), 1);
}

TEST_F(ChartBodyTest, TheOverlayStaysUpUntilTheBarsArePainted) {
    panel.ensure_chart_body();
    panel.set_loading(true);
    // Without bars there is nothing to be painted, so the overlay must not start to wait for it.
    panel.set_bars({});
    EXPECT_FALSE(overlay().is_armed());

    panel.set_bars(minute_bars(50));
    // The end of loading does not hide the overlay at once: it is still up on the next line and
    // goes during the wait, once the event loop has run.
    panel.set_loading(false);
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_TRUE(wait_until([&] { return overlay().isHidden(); }));
    EXPECT_FALSE(overlay().is_loading());
}

TEST_F(ChartBodyTest, OnlyTheAwaitedRequestReleasesAnArmedOverlay) {
    // A release needs both ids to be equal after trimming, so " abc" releases "abc" but "abc" does
    // not release an overlay armed without an id. A lazy render is less strict: if no id is
    // awaited, any id hides the overlay.
    const struct {
        const char* awaited;
        const char* given;
        bool by_release;
        bool by_lazy_render;
    } cases[] = {
        {"", "", true, true},        {"", "abc", false, true},     {"abc", "", false, false},
        {"abc", " abc", true, true}, {"abc", "xyz", false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.awaited << '/' << entry.given);
        // Armed anew before each of the three steps, since the one before may have released it.
        panel.arm_loading_until_render({}, entry.awaited);
        EXPECT_EQ(panel.release_loading_until_render(entry.given, {}), entry.by_release);
        EXPECT_EQ(overlay().isHidden(), entry.by_release);

        panel.arm_loading_until_render({}, entry.awaited);
        overlay().on_lazy_render_complete(entry.given);
        EXPECT_EQ(overlay().isHidden(), entry.by_lazy_render);

        panel.arm_loading_until_render({}, entry.awaited);
        // Force releases the overlay even when the ids differ, and without hide it is disarmed but
        // stays on screen.
        EXPECT_TRUE(
            panel.release_loading_until_render(entry.given, {.hide = false, .force = true}));
        EXPECT_TRUE(overlay().isVisible());
        EXPECT_FALSE(overlay().is_armed());
    }
}

TEST_F(ChartBodyTest, MessagesArePlainTextAndAnErrorLastsUntilTheNextLoad) {
    auto& corner = child<QLabel>("loadingLabel");
    // The spaces at both ends go, while the tags stay as typed characters. The overlay shows both
    // lines and the corner label the first one.
    panel.set_loading_message(" <b>First</b>\nSecond ");
    panel.set_loading(true);
    EXPECT_EQ(overlay().message(), "<b>First</b>\nSecond");
    EXPECT_EQ(corner.text(), "<b>First</b>");
    EXPECT_EQ(corner.textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QLabel>("fullLoadingMessage").textFormat(), Qt::PlainText);

    // An empty message falls back to "Error". The render reported next must not take the error
    // away, as it would end a normal loading.
    panel.set_error_overlay({});
    overlay().on_render_complete();
    EXPECT_TRUE(overlay().shows_error());
    EXPECT_EQ(overlay().message(), "Error");
    EXPECT_FALSE(corner.isVisible());

    panel.set_loading(true);
    EXPECT_FALSE(overlay().shows_error());
    EXPECT_TRUE(corner.isVisible());
}

} // namespace
} // namespace morvane
