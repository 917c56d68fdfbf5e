/*
 * Drives StatusMessages on a fake clock and collects each toast it asks for, so that kind,
 * repetition and duration can be checked without real waiting.
 */
#include "base/core/status_messages.h"

#include "support/fake_time.h"
#include "support/testing.h"

namespace morvane {
namespace {

class StatusMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&messages, &StatusMessages::toast_requested,
                         [this](const ToastRequest& toast) { toasts.push_back(toast); });
    }

    FakeClock clock;
    StatusMessages messages{clock};
    std::vector<ToastRequest> toasts;
};

TEST_F(StatusMessagesTest, TheWordingDecidesOnlyWhenNoKindIsGiven) {
    messages.show("Order REJECTED by the broker");
    messages.show("Order placed");
    // Each kind given here stands, whatever the wording might suggest.
    messages.show_error("Position not found");
    messages.show_success("Trailing stop disabled");

    std::vector<StatusKind> kinds;
    for (const ToastRequest& toast : toasts)
        kinds.push_back(toast.kind);
    using enum StatusKind;
    EXPECT_THAT(kinds, testing::ElementsAre(Error, Success, Error, Success));
}

TEST_F(StatusMessagesTest, ARepeatIsDroppedWithoutProlongingTheGuard) {
    messages.show("Saved");
    clock.advance(1200ms);
    messages.show(" Saved ");
    messages.show("  ");
    EXPECT_EQ(toasts.size(), 1U);
    // This is 1600 ms after the first toast but only 400 ms after the dropped repeat. Had the
    // repeat restarted the guard, the next message would be dropped too.
    clock.advance(400ms);
    messages.show("Saved");
    EXPECT_EQ(toasts.size(), 2U);
}

TEST_F(StatusMessagesTest, AToastLastsLongEnoughToReadAndNoLongerThanTenSeconds) {
    // One second is raised to 2.5, sixty are cut to ten, and zero gets the full ten rather than
    // the minimum.
    const std::pair<Millis, Millis> cases[] = {{1s, 2500ms}, {4s, 4s}, {0s, 10s}, {60s, 10s}};
    for (const auto& [asked, granted] : cases) {
        messages.show_chart_panel_toast("Saved", {}, asked, 3);
        EXPECT_EQ(toasts.back(), (ToastRequest{"Saved", StatusKind::Success, granted, 3}));
    }
}

} // namespace
} // namespace morvane
