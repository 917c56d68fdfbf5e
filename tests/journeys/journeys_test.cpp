// What a trader does in the first days with the program, each from beginning to end.
#include "app/panel/live_feed_status.h"
#include "app/shell/ui/top_bar.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/theme_toggle.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/properties/drawing_properties_panel.h"
#include "chart/fixtures/modal_dialogs.h"
#include "data/auth/ui/token_dialog.h"
#include "data/storage/alert_repository.h"
#include "journeys/journey_fixture.h"
#include "standin/market_paths.h"
#include "support/qt_warnings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

namespace morvane::test {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

// The colour that covers most of it.
QColor background_of(QWidget& widget) {
    // Samples 2500 points. The default fast scaling picks existing pixels without blending them,
    // so no colour is counted that the widget did not show.
    const QImage picture = widget.grab().toImage().scaled(50, 50);
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    return std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })
        ->first;
}

// Starts from empty credentials. A wrong token must leave nothing stored, the right one closes the
// dialog, and only then does the window start, on the same store.
TEST_F(Journey, AFirstStartLeadsFromTheTokenToALiveChart) {
    ASSERT_TRUE(succeeded(save_credentials(store->state(), {})));
    TokenDialog dialog(store->state(), {{"main", "Main", {server.base_url()}}}, scheduler,
                       TokenDialog::Context::Startup, TokenDialog::Reveal::Never);
    dialog.show();
    // Entered again should the site's probe, which runs on real time, have timed out.
    const auto enter_until = [&](const QString& token, const std::function<bool()>& is_answered) {
        return in_time([&] {
            // While the field is disabled nothing is typed and the loop just looks again. The '\r'
            // submits the token.
            if (!is_answered() && child<QLineEdit>(dialog).isEnabled())
                type_over(child<QLineEdit>(dialog), token + '\r');
            return is_answered();
        });
    };
    ASSERT_TRUE(enter_until("wrong", [&] {
        return child<QLabel>(dialog, "status").text() == "The desktop token is not valid.";
    }));
    EXPECT_EQ(get_desktop_token(store->state()), "");
    ASSERT_TRUE(enter_until(server.token(), [&] { return !dialog.isVisible(); }));

    start();
    EXPECT_EQ(charts(), QStringList{"XAUUSD M1"});
    EXPECT_EQ(plan_combo().currentText(), "Single-Chart");
    ASSERT_TRUE(all_go_live());
    EXPECT_TRUE(in_time([&] { return server_label() == "connected"; }));
    EXPECT_TRUE(view(0).isAncestorOf(window().focusWidget())) << "digits set a timeframe";
    ASSERT_TRUE(next_minute_reaches(0));
    // The second step closes the bar that the first one opened, so at least one bar has run from
    // its start to its end with the chart open.
    ASSERT_TRUE(next_minute_reaches(0));
    // The forming bar may still trail the server, so it is left out.
    EXPECT_TRUE(agrees_with_server(0, /*including_last=*/false));

    exit_by_menu();
    EXPECT_TRUE(in_time([&] { return server.server().open_sockets() == 0; }));
}

class PlanJourney : public Journey {
protected:
    void create_plan(const QString& name, const QString& layout_code) {
        const auto choose_layout = [&] {
            auto& layouts = dialog_field<QComboBox>();
            choose(layouts, layouts.itemText(layouts.findData(layout_code)));
            click(dialog_button("OK"));
        };
        // The layout is asked for only once the question for the name has returned.
        const auto add_with_name = [&] {
            in_dialog(
                "Plan Name", [] { click(dialog_button("Add")); },
                [&] { type_over(dialog_field<QLineEdit>(), name + '\r'); });
        };
        in_dialog(
            "Manage Zell Plans", [&] { click(child<QWidget>(window(), "planManagerBtn")); },
            [&] {
                // The click on Add runs through both questions. The watch for "Layout" is
                // therefore started first; it ticks during "Plan Name" too but passes it over
                // because the title differs.
                in_dialog("Layout", add_with_name, choose_layout);
                click(dialog_button("Close"));
            });
        activate_window();
    }

    // Drags to the right until the first visible bar is at or before `time`. With a data area from
    // x = 0 to 399 each drag goes from 149 to 394, or 245 pixels. One look is one drag, so the
    // chart can end up further back than asked.
    [[nodiscard]] bool drag_back_to(int slot, EpochSeconds time) {
        const QRect area = canvas(slot).plot_data_scene_rect().toRect();
        const int y = area.top() + area.height() * 2 / 3;
        return in_time([&] {
            drag(surface(slot), {area.center().x() - 50, y}, {area.right() - 5, y});
            const CandleSpan visible = canvas(slot).visible_candles();
            return !visible.empty() && visible.front().time <= time;
        });
    }
};

