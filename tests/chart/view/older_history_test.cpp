/*
 * Checks how the view asks for older bars near the start of its series and how it handles the
 * answers. Scrolling left emits history_before_requested, which the fixture records; the test
 * replies through prepend_candles with the recorded id. Errors, pauses and holds are put between
 * the two steps to see when the view asks again.
 */
#include "chart/fixtures/chart_view_fixture.h"

#include <QSignalSpy>

namespace morvane::test {
namespace {

class OlderHistory : public ChartViewFixture {
protected:
    struct Request {
        EpochSeconds before;
        int count;
        QString id;
    };

    void SetUp() override {
        ChartViewFixture::SetUp();
        view.set_panel_id(2);
        load(quiet_bars(0, 1000));
        QObject::connect(&view, &NativeChartView::history_before_requested,
                         [this](const QString&, const QString&, EpochSeconds before, int count,
                                const QString& id) { requests.push_back({before, count, id}); });
    }

    std::vector<Request> requests;
};

TEST_F(OlderHistory, IsAskedForOnceAndPutInWithoutMovingThePicture) {
    scroll_to({20, 220});
    // Still near the start, but the first request is unanswered, so no second one goes out.
    scroll_to({10, 210});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].before, minute(0));
    EXPECT_EQ(requests[0].count, 300);
    // Made of the panel id 2 and a running number, so the next request ends in 2.
    EXPECT_EQ(requests[0].id, "native_lazy_2_1");
    const Range prices = y();

    // Bars -50 to 4 arrive, of which 0 to 4 are already there. Only 50 are new, so the range 10 to
    // 210 becomes 60 to 260.
    view.prepend_candles(quiet_bars(-50, 55, 1.101), requests[0].id);

    EXPECT_EQ(x(), (Range{60, 260}));
    EXPECT_EQ(y(), prices);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].before, minute(-50));
    EXPECT_EQ(requests[1].id, "native_lazy_2_2");
}

TEST_F(OlderHistory, IsAskedForAgainAfterAnErrorButNotOnceItHasRunOut) {
    scroll_to({-120, 80});
    view.lazy_load_error();
    drag(MIDDLE, {50, 0});
    EXPECT_EQ(requests.size(), 2u);

    // False says that nothing older is left, which ends the asking until a new series is loaded.
    view.prepend_candles({}, requests.back().id, false);
    scroll_to({0, 200});
    EXPECT_EQ(requests.size(), 2u);

    load(quiet_bars(0, 100));
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(OlderHistory, APauseDropsAnswersAndAsksAgainWhenItEnds) {
    scroll_to({20, 220});
    view.suspend_lazy_history_temporarily(50ms);
    // The pause drops the bars and also the false, so the view still asks again, 120 ms after the
    // pause began.
    view.prepend_candles(quiet_bars(-50, 50), requests[0].id, false);
    EXPECT_EQ(view.all_candles().size(), 1000u);

    scheduler.advance(119ms);
    EXPECT_EQ(requests.size(), 1u);
    scheduler.advance(1ms);
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(OlderHistory, EveryAnswerIsReportedExactlyOnce) {
    const QSignalSpy reported(&view, &NativeChartView::lazy_render_complete);
    view.prepend_candles(quiet_bars(-5, 5), "merged");
    // A blank id has nobody to report to, so it is missing from the expected list.
    view.prepend_candles(quiet_bars(-10, 5), " ");
    view.prepend_candles({}, "empty");
    view.grab();
    EXPECT_EQ(reported.size(), 2);

    view.suspend_lazy_history_temporarily();
    view.prepend_candles(quiet_bars(-15, 5), "paused");
    canvas.set_holds({.older_history = true});
    view.prepend_candles(quiet_bars(-15, 5), "held");
    scheduler.run_due();
    view.grab();

    EXPECT_EQ(QList<QVariantList>(reported),
              (QList<QVariantList>{{"merged"}, {"empty"}, {"paused"}, {"held"}}));
}

TEST_F(OlderHistory, AnAnswerFromInsideTheSignalDoesNotUpsetATimeAxisDrag) {
    // Qt calls slots in the order they were connected, so SetUp's recorder has already stored the
    // request answered here.
    QObject::connect(&view, &NativeChartView::history_before_requested, [this] {
        view.prepend_candles(quiet_bars(-300 * static_cast<int>(requests.size()), 300),
                             requests.back().id);
    });
    scroll_to({100, 300});

    press(ON_TIME_AXIS);
    move_to(ON_TIME_AXIS - QPoint(100, 0));
    move_to(ON_TIME_AXIS - QPoint(110, 0));
    release(ON_TIME_AXIS - QPoint(110, 0));

    EXPECT_EQ(requests.size(), 1u);
    // The 300 bars put in front move minute 200 from index 200 to 500. A drag that kept its old
    // centre would end at minute -100.
    EXPECT_EQ(canvas.time_index().time_for_plot_x(x().center()), minute(200));
}

} // namespace
} // namespace morvane::test
