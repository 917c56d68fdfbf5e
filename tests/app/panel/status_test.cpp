/*
 * Drives the chart panel's status displays through its public calls and compares the text,
 * geometry and pixels that result. The fixture supplies the panel and a scheduler moved by hand,
 * so display times pass when a test advances it, while fades run in real time and are awaited with
 * wait_until. The badge tests feed bars and line states in a set order, because what a bar does
 * depends on what came before. The gateway monitor tests need no panel: they turn a status value
 * into lines and compare those.
 */
#include "app/panel/candle_countdown.h"
#include "app/panel/live_feed_status.h"
#include "app/panel/placement_policy.h"
#include "app/panel/ui/gateway_monitor.h"
#include "app/panel/ui/status_badge.h"
#include "app/panel/ui/status_font.h"
#include "app/panel/ui/status_toast.h"
#include "panel_fixture.h"

#include <QGraphicsEffect>
#include <QLabel>

#include <functional>

namespace morvane {
namespace {

class LiveBadgeTest : public PanelFixture {
protected:
    const BadgeContent& badge() { return panel.live_status().content(); }
    bool counting() { return child("candleCloseStatus").isVisible(); }

    // Badge and countdown have separate entry points, so the same bar goes through both. A test
    // can then tell whether each of them took it or ignored it.
    void deliver_bar() {
        panel.set_live_feed_status({}, {}, forming_bar());
        panel.seed_live_countdown({}, {}, forming_bar());
    }