TEST_F(PlanJourney, EightChartsComeBackAsTheyWereLeftFilledFromTheDayFiles) {
    const QStringList wanted{"EURUSD M15", "GBPUSD M5", "USDJPY M30", "AUDUSD H1",
                             "BTCUSD H4",  "ETHUSD H2", "XAUUSD H1",  "EURUSD M30"};
    start();
    create_plan("Majors", "GRID4X2");
    choose(plan_combo(), "Majors");
    // Counted first, because all_go_live() would be content with the panels of the previous plan.
    ASSERT_TRUE(in_time([&] { return app().panels.count() == 8; }));
    ASSERT_TRUE(all_go_live());
    // "EURUSD M15" splits at the space: section 0 is the symbol, the rest from section 1 the
    // timeframe.
    for (int slot = 0; const QString& chart : wanted)
        pick(slot++, chart.section(' ', 0, 0), chart.section(' ', 1));
    ASSERT_EQ(charts(), wanted);
    ASSERT_TRUE(all_go_live());

    activate_window();
    // Taken before the drag, which makes the chart load older bars and moves its front.
    const EpochSeconds first_loaded = candles(0).front().time;
    const EpochSeconds days_back = first_loaded - 5 * SECONDS_PER_DAY;
    ASSERT_TRUE(drag_back_to(0, days_back));
    for (int slot = 0; slot < wanted.size(); ++slot)
        EXPECT_TRUE(agrees_with_server(slot, /*including_last=*/false));
    exit_by_menu();

    // With nothing listening, the bars of the next start can only come from what was stored. The
    // market object stays in memory, so agrees_with_server() still has its reference.
    server.server().shut_down();
    start();
    EXPECT_EQ(plan_combo().currentText(), "Majors");
    ASSERT_EQ(charts(), wanted);
    for (int slot = 0; slot < wanted.size(); ++slot) {
        ASSERT_TRUE(in_time([&] { return !candles(slot).empty(); })) << "chart " << slot;
        EXPECT_TRUE(agrees_with_server(slot));
    }

    ASSERT_TRUE(in_time([&] { return server_label() == "disconnected"; }, 100ms));
    ASSERT_TRUE(succeeded(server.server().listen(server.server().port())));
    // Of the days that were scrolled through, only those at the two ends were not seen whole.
    QObject listener;
    // `listener` ends the connection when the test body returns, before the captured locals are
    // gone.
    QObject::connect(&server.server(), &standin::Server::request_received, &listener,
                     [&](const standin::Request& request) {
                         // A request without this parameter gives 0, which lies below the range
                         // and is not counted.
                         const EpochSeconds before =
                             request.parameter("before_broker_open_ts").toLongLong();
                         // If the first load began on day 10, days_back is day 5, and no M15
                         // request may ask for bars before a moment strictly between day 6 and day
                         // 10.
                         EXPECT_FALSE(request.parameter("timeframe") == "M15" &&
                                      before > days_back + SECONDS_PER_DAY && before < first_loaded)
                             << "asked again: " << request.query.toString().toStdString();
                     });
    ASSERT_TRUE(all_go_live());
    ASSERT_TRUE(drag_back_to(0, days_back));
    EXPECT_TRUE(agrees_with_server(0, /*including_last=*/false));
}

