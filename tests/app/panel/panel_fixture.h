// A chart panel on fake time, and ways to work its controls as a user would.
#pragma once

#include "app/panel/session_times_source.h"
#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/trade_panel.h"
#include "base/core/file_writer.h"
#include "support/fake_time.h"
#include "support/testing.h"

#include <QAbstractButton>
#include <QComboBox>

namespace morvane {

// The forming one-minute bar of the fake clock's first minute.
inline CandlePayload forming_bar(double close = 1.0855) {
    // High and low are fixed, so a close passed in has to lie between 1.0849 and 1.0856 for the
    // bar to stay consistent.
    return {.time = FakeClock::DEFAULT_START,
            .open = 1.0852,
            .high = 1.0856,
            .low = 1.0849,
            .close = close,
            .confirmed = false};
}

// Base of the panel tests. The panel is the last member, so it is destroyed first, while the
// clock, the scheduler, the session times and the list its signal appends to still exist.
class PanelFixture : public testing::Test {
protected:
    PanelFixture() {
        panel.resize(1000, 600);
        panel.show();
        panel.trade_panel().set_trading_enabled(true);
        QObject::connect(&panel, &ChartPanel::selection_changed,
                         [this](const QString& symbol, const QString& timeframe) {
                             picks.append(symbol + ' ' + timeframe);
                         });
    }

    template <class Widget = QWidget>
    Widget& child(const QString& object_name) {
        auto* widget = panel.findChild<Widget*>(object_name);
        // Throwing ends the test with the missing name instead of a crash on a null pointer.
        if (!widget)
            throw std::runtime_error("no widget named " + object_name.toStdString());
        return *widget;
    }

    // The first button with this text or tool tip.
    QAbstractButton& button(const QString& name) {
        // Hidden buttons are found too, so a test can ask whether one is visible.
        for (QAbstractButton* candidate : panel.findChildren<QAbstractButton*>()) {
            if (candidate->text() == name || candidate->toolTip() == name)
                return *candidate;
        }
        throw std::runtime_error("no button named " + name.toStdString());
    }

    void click(const QString& name) { QTest::mouseClick(&button(name), Qt::LeftButton); }

    void choose(const QString& combo_name, const QString& entry) {
        auto& combo = child<QComboBox>(combo_name);
        // Picks by index, as the combo reports a change only when the index differs. An entry that
        // is not listed gives -1, which clears the selection.
        combo.setCurrentIndex(combo.findText(entry));
    }

    // Acceptance comes first, since a change of symbol ends it. The empty texts leave the panel's
    // own pair in force: after a pick of M5 the countdown starts at 04:59.999.
    void go_live(const CandlePayload& bar = forming_bar()) {
        panel.reset_live_feed_status({}, {}, AcceptLive::Yes, {});
        panel.apply_live_tail_updates({bar});
        panel.set_live_feed_status({}, {}, bar);
        panel.seed_live_countdown({}, {}, bar);
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    FileWriter settings_writer;
    SessionTimesSource session_times{clock, settings_writer, {}};
    QStringList picks;
    ChartPanel panel{{"EURUSD", "XAUUSD"}, ThemeMode::Dark, clock, scheduler, session_times};
};

} // namespace morvane
