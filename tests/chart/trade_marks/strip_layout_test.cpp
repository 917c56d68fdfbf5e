/*
 * Checks where the strip of label and buttons on a trade line is put, how strips make room for
 * each other, which action a point hits and which request an action becomes. A shape from
 * trade_shapes.h goes through trade_line_strip_state to a StripState, and lay_out_strip turns that
 * into rectangles. resolve_label_collisions then moves its first argument against a list of
 * neighbours, and action_at reads the finished layout. The fixed plot, axis and letter width make
 * the expected pixels plain arithmetic, so changing one of them changes the numbers below.
 */
#include "chart/trade_marks/strip_layout_policy.h"
#include "chart/trade_marks/trade_action_policy.h"
#include "trade_shapes.h"

#include <algorithm>
#include <cmath>

namespace morvane::test {
namespace {

// Measures text without a font, so the widths do not depend on the machine: "BUY 1" is 5 x 6 = 30
// px.
const TextWidth SIX_PER_LETTER = [](const QString& text) { return 6.0 * text.size(); };
const QRectF PLOT(0, 0, 760, 500);
// Covers the last 60 px of the plot, so a strip has to end left of 700 although the plot goes on
// to 760.
const QRectF AXIS(700, 0, 60, 500);

StripState entry_state() {
    return trade_line_strip_state(position_line("p-entry", 1.1, "entry", "'text': 'BUY 1'"),
                                  std::nullopt, ThemeMode::Dark);
}

StripLayout laid_out(const StripState& state, double y, bool menu_open = false,
                     QRectF axis = AXIS) {
    return lay_out_strip(state, {PLOT, axis, y}, menu_open, SIX_PER_LETTER);
}

TEST(StripLayout, EndsBesideTheAxisAndStaysInThePlot) {
    // The 18 px strip is centred on the line, so y 200 gives a top of 191. The button ends 8 px
    // left of the axis, at 692, and the label ends 4 px left of the button, at 670.
    const StripLayout layout = laid_out(entry_state(), 200);
    ASSERT_EQ(layout.buttons.size(), 1u);
    // "X" is narrower than a button may be.
    EXPECT_EQ(layout.buttons[0].rect, QRectF(674, 191, 18, 18));
    // Label: 5 letters, a caret's 12 and 16 of padding.
    EXPECT_EQ(layout.label, QRectF(670 - 58, 191, 58, 18));
    EXPECT_TRUE(layout.label_clickable);

    // The line may lie outside the plot, but the strip stays 2 px inside it: y 900 would give a
    // top of 891 and is held at 500 - 18 - 2 = 480.
    EXPECT_EQ(laid_out(entry_state(), -50).label.top(), 2);
    EXPECT_EQ(laid_out(entry_state(), 900).label.top(), 480);
    // With a null axis rectangle the 8 px are measured from the plot's right edge: 760 - 8 = 752.
    EXPECT_EQ(laid_out(entry_state(), 200, false, QRectF()).buttons[0].rect.right(), 752);
}

TEST(StripLayout, HidesWithNothingToShow) {
    StripState state = entry_state();
    // Buttons, menu and all three label texts have to go, as the strip is expected to be empty
    // only with nothing left to draw.
    state.actions.clear();
    state.menu_actions.clear();
    state.label = state.label_main = state.label_pnl = "";
    EXPECT_TRUE(laid_out(state, 200).is_empty());
    EXPECT_TRUE(laid_out(entry_state(), 200, false).menu_entries.empty());
    // A line without a height on the screen has no strip, even though its state still has a label
    // and a button.
    EXPECT_TRUE(
        lay_out_strip(entry_state(), {PLOT, AXIS, std::nullopt}, false, SIX_PER_LETTER).is_empty());
}

TEST(StripLayout, SplitsTheProfitAndOpensTheMenuUpwardsNearTheBottom) {
    StripState state = entry_state();
    // The text is cut before the sign, and the prefix keeps its space, so the two parts put
    // together give the whole text again.
    state.label_pnl = "p/l +12.50";
    // At y 470 the strip reaches down to 479, and 124 px of menu below it would run past the
    // plot's bottom at 500.
    const StripLayout layout = laid_out(state, 470, true);
    EXPECT_EQ(layout.pnl_prefix, "p/l ");
    EXPECT_EQ(layout.pnl_value, "+12.50");
    ASSERT_EQ(layout.menu_entries.size(), 5u);
    // Five entries: 5 x 20 + 4 x 4 + 8 high, ending 4 px above the plot's bottom.
    EXPECT_EQ(layout.menu.height(), 124);
    EXPECT_EQ(layout.menu.bottom(), 496);
    EXPECT_EQ(layout.menu_entries[0].id, "trade_close_5");
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear first, then weighted by
// how bright the eye finds it. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The badge's gain, loss and nothing colours must read on the label of either theme.
TEST(StripLayout, TheProfitFigureReadsOnTheLabelOfEitherTheme) {
    for (const char* badge : {"#6DFF98", "#FF6A62", "#D0D7E2"}) {
        const auto drawn = [&](ThemeMode theme) {
            return QColor(
                trade_line_strip_state(position_line("p-entry", 1.1, "entry",
                                                     QString("'profitBadgeText': 'P/L +1.00', "
                                                             "'profitBadgeTextColor': '%1'")
                                                         .arg(badge)),
                                       std::nullopt, theme)
                    .label_pnl_color);
        };
        // The dark theme must keep the badge's own colour exactly, while the light theme may
        // change it as long as it reaches a contrast of 3 on white.
        EXPECT_EQ(drawn(ThemeMode::Dark), QColor(badge)) << badge;
        EXPECT_GE(contrast(drawn(ThemeMode::Light), Qt::white), 3.0) << badge;
    }
}

TEST(StripLayout, StopsAtTheLeftEdgeWhenThereIsNoRoom) {
    StripState state = entry_state();
    // 200 letters are 1200 px, far wider than the plot. The left edge is held at 10 instead of
    // following the right edge out of view.
    state.label_main = QString(200, 'W');
    const StripLayout layout = laid_out(state, 200);
    EXPECT_EQ(layout.label.left(), 10);
}

TEST(StripCollisions, AStopIsPinnedBesideItsEntry) {
    StripLayout entry = laid_out(entry_state(), 200);
    const StripState stop_state = trade_line_strip_state(
        position_line("p-sl", 1.09, "sl", "'text': 'sl-5.00'"), std::nullopt, ThemeMode::Dark);
    // At 203 the stop's strip overlaps the entry's in height, which is what makes the two collide.
    StripLayout stop = laid_out(stop_state, 203);
    resolve_label_collisions(stop, "p-sl", "sl", {{"p-entry", "entry", entry.label, entry.body()}});
    EXPECT_DOUBLE_EQ(stop.body().right(), entry.body().left() - 5);
}

// After its stop went to the entry, a stop sits at the height of every entry near that price; the
// entries have made room for each other, and it must hide none of them.
TEST(StripCollisions, AStopAtItsEntryClearsEveryEntryBesideIt) {
    StripLayout first = laid_out(entry_state(), 200);
    StripLayout second = laid_out(entry_state(), 210);
    // Both entries start in the same columns and overlap in height (191 to 209 and 201 to 219), so
    // the second has to move left before the stop is placed.
    resolve_label_collisions(second, "p-b", "entry", {{"p-a", "entry", first.label, first.body()}});
    ASSERT_LT(second.body().right(), first.label.left());

    StripLayout stop =
        laid_out(trade_line_strip_state(position_line("p-b-sl", 1.1, "sl", "'text': 'sl0'"),
                                        std::nullopt, ThemeMode::Dark),
                 210);
    // Pinned 5 px left of the first entry alone, the stop would land on the second, which already
    // stands there. It has to pass both.
    resolve_label_collisions(stop, "p-b-sl", "sl",
                             {{"p-a", "entry", first.label, first.body()},
                              {"p-b", "entry", second.label, second.body()}});
    for (const StripLayout* entry : {&first, &second}) {
        EXPECT_FALSE(stop.body().intersects(entry->body()));
    }
    EXPECT_LE(stop.body().right(), second.body().left() - 5);
}

// Two positions opened at nearly one price have their entry strips at one height: the later one
// must not hide the other and its close button.
TEST(StripCollisions, TheLoserMovesJustLeftOfTheWinnerOnce) {
    for (const char* role : {"sl", "entry"}) {
        SCOPED_TRACE(role);
        const auto state = [&](const QString& id) {
            return trade_line_strip_state(position_line(id, 1.09, role, "'text': 'sl-5.00'"),
                                          std::nullopt, ThemeMode::Dark);
        };
        StripLayout first = laid_out(state("a"), 200);
        StripLayout second = laid_out(state("b"), 202);
        const double winner_left = first.label.left();
        // Only the first argument moves; the neighbours are passed as rectangles to keep clear of.
        // Strips of one role keep 6 px between them, where a stop beside an entry keeps 5.
        resolve_label_collisions(second, "b", role, {{"a", role, first.label, first.body()}});
        EXPECT_DOUBLE_EQ(second.body().right(), winner_left - 6);

        // The winner keeps its place, and a strip far to its left is not pushed further.
        resolve_label_collisions(first, "a", role, {{"b", role, second.label, second.body()}});
        EXPECT_DOUBLE_EQ(first.label.left(), winner_left);
        // The copy already stands clear of the winner, so resolving it again must change nothing.
        // Otherwise strips would creep left with each pass.
        StripLayout third = second;
        resolve_label_collisions(third, "c", role, {{"a", role, first.label, first.body()}});
        EXPECT_EQ(third.label, second.label);
    }

    // An entry never makes room for a stop or a target.
    StripLayout entry = laid_out(entry_state(), 200);
    // Heights 200 and 201 overlap, so the entry stays put because of the roles, not for want of a
    // collision.
    const StripLayout stop =
        laid_out(trade_line_strip_state(position_line("a-sl", 1.09, "sl", "'text': 'sl-5.00'"),
                                        std::nullopt, ThemeMode::Dark),
                 201);
    const QRectF before = entry.label;
    resolve_label_collisions(entry, "p-entry", "entry", {{"a-sl", "sl", stop.label, stop.body()}});
    EXPECT_EQ(entry.label, before);
}

TEST(StripTargets, MenuEntriesComeBeforeButtonsAndTheLabel) {
    const StripLayout layout = laid_out(entry_state(), 200, true);
    EXPECT_EQ(action_at(layout, layout.buttons[0].rect.center()), "trade_close");
    // The label's corner counts as part of it, since a QRectF contains the points on its edge.
    EXPECT_EQ(action_at(layout, layout.label.topLeft()), STRIP_LABEL_TARGET);
    EXPECT_EQ(action_at(layout, layout.menu_entries[2].rect.center()), "trade_close_25");
    // A point outside the strip and its menu gives an empty id, not the label target.
    EXPECT_EQ(action_at(layout, {5, 5}), "");
}

TEST(TradeLineActions, ByTagRoleAndState) {
    using Kind = TradeLineRequest::Kind;
    // One trade line, the buttons it should show, an action id sent to it and the request that
    // should come out.
    struct Case {
        drawings::DrawingShape shape;
        QStringList buttons;
        const char* action;
        TradeLineRequest request;
    };
    // The first action has spaces and capitals and must still become "close_25". Position requests
    // carry the ticket and no price, pending ones also the client tag and the line's price. A
    // draft at price 0 has nothing to place, so its request stays the default one. Without set
    // buttons a draft offers a single cancel, under another id.
    const Case cases[] = {
        {position_line("p-entry", 1.1, "entry"),
         {"trade_close"},
         " Trade_Close_25 ",
         {Kind::Position, "", 7, "EURUSD", 0, "close_25"}},
        {position_line("p-sl", 1.09, "sl"),
         {"trade_cancel_sl"},
         "trade_cancel_sl",
         {Kind::Position, "", 7, "EURUSD", 0, "cancel_sl"}},
        {pending_line("o", 1.2, "order", "'state': 'draft', 'setButtonText': 'PLACE'"),
         {"pending_set", "pending_cancel"},
         "pending_set",
         {Kind::PendingSet, "c1", 9, "EURUSD", 1.2, ""}},
        {pending_line("o", 0.0, "order", "'state': 'draft'"), {}, "pending_set", {}},
        {pending_line("o", 1.2, "order", "'state': 'draft', 'showSetButtons': false"),
         {"pending_cancel_order"},
         "pending_cancel_order",
         {Kind::PendingCancel, "c1", 9, "EURUSD", 1.2, ""}},
    };
    for (const Case& c : cases) {
        const StripState state = trade_line_strip_state(c.shape, std::nullopt, ThemeMode::Dark);
        QStringList buttons;
        for (const StripAction& action : state.actions)
            buttons << action.id;
        // The case at price 0 is there for its request alone, so its buttons are not compared.
        if (c.shape.price() > 0.0)
            EXPECT_EQ(buttons, c.buttons) << c.shape.id.toStdString();
        // "GBPUSD" is the symbol handed in by the caller. The results say EURUSD because the
        // symbol in the line's own style goes first.
        EXPECT_EQ(trade_line_request(c.shape, c.action, "GBPUSD"), c.request) << c.action;
    }
    const StripState draft = trade_line_strip_state(
        pending_line("o", 1.2, "order", "'state': 'draft', 'setButtonText': 'PLACE'"), std::nullopt,
        ThemeMode::Dark);
    EXPECT_EQ(draft.actions[0].label, "PLACE");
    EXPECT_TRUE(draft.actions[0].accent);
}

} // namespace
} // namespace morvane::test