// Charts 0 and 1 show the same symbol on different timeframes and must hold the same drawing;
// chart 2 shows another symbol and must stay empty.
TEST_F(Journey, ADrawingIsSharedRestyledUndoneAndFoundAgain) {
    using namespace drawings;
    const auto shapes = [&](int slot) { return view(slot).export_drawings_state().shapes; };
    const auto expect_on_both_charts = [&](const DrawingShape& wanted) {
        for (const int slot : {0, 1}) {
            ASSERT_THAT(shapes(slot), SizeIs(1)) << "chart " << slot;
            EXPECT_EQ(shapes(slot).front().id, wanted.id);
            EXPECT_EQ(shapes(slot).front().geometry, wanted.geometry);
            EXPECT_EQ(shapes(slot).front().style, wanted.style);
        }
        EXPECT_THAT(shapes(2), IsEmpty());
    };
    add_plan("HC3", {{"EURUSD", "M5"}, {"EURUSD", "H1"}, {"XAUUSD", "M5"}});
    start();
    ASSERT_TRUE(all_go_live());

    click(button_in(panel(0), "Trend Line"));
    drag(surface(0), {150, 500}, {350, 400});
    ASSERT_THAT(shapes(0), SizeIs(1));
    expect_on_both_charts(shapes(0).front());

    auto& controls = child<DrawingPropertiesPanel>(view(0));
    choose(child<QComboBox>(controls, "lineWidth"), "5px");
    const DrawingShape thick = shapes(0).front();
    EXPECT_EQ(thick.style.get(keys::LINE_WIDTH), 5);
    expect_on_both_charts(thick);
    choose(child<QComboBox>(controls, "lineStyle"), "Dash");
    // Proves that the change to Dash arrived, so that the undo below has something to take back.
    EXPECT_NE(shapes(1).front().style, thick.style);

    activate_window();
    // Sent to the window like a real shortcut. One undo takes back Dash alone and keeps the width
    // of 5.
    QTest::keyClick(window().windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    expect_on_both_charts(thick);

    exit_by_menu();
    start();
    ASSERT_TRUE(all_go_live());
    expect_on_both_charts(thick);
}

// Gold has swung between two prices for days, rests at the lower one now, and then swings again.
std::vector<standin::BrokerBar> resting_then_swinging(standin::BrokerSeconds now, double low,
                                                      double high, int minutes_of_rest) {
    std::vector<standin::BrokerBar> bars;
    // Covers 50 hours back and 10 ahead. With 10 minutes of rest, minutes -4 to 9 are low, 10 is
    // even and low as well, and 11 is the first high one.
    for (int minute = -3000; minute < 600; ++minute) {
        const bool rests = minute > -5 && minute < minutes_of_rest;
        const double price = rests || minute % 2 == 0 ? low : high;
        // Flat bars: with 2000 and 2010 no bar touches a level of 2005, and a crossing shows only
        // between one bar and the next.
        bars.push_back({now + minute * SECONDS_PER_MINUTE, price, price, price, price, 10});
    }
    return bars;
}

TEST_F(Journey, AnAlertSetAtThePriceAxisFiresOnce) {
    constexpr double LOW = 2000, LEVEL = 2005, HIGH = 2010;
    constexpr int MINUTES_OF_REST = 10;
    const AllowedQtWarning no_sound_server("PulseAudio");
    const EpochSeconds end_of_rest = clock.now() + MINUTES_OF_REST * SECONDS_PER_MINUTE;
    server.market().replace_minutes(
        "XAUUSD",
        resting_then_swinging(server.market().now().broker_time(), LOW, HIGH, MINUTES_OF_REST));
    // Both charts follow the same price, so one toast also shows that they do not each announce
    // it.
    add_plan("HC2", {{"XAUUSD", "M1"}, {"XAUUSD", "M5"}});
    start();
    QStringList toasts;
    // Declared after `toasts` and so destroyed first, which cuts the connection while the list
    // still exists.
    QObject listener;
    QObject::connect(&app().status, &StatusMessages::toast_requested, &listener,
                     [&](const ToastRequest& toast) { toasts << toast.message; });
    const auto announced = [&] { return toasts.filter("Price Alert — XAUUSD: Triggered").size(); };
    ASSERT_TRUE(all_go_live());

    // The point is rounded to a whole pixel for the click, hence the tolerance when the stored
    // price is compared with LEVEL.
    const QPointF on_axis(canvas(0).right_axis_scene_rect().center().x(),
                          canvas(0).scene_y_for_price(LEVEL).value());
    in_dialog(
        "New Alert", [&] { click_at(surface(0), on_axis.toPoint(), Qt::RightButton); },
        [] { click(dialog_button("Save")); });
    const auto alerts = [&] { return store->alerts().list_price_alerts().value(); };
    ASSERT_TRUE(in_time([&] { return !alerts().empty(); }));
    ASSERT_THAT(alerts(), SizeIs(1));
    EXPECT_NEAR(alerts().front().price, LEVEL, 0.1);

    while (clock.now() < end_of_rest)
        ASSERT_TRUE(next_minute_reaches(0));
    EXPECT_EQ(announced(), 0);
    // The loop ends in minute 10, still at 2000. This step enters minute 11, where the price jumps
    // to 2010 and passes 2005 for the first time since the alert was set.
    ASSERT_TRUE(next_minute_reaches(0));
    EXPECT_EQ(announced(), 1);

    // Minutes 12 to 15 go 2000, 2010, 2000, 2010: four more crossings without another toast.
    for (int crossing = 0; crossing < 4; ++crossing)
        ASSERT_TRUE(next_minute_reaches(0));
    EXPECT_EQ(announced(), 1);
    EXPECT_FALSE(alerts().front().is_active);
    EXPECT_THAT(store->alerts().list_price_alert_events("XAUUSD").value(), SizeIs(1));
}

TEST_F(Journey, OpenChartsFollowTheThemeAndTheSettings) {
    const QColor cream("#fff8dc");
    add_plan("HC2", {{"EURUSD", "M5"}, {"XAUUSD", "H1"}});
    start();
    ASSERT_TRUE(all_go_live());
    EXPECT_EQ(background_of(surface(1)), QColor("#0b0f14"));

    click(child<ThemeToggle>(window().top_bar()));
    EXPECT_EQ(applied_theme_mode(), ThemeMode::Light);
    for (const int slot : {0, 1})
        EXPECT_EQ(background_of(surface(slot)), QColor(Qt::white));

    in_dialog(
        "General", [&] { choose_from_menu("Setting", "General"); },
        [] {
            type_over(dialog_field<QDoubleSpinBox>(setting::PAN_SPEED_X.key), "3.5\t");
            choose(dialog_field<QComboBox>(setting::MAGNET_MODE.key), "Hard");
            click(dialog_button("Save"));
        });
    in_dialog(
        "Chart Panel Settings", [&] { choose_from_menu("Setting", "Chart Panel"); },
        [&] {
            in_dialog(
                "Select color", [] { click(button_in(top_dialog(), "#FFFFFF")); },
                [&] {
                    // top_dialog() is now the colour dialog, whereas the click that opened it went
                    // to the settings dialog. Any other type makes the cast throw, which in_dialog
                    // reports as a failure.
                    dynamic_cast<QColorDialog&>(top_dialog()).setCurrentColor(cream);
                    click(dialog_button("OK"));
                });
            click(dialog_button("Save"));
        });

    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "at once");
        if (restarted) {
            exit_by_menu();
            start();
            ASSERT_TRUE(all_go_live());
        }
        EXPECT_FALSE(child<ThemeToggle>(window().top_bar()).isChecked());
        for (const int slot : {0, 1}) {
            EXPECT_EQ(canvas(slot).theme(), ThemeMode::Light);
            EXPECT_EQ(background_of(surface(slot)), cream);
            EXPECT_EQ(canvas(slot).tuning().pan_speed_x, 3.5);
            EXPECT_EQ(canvas(slot).tuning().magnet_mode, MagnetMode::Hard);
        }
    }
}