    const QString prices = "EURUSD M1 | O 1.0852 | H 1.0856 | L 1.0849 | C 1.0855";
};

TEST_F(LiveBadgeTest, TakesBarsOnlyWhileArmed) {
    // The bar comes before anything has armed the badge, so the waiting text stays. A green line
    // state alone does not arm it either: the next bar still leaves "live line" without prices and
    // the countdown hidden.
    deliver_bar();
    EXPECT_EQ(badge().text(), "EURUSD M1 | waiting for live OHLCV...");
    panel.set_global_live_line_state(LiveLineState::Green);
    deliver_bar();
    EXPECT_EQ(badge().text(), "EURUSD M1 | live line");
    EXPECT_FALSE(counting());

    go_live();
    EXPECT_EQ(badge().text(), prices);
    EXPECT_TRUE(counting());

    // A blank error text still counts as an error and gets the general word. It also disarms the
    // badge, so the bar after it neither replaces the error nor brings the countdown back.
    panel.set_live_feed_error(" ");
    deliver_bar();
    EXPECT_EQ(badge().text(), "EURUSD M1 | error");
    EXPECT_FALSE(counting());
}

TEST_F(LiveBadgeTest, TheLineStateRecoloursTheLastBarAndRedStopsTheCountdown) {
    go_live();
    // Yellow changes the kind of the badge but leaves the countdown running; red is the state that
    // stops it.
    panel.set_global_live_line_state(LiveLineState::Yellow);
    EXPECT_EQ(badge().kind, BadgeKind::Warning);
    EXPECT_TRUE(counting());

    panel.set_global_live_line_state(LiveLineState::Red);
    EXPECT_EQ(badge().text(), prices);
    EXPECT_EQ(badge().dot, LiveLineState::Red);
    // Going back to green does not restart the countdown, even after a tick of one second. It
    // takes a new bar to do that.
    panel.set_global_live_line_state(LiveLineState::Green);
    scheduler.advance(1s);
    EXPECT_FALSE(counting());
    deliver_bar();
    EXPECT_TRUE(counting());

    // The reset drops the last bar, so there are no prices left to recolour and the line state
    // writes its own text.
    panel.reset_live_feed_status({}, {}, AcceptLive::No, "loading history...");
    panel.set_global_live_line_state(LiveLineState::Red);
    EXPECT_EQ(badge().text(), "EURUSD M1 | live line disconnected");
}

TEST_F(LiveBadgeTest, KeepsItsSizeWhenAPriceLosesDigits) {
    // The close goes from five decimals to two. A badge sized by its current text would shrink
    // here and jump about with each price.
    go_live(forming_bar(1.08551));
    const QRect before = child("liveFeedStatus").geometry();
    panel.set_live_feed_status({}, {}, forming_bar(1.09));
    EXPECT_EQ(child("liveFeedStatus").geometry(), before);
}

// A badge keeps its parts' widths; after a new content or font it takes the place of a badge
// that had them from the start, on one line and wrapped.
TEST(StatusBadgeTest, PlacesItselfAsAFreshBadgeAfterANewContentOrFont) {
    const BadgeContent first{.parts = {{"EURUSD M1"}, {"O 1.0855", true}, {"live line"}},
                             .dot = LiveLineState::Green};
    const BadgeContent second{.parts = {{"XAUUSD H4"}, {"O 2031.55", true}, {"waiting for bars"}},
                              .dot = LiveLineState::Red};
    QFont larger = status_font(15);
    // Absolute spacing adds a pixel to each character, so this font differs from the status font
    // in more than its point size.
    larger.setLetterSpacing(QFont::AbsoluteSpacing, 1);

    QWidget chart;
    StatusBadge kept("kept", &chart);
    kept.set_content(first);
    kept.place({}, 900, 0);
    // The fresh badge gets its font and content before its first placing, so it has no earlier
    // widths to carry over, while the kept one goes through all the changes. The room of 900 tests
    // the single line and 160 the wrapped form.
    const auto placed_as_fresh = [&](const BadgeContent& content, const QFont& font) {
        StatusBadge fresh("fresh", &chart);
        fresh.setFont(font);
        fresh.set_content(content);
        for (const int room : {900, 160}) {
            SCOPED_TRACE(room);
            kept.place({}, room, 0);
            fresh.place({}, room, 0);
            EXPECT_EQ(kept.geometry(), fresh.geometry());
        }
    };
    kept.set_content(second);
    placed_as_fresh(second, kept.font());
    kept.setFont(larger);
    placed_as_fresh(second, larger);
    // Back to a smaller font, the prices are as wide as the new font makes them.
    const QFont smaller = status_font(9);
    kept.setFont(smaller);
    placed_as_fresh(second, smaller);
}

using ToastTest = PanelFixture;

TEST_F(ToastTest, StaysForItsTimeAndANewMessageStartsOver) {
    StatusToast& toast = panel.toast();
    toast.show_status_toast("Saved", ToastKind::Success, 500ms);
    // 500 ms were asked for, yet the message is still up after 999 ms: short times are raised. The
    // blank message that follows is dropped whole, so neither text nor kind changes.
    scheduler.advance(999ms);
    toast.show_status_toast("  ", ToastKind::Error);
    EXPECT_EQ(toast.message(), "Saved");
    EXPECT_EQ(toast.kind(), ToastKind::Success);

    // A time of 0 does not mean hide at once: this error stays for 10000 ms. It arrives 999 ms
    // into the first message, whose time must not end the new one early.
    toast.show_status_toast("<b>Refused</b>", ToastKind::Error, 0ms);
    // As plain text the tags are shown as typed; a label that detected rich text would swallow
    // them and print bold.
    EXPECT_EQ(child<QLabel>("chartStatusToastLabel").textFormat(), Qt::PlainText);
    scheduler.advance(9999ms);
    EXPECT_EQ(toast.message(), "<b>Refused</b>");
    scheduler.advance(1ms);
    EXPECT_TRUE(wait_until([&] { return toast.isHidden(); }));
}

TEST_F(ToastTest, AMessageDuringTheFadeOutIsNotHiddenWithIt) {
    StatusToast& toast = panel.toast();
    toast.show_status_toast("First", ToastKind::Success);
    // Closing empties the message at once while the fade still runs, so the second message lands
    // in the middle of it. A hide left over from that fade would take the new toast away.
    click("×");
    EXPECT_EQ(toast.message(), "");
    toast.show_status_toast("Second", ToastKind::Success);
    EXPECT_TRUE(wait_until([&] { return toast.graphicsEffect()->property("opacity") == 1.0; }));
    EXPECT_TRUE(toast.isVisible());
}

// The toast keeps its measures between placings; whatever changes the text's size is measured
// again, so the toast always has the size that a fresh measure gives.
TEST_F(ToastTest, TakesTheSizeOfItsTextAfterEachChange) {
    StatusToast& toast = panel.toast();
    auto& label = child<QLabel>("chartStatusToastLabel");
    // Repeats the measure from scratch. The text gets 64 pixels more for its surroundings and at
    // least 240 in all: a text of 100 gives 240, one of 300 gives 364. The panel's limit is
    // applied last, so in a narrow panel it wins over the 240.
    const auto fresh_size = [&] {
        const int text_width = label.fontMetrics().size(0, label.text()).width();
        const int width =
            std::min(std::max(240, text_width + 64), toast_max_width({panel.size(), 0}));
        return QSize(width, std::max(34, toast.heightForWidth(width)));
    };
    const QString long_text = QString("The order was refused by the broker. ").repeated(5);
    toast.show_status_toast(long_text, ToastKind::Error);
    const QSize wide = toast.size();
    EXPECT_EQ(wide, fresh_size());

    // The steps build on each other, so their order matters: each starts from the measures the one
    // before left behind.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"narrower", [&] { panel.resize(420, 600); }},
        {"lower", [&] { panel.resize(420, 500); }},
        {"wide again", [&] { panel.resize(1000, 600); }},
        {"shorter text", [&] { toast.show_status_toast("Refused", ToastKind::Error); }},
        {"a success", [&] { toast.show_status_toast(long_text, ToastKind::Success); }},
        {"long text again", [&] { toast.show_status_toast(long_text, ToastKind::Error); }},
        {"spaced font",
         [&] {
             // The font is set on the label itself, and the resize then makes the panel place the
             // toast again. The height has to be 610, since resizing to the 600 it already has
             // would send no event.
             QFont spaced = label.font();
             spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
             label.setFont(spaced);
             panel.resize(1000, 610);
         }},
        {"light theme", [&] { panel.apply_theme(ThemeMode::Light); }},
        {"narrow again", [&] { panel.resize(420, 600); }},
        // As wide as the panel lets it be, as the text before was, and higher.
        {"longer text, same width",
         [&] { toast.show_status_toast(long_text.repeated(2), ToastKind::Error); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(toast.size(), fresh_size());
        EXPECT_EQ(toast.geometry(), toast_rect({panel.size(), 0}, fresh_size()));
    }
    EXPECT_GT(toast.height(), wide.height()); // still wrapped at the narrow panel
}

// Once fully shown, the toast paints without its opacity effect, and its pixels are those that
// the effect gives; while it fades in or out the effect is on.
TEST_F(ToastTest, PaintsAsThroughItsEffectOnceFullyShown) {
    StatusToast& toast = panel.toast();
    // The widget owns its effect, so this reference is good for as long as the toast keeps that
    // effect.
    QGraphicsEffect& effect = *toast.graphicsEffect();
    toast.show_status_toast(QString("The order was refused by the broker. ").repeated(5),
                            ToastKind::Error, 1h);
    EXPECT_TRUE(effect.isEnabled());
    EXPECT_TRUE(wait_until([&] { return !effect.isEnabled(); }));
    EXPECT_EQ(effect.property("opacity"), 1.0);

    for (const ThemeMode theme : {ThemeMode::Dark, ThemeMode::Light}) {
        SCOPED_TRACE(theme == ThemeMode::Dark ? "dark" : "light");
        panel.apply_theme(theme);
        // Grabs the panel's area rather than the toast alone, so whatever shows through from
        // behind is compared too.
        const auto grab = [&] { return panel.grab(toast.geometry()).toImage(); };
        const QImage plain = grab();
        effect.setEnabled(true);
        EXPECT_EQ(grab(), plain);
        effect.setProperty("opacity", 0.5); // the grab goes through the effect
        EXPECT_NE(grab(), plain);
        // Full opacity and a disabled effect are the resting state that the next theme's plain
        // grab starts from.
        effect.setProperty("opacity", 1.0);
        effect.setEnabled(false);
    }

    click("×");
    // The effect must be on before the fade-out begins, as a disabled effect would ignore the
    // falling opacity.
    EXPECT_TRUE(effect.isEnabled());
    EXPECT_TRUE(wait_until([&] { return toast.isHidden(); }));
    toast.show_status_toast("Sent", ToastKind::Success);
    EXPECT_TRUE(effect.isEnabled());
    EXPECT_EQ(effect.property("opacity"), 0.0);
}

QStringList texts_of(const GatewayMonitorStatus& status) {
    QStringList texts;
    for (const MonitorLine& line : gateway_monitor_lines(status))
        texts.append(line.text);
    return texts;
}

TEST(GatewayMonitorTest, WritesEveryValueOnItsLine) {
    // The values sit on the edges of the format: 999.9 is cut to 999ms, not rounded up, 1000
    // switches to seconds as 1.00s, and -5 is raised to 0ms. A second number of 0 gives a dash
    // even beside 850. Names are trimmed and line breaks in the error collapse to one space.
    const GatewayMonitorStatus status{.stream_line = " brg",
                                      .command_line = "other",
                                      .session = "WARMUP",
                                      .session_note = " try 2 ",
                                      .stream_event = {999.9, 3},
                                      .position_event = {1000, 1, true},
                                      .snapshot = {850, 0},
                                      .common = {-5, 1},
                                      .command_api_ack = {1250, 1},
                                      .broker_offset_text = "+03:00",
                                      .broker_utc_text = "12:00:00",
                                      .error_message = "no\n  answer"};
    EXPECT_THAT(texts_of(status),
                testing::ElementsAre(
                    "Stream Line : BRG", "Command Line : BK", "Session : Warming Up | try 2",
                    "Broker Time : +03:00 | BR - | UTC 12:00:00", "Stream Delay : 999ms",
                    "Position Delay : 1.00s *", "Snap Delay : -", "Common Delay : 0ms",
                    "Command api ack delay : 1.25s", "First-response delay : -",
                    "Error : no answer"));
}

TEST(GatewayMonitorTest, MarksWhatIsWrongOnlyInDanger) {
    GatewayMonitorStatus status{
        .session = "Connecting", .broker_time_missing = true, .error_message = QString(200, 'x')};
    // Without session_danger the line stays quiet even though it reads Dead; the flag alone raises
    // the tone below.
    EXPECT_EQ(gateway_monitor_lines(status)[2],
              (MonitorLine{"Session : Dead", MonitorTone::Quiet}));

    status.session_danger = true;
    const auto lines = gateway_monitor_lines(status);
    EXPECT_EQ(lines[2].tone, MonitorTone::Danger);
    EXPECT_EQ(lines[3], (MonitorLine{"Broker Time : syncing", MonitorTone::Warning}));
    // The message of 200 characters is cut to 107 plus three dots, 110 in all. The error is the
    // last line, hence back().
    EXPECT_EQ(lines.back().text, "Error : " + QString(107, 'x') + "...");
}

} // namespace
} // namespace morvane
