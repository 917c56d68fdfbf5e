/*
 * Sends real mouse events to a canvas window and records which of two handlers is told about them.
 * The dispatcher asks the handlers in the order of its list, so what the second one sees shows
 * whether the first let the event pass.
 */
#include "chart/view/ui/input_dispatcher.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "support/fake_time.h"
#include "support/testing.h"

namespace morvane::test {
namespace {

// Notes each call in order. Its click never takes the event, so only the press and the claim
// decide what passes on.
struct RecordingHandler : InputHandler {
    bool press(const PointerEvent& event) override {
        seen.append(event.double_click ? "second press" : "press");
        return takes_presses;
    }
    bool click(const PointerEvent& event) override {
        seen.append(event.double_click ? "double click" : "click");
        return false;
    }
    bool claims(QPointF) const override { return has_item_there; }

    bool takes_presses = false;
    bool has_item_there = false;
    QStringList seen;
};

TEST(InputDispatcher, APressGoesDownTheOrderUntilItIsTakenOrClaimed) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    ChartCanvas canvas(clock, scheduler);
    RecordingHandler first;
    RecordingHandler second;
    const InputDispatcher dispatcher(canvas, scheduler, {&first, &second});
    // The window handle exists only once the widget has been shown.
    canvas.plot().show();
    QWindow* window = canvas.plot().windowHandle();

    QTest::mouseDClick(window, Qt::LeftButton);
    EXPECT_EQ(std::exchange(second.seen, {}),
              (QStringList{"press", "click", "second press", "double click"}));

    first.has_item_there = true;
    QTest::mouseClick(window, Qt::LeftButton);
    EXPECT_EQ(std::exchange(second.seen, {}), QStringList{"click"})
        << "a claimed press still reaches the scene";

    // The click belonging to a taken press is kept from the second handler too.
    first.takes_presses = true;
    QTest::mouseClick(window, Qt::LeftButton);
    EXPECT_TRUE(second.seen.isEmpty());
}

} // namespace
} // namespace morvane::test