TEST_F(Journey, AfterAnOutageTheChartsHealWithoutAGap) {
    add_plan("GRID2X2", {{"EURUSD", "M1"}, {"EURUSD", "M5"}, {"XAUUSD", "H1"}, {"BTCUSD", "M1"}});
    start();
    ASSERT_TRUE(all_go_live());
    ASSERT_TRUE(next_minute_reaches(0));
    const EpochSeconds first_bar = candles(0).front().time;

    server.server().shut_down();
    // Changed while the server is gone, so this chart has no live feed until it returns.
    pick(3, "GBPUSD", "D1");
    ASSERT_TRUE(in_time([&] { return server_label() == "disconnected"; }, 500ms));
    // Long enough for chart 0 to miss 17 minute bars and chart 1 at least 3 of its M5 bars.
    scheduler.advance(17min);
    EXPECT_EQ(panel(0).live_status().content().dot, LiveLineState::Red);
    EXPECT_FALSE(is_live(&panel(3)));

    ASSERT_TRUE(succeeded(server.server().listen(server.server().port())));
    EXPECT_TRUE(in_time([&] { return server_label() == "connected"; }, 100ms));
    ASSERT_TRUE(all_go_live());
    ASSERT_TRUE(next_minute_reaches(0));
    // Four charts, but three symbols after the change of chart 3: EURUSD twice, XAUUSD and GBPUSD.
    ASSERT_TRUE(in_time([&] { return server.server().open_sockets(standin::LIVE_PATH) == 3; }));
    // The clock rests, so that the forming bars can be compared as well.
    for (int slot = 0; slot < app().panels.count(); ++slot) {
        // Each look still runs one turn of tasks, so late bars can arrive although no time passes.
        EXPECT_TRUE(in_time([&] { return static_cast<bool>(agrees_with_server(slot)); }, 0ms))
            << agrees_with_server(slot).message();
    }
    EXPECT_LE(candles(0).front().time, first_bar) << "the chart has lost its older bars";
    EXPECT_TRUE(
        in_time([&] { return panel(0).live_status().content().dot == LiveLineState::Green; }));
}

} // namespace
} // namespace morvane::test
