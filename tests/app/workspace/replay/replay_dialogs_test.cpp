/*
 * Checks the text that explains why a replay can't start, and the dialogs around it. The modal
 * ones are run for real: a timer queued before exec() presses a key or button from within the
 * dialog's own event loop, and the test then reads the choice. Texts that may hold markup from
 * outside must be shown literally.
 */
#include "app/workspace/ui/replay/replay_dialogs.h"

#include "support/child_widget.h"
#include "support/testing.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace morvane::test {
namespace {

// The defaults make a chart whose start is 100; zero for first and last means that it has no local
// data.
ReplayFailure failure(const QString& symbol, const QString& reason, EpochSeconds first,
                      EpochSeconds last, EpochSeconds start = 100) {
    ReplayFailure f;
    f.participant.symbol = symbol;
    f.participant.timeframe = "H1";
    f.reason = reason;
    f.start_time = start;
    f.local_first_time = first;
    f.local_last_time = last;
    return f;
}

// Passed to the message in place of a real time format, so the expected texts depend on no time
// zone. Zero and below give a dash.
QString time_text(EpochSeconds time) {
    return time <= 0 ? QString("-") : QString("t%1").arg(time);
}

TEST(ReplayFailureMessage, ListsEightChartsAndCountsTheRest) {
    struct Case {
        ReplayAvailabilityResult result;
        QString message;
    };
    ReplayAvailabilityResult ten;
    for (int i = 0; i < 10; ++i)
        ten.failures.push_back(failure("EURUSD", "missing start candle", 5, 9));
    // The start is printed once at the top, then eight of the ten charts, and the last line counts
    // the other 10 - 8 = 2.
    QStringList lines{"Selected start: t100"};
    for (int i = 0; i < 8; ++i)
        lines << "EURUSD H1: missing start candle. Local: t5 -> t9";
    lines << "... and 2 more chart(s).";

    // The second case leaves the reason, range and start empty to reach each fallback, and 300
    // adds the closing paragraph. The third has no failures to list and gets the general sentence.
    const std::vector<Case> cases{
        {ten, lines.join('\n')},
        {{false, {failure("XAUUSD", "", 0, 0, 0)}, 300, 0},
         "Selected start: -\nXAUUSD H1: missing data. Local: no local data\n\nEarliest common "
         "start: t300"},
        {{}, "Replay data is not available for all charts."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replay_failure_message(c.result, time_text), c.message);
}

TEST(ReplayFailureDialog, ShowsTheServersReasonAsTextAndEscapeCloses) {
    ReplayFailureDialog dialog(nullptr, {}, "EURUSD H1: <b>http-503</b>", false, ThemeMode::Light);
    // With automatic format detection Qt would render the bold tag rather than show it.
    EXPECT_EQ(child<QLabel>(dialog, "replayFailureBody").textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QLabel>(dialog, "replayFailureTitle").text(), "Replay cannot start");
    const auto buttons = dialog.findChildren<QPushButton*>();
    // Asserted, because front() on an empty list would be undefined. The flag is false, so there
    // is no button for the earliest point.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), "Close");

    // Must be queued before exec(), which doesn't return until the dialog closes.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    dialog.exec();
    EXPECT_EQ(dialog.choice(), "close");

    ReplayFailureDialog earliest(nullptr, "t", "m", true, ThemeMode::Dark);
    QTimer::singleShot(0, &earliest, [&] {
        // The button is found by its label; if the label changed, nothing would be clicked and
        // exec() would not return.
        for (QPushButton* button : earliest.findChildren<QPushButton*>())
            if (button->text() == "Start from earliest available point")
                button->click();
    });
    earliest.exec();
    EXPECT_EQ(earliest.choice(), "earliest");
}

TEST(ReplayParticipantChangeDialog, ShowsTheQuestionAsText) {
    ReplayParticipantChangeDialog dialog(nullptr, "Change <i>EURUSD</i>?", ThemeMode::Dark);
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST(ReplayCheckingDialog, IsBusyUntilItHasAPercentage) {
    ReplayCheckingDialog dialog(nullptr, REPLAY_CHECKING_TITLE, ThemeMode::Dark);
    EXPECT_EQ(dialog.message(), "");
    // Qt draws a bar whose minimum and maximum are both 0 as busy.
    EXPECT_EQ(dialog.progress_bar().maximum(), 0);
    dialog.set_progress(150, "Fetching replay data...");
    // 150 is capped at 100.
    EXPECT_EQ(dialog.progress_bar().value(), 100);
    EXPECT_EQ(dialog.message(), "Fetching replay data...");
    // A negative percentage means unknown and makes the bar busy again.
    dialog.set_progress(-1);
    EXPECT_EQ(dialog.progress_bar().maximum(), 0);
}

TEST(ReplayParticipantChangeDialog, EnterAnswersNo) {
    ReplayParticipantChangeDialog box(nullptr, "Reloading chart data will stop the active replay.",
                                      ThemeMode::Dark);
    // Enter presses the default button, which must be the one that keeps the replay running.
    QTimer::singleShot(0, &box, [&] { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(box.exec(), QMessageBox::No);
}

} // namespace
} // namespace morvane::test
