// A trader's day on one chart, played at random from a seed: the test is the host that sends
// positions and takes back what the chart asks for.
#include "chart/drawings/model/style_keys.h"
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/trade_marks/trade_action_policy.h"
#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "trade_shapes.h"

#include <QSignalSpy>
#include <map>
#include <random>

namespace morvane::test {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;

// What the host knows of one position. An empty stop or target means that no line is sent for it.
// The order of the fields matters, as a new position is filled by position with side and entry.
struct Position {
    bool buy = true;
    double entry = 1.1;
    std::optional<double> sl;
    std::optional<double> tp;
};

class SeededTrading : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        load(quiet_bars(0, 300));
        canvas.set_view_range({x(), {1.09, 1.11}});
        scheduler.run_due();
        // Connected last, so that nothing sent while the chart was being set up counts as part of
        // the play.
        connect_spies();
    }

    void connect_spies() {
        QObject::connect(
            &view, &NativeChartView::trade_tool_mode_changed,
            [this](const QString& tool, bool active) { modes[tool].push_back(active); });
        // The payload is only stored here. The step applies it to the book later, once it has been
        // compared with the levels as they were before.
        QObject::connect(&view, &NativeChartView::trade_positions_changed,
                         [this](const QString&, const drawings::DrawingsPayload& sent) {
                             handed_back.push_back(sent);
                         });
        QObject::connect(&view, &NativeChartView::magic_trade_requested,
                         [this](double entry, double stop, const QString&) {
                             magic_requests.push_back({entry, stop});
                         });
        QObject::connect(&view, &NativeChartView::trade_line_action_requested,
                         [this](std::int64_t ticket, const QString& symbol, const QString&) {
                             actions.push_back({ticket, symbol});
                         });
    }

    // The host's lines for its positions, under the ids it gives them.
    drawings::DrawingsPayload payload() const {
        drawings::DrawingsPayload lines;
        for (const auto& [n, position] : book) {
            // Position 3 gets the ids t3-entry, t3-sl and t3-tp. The checks further down rebuild
            // these ids, so the two must change together.
            const QString base = QString("t%1").arg(n);
            // One arg call fills both places of %1, so ticket and uid share the number: ticket 3
            // has uid u3, which the profit badges are addressed by.
            const QString more = QString("'ticket': %1, 'uid': 'u%1', 'side': '%2'")
                                     .arg(n)
                                     .arg(position.buy ? "buy" : "sell");
            lines.shapes.append(
                position_line(base + "-entry", position.entry, "entry", more + ", 'text': 'POS'"));
            if (position.sl)
                lines.shapes.append(position_line(base + "-sl", *position.sl, "sl", more));
            if (position.tp)
                lines.shapes.append(position_line(base + "-tp", *position.tp, "tp", more));
        }
        return lines;
    }

    // What the chart handed back becomes the host's levels.
    void take_back(const drawings::DrawingsPayload& sent) {
        // All levels are cleared first because the payload is the full set: a stop that is missing
        // from it has been removed. Entries are not taken over, since their price belongs to the
        // host.
        for (auto& [n, position] : book) {
            position.sl.reset();
            position.tp.reset();
        }
        for (const DrawingShape& shape : sent.shapes) {
            const std::int64_t n = shape.style.get(keys::TICKET);
            auto position = book.find(static_cast<int>(n));
            // An assertion here leaves only this helper, not the test; the failure check at the
            // end of the step is what stops the run.
            ASSERT_NE(position, book.end()) << shape.id.toStdString();
            const QString role = shape.style.choice(keys::ROLE);
            if (role == "sl")
                position->second.sl = shape.price();
            else if (role == "tp")
                position->second.tp = shape.price();
        }
    }

    int y_of(double price) const { return static_cast<int>(*canvas.scene_y_for_price(price)); }
    // New bars may move the prices in sight; a line out of sight is not to be grabbed.
    bool in_sight(double price) const {
        // A price may have no pixel at all, hence the test of y first. The margin of 50 px keeps
        // level drags of up to 30 px and brackets of up to 43 px inside the plot; a pending drag
        // of up to 63 px may still run past its edge.
        const auto y = canvas.scene_y_for_price(price);
        const QRectF area = canvas.plot_data_scene_rect();
        return y && *y > area.top() + 50 && *y < area.bottom() - 50;
    }
    double price_between(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    // Gives 0 to count - 1. The count must be at least 1, as a distribution from 0 to -1 is not
    // allowed, so callers test for an empty list before they pick from it.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

    // The draft of the parallel tool is left out because it is no line of the host and would have
    // no partner among the expected ids.
    std::vector<const ManagedTradeActionOverlayItem*> strips() const {
        std::vector<const ManagedTradeActionOverlayItem*> found;
        for (QGraphicsItem* item : canvas.plot().plot_scene().items()) {
            auto* strip = dynamic_cast<ManagedTradeActionOverlayItem*>(item);
            if (strip && strip->isVisible() && strip->shape_id() != PARALLEL_DRAFT_ID)
                found.push_back(strip);
        }
        return found;
    }

    // The scene lists the items at a point from the top down, so the first strip found is the one
    // that gets the click.
    const ManagedTradeActionOverlayItem* top_strip_at(QPoint at) const {
        for (QGraphicsItem* item : canvas.plot().plot_scene().items(at)) {
            if (auto* strip = dynamic_cast<ManagedTradeActionOverlayItem*>(item))
                return strip;
        }
        return nullptr;
    }

    // The scheduler runs after each change of window, so that work put off by losing the focus is
    // done before the focus returns. The other window lives until the end of the function, when
    // the chart is active again.
    void leave_and_come_back() {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        scheduler.run_due();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        scheduler.run_due();
    }

    void check_idle(int step) {
        // Work put off by the step has to run first; it may still change strips or send signals
        // that the checks here and in the step count.
        scheduler.run_due();
        SCOPED_TRACE(step);
        // The lines shown are those of the newest lines, each once.
        QSet<QString> shown;
        for (const ManagedTradeActionOverlayItem* strip : strips())
            shown.insert(strip->shape_id());
        // The strips are compared with the chart's own lines and not with the book, because after
        // a drag the chart is ahead of the host until the step takes its levels back.
        const auto held = view.export_trade_positions_state();
        QSet<QString> expected = drawings::payload_shape_ids(held);
        // Of a pending order only the order line has a strip, so its stop and target are not
        // expected here.
        if (order_line())
            expected.insert("pending-c1-order");
        EXPECT_EQ(shown, expected);
        // The set drops repeated ids, so equal sizes mean that no id occurs twice.
        EXPECT_EQ(drawings::payload_shape_ids(held).size(), held.shapes.size());
        EXPECT_FALSE(view.trade_marks().managed_trade_action_interaction_active());
        EXPECT_FALSE(view.has_blocking_chart_interaction());
        // Every drag that began has ended, once.
        for (const QString tool : {"trade_line_drag", "trade_bracket_drag", "pending_line_drag"}) {
            // The record covers the whole run and must read on, off, on, off: even places are
            // starts, odd ones ends. An odd length means that a drag is still open, a repeated
            // value that one began or ended twice.
            const std::vector<bool>& seen = modes[tool];
            for (std::size_t i = 0; i < seen.size(); ++i)
                EXPECT_EQ(seen[i], i % 2 == 0) << tool.toStdString();
            EXPECT_EQ(seen.size() % 2, 0u) << tool.toStdString();
        }
    }

    // The host's pending order, told only by its kind, with a stop now and then.
    void place_order(bool buy, double price, bool with_stop) {
        // No side is given, so the chart has to work it out from the kind. For a buy at 1.1000 the
        // optional stop lies at 1.0980, for a sell at 1.1020.
        const QString kind = buy ? "buy_limit" : "sell_limit";
        const QString more = "'point': 0.0001, 'order_kind': '" + kind + "'";
        drawings::DrawingsPayload lines;
        lines.shapes.append(pending_line("pending-c1-order", price, "order",
                                         more + ", 'state': 'placed', 'text': 'LIMIT'"));
        if (with_stop)
            lines.shapes.append(
                pending_line("pending-c1-sl", price + (buy ? -0.002 : 0.002), "sl", more));
        // Replace lets the new order take the place of the old one under the same ids, so there is
        // never more than one pending order.
        view.set_drawings_state(lines, drawings::TradeLines::Replace);
        // Kept apart from the chart's own line, so that a drag that moved the order by mistake
        // would show.
        placed_price = price;
        placed_buy = buy;
    }
    // Returns a copy, which stays valid when the chart's lines change during the step; empty means
    // that there is no order.
    std::optional<DrawingShape> order_line() const {
        const DrawingShape* line = view.export_drawings_state().find("pending-c1-order");
        return line ? std::optional(*line) : std::nullopt;
    }

    // A level keeps its order's identity, lies on its side (a dragged one a step beyond, a target
    // drawn out of the line maybe on it), and is there once; the order itself has not moved.
    void check_pending_levels(bool dragged, int step) {
        SCOPED_TRACE(step);
        const drawings::DrawingsPayload held = view.export_drawings_state();
        EXPECT_EQ(drawings::payload_shape_ids(held).size(), held.shapes.size());
        const std::optional<DrawingShape> order = order_line();
        ASSERT_TRUE(order);
        EXPECT_DOUBLE_EQ(order->price(), placed_price);
        // A dragged level must keep one point of 0.0001 from the order; the 1e-9 taken off allows
        // for rounding in the subtraction.
        const double beyond = dragged ? 0.0001 - 1e-9 : 0.0;
        for (const DrawingShape& shape : held.shapes) {
            const QString role = shape.style.choice(keys::ROLE);
            if (role != "sl" && role != "tp")
                continue;
            EXPECT_EQ(shape.id, "pending-c1-" + role);
            EXPECT_EQ(shape.style.get(keys::CLIENT_TAG), "c1");
            EXPECT_EQ(shape.style.get(keys::ORDER_TICKET), 9);
            const double above = shape.price() - placed_price;
            // True for a buy's target and a sell's stop, false for a buy's stop and a sell's
            // target. With a buy at 1.1000 and its stop at 1.0980, above is -0.0020 and is
            // negated, so the distance on the right side is 0.0020.
            const bool wants_above = (role == "tp") == placed_buy;
            // A stop may not lie on the order line even when it was just drawn, so its limit is at
            // least 1e-12 and the comparison is strict.
            if (role == "sl")
                EXPECT_GT(wants_above ? above : -above, std::max(beyond, 1e-12))
                    << role.toStdString() << " " << shape.price();
            else
                EXPECT_GE(wants_above ? above : -above, beyond)
                    << role.toStdString() << " " << shape.price();
        }
    }

    double placed_price = 0.0;
    bool placed_buy = true;
    // The fixed seed makes a failing step repeatable, but only while the draws stay the same: an
    // added or removed pick changes all that follows. The engine's numbers are set by the
    // standard, those of the distributions are not, so another standard library may play a
    // different day.
    std::mt19937 random{20260815};
    // The host's truth, keyed by ticket. It changes only when the host acts or takes levels back,
    // never straight from a signal.
    std::map<int, Position> book;
    // Only counts up, so the number of a closed position is not used again and a late line cannot
    // be mistaken for a new one.
    int next_ticket = 1;
    std::map<QString, std::vector<bool>> modes;
    std::vector<drawings::DrawingsPayload> handed_back;
    std::vector<std::pair<double, double>> magic_requests;
    std::vector<std::pair<std::int64_t, QString>> actions;
};

TEST_F(SeededTrading, WhatTheChartShowsAndAsksForStaysTrue) {
    for (int step = 0; step < 400; ++step) {
        // The records grow through the whole run; these sizes mark where the step's own entries
        // begin.
        const std::size_t handed_before = handed_back.size();
        const std::size_t magic_before = magic_requests.size();
        const std::size_t actions_before = actions.size();
        // The step notes here what it provoked, and the checks after the switch hold the signals
        // against it. Left at their defaults, they mean that no magic request and no line action
        // may arrive.
        bool magic_expected = false;
        std::optional<std::pair<int, bool>> bracket_on; // position and its side
        std::optional<std::int64_t> clicked_ticket;

        std::optional<bool> pending_dragged; // whether a level itself was dragged

        // Draws 0 to 11; only 11 has no case of its own and falls to the default.
        switch (pick(12)) {
        case 0: { // the host opens, moves or closes a position
            // At most three positions are open. With three the coin is not tossed and an existing
            // one is changed; with none and a lost toss an empty payload is sent.
            if (book.size() < 3 && pick(2) == 0) {
                Position position{pick(2) == 0, price_between(1.095, 1.105)};
                // Levels start on their proper side: a buy at 1.1000 gets its stop at 1.0970 and
                // its target at 1.1040.
                if (pick(2) == 0)
                    position.sl = position.entry + (position.buy ? -0.003 : 0.003);
                if (pick(2) == 0)
                    position.tp = position.entry + (position.buy ? 0.004 : -0.004);
                book[next_ticket++] = position;
            } else if (!book.empty()) {
                auto chosen = std::next(book.begin(), pick(static_cast<int>(book.size())));
                if (pick(2) == 0)
                    book.erase(chosen);
                else
                    chosen->second.entry += price_between(-0.001, 0.001);
            }
            view.set_trade_positions_state(payload());
            break;
        }
        case 1: { // a running profit
            if (book.empty())
                break;
            const int n = std::next(book.begin(), pick(static_cast<int>(book.size())))->first;
            // The badge names its position by uid alone and brings no lines, so the strips must be
            // the same afterwards.
            view.set_trade_position_profit_badges(
                {{.uid = QString("u%1").arg(n), .text = QString("P/L %1").arg(step)}});
            break;
        }
        case 2: { // a stop or target dragged
            const auto shapes = view.export_trade_positions_state().shapes;
            std::vector<DrawingShape> levels;
            for (const DrawingShape& shape : shapes) {
                if (shape.style.choice(keys::ROLE) != "entry")
                    levels.push_back(shape);
            }
            if (levels.empty())
                break;
            const DrawingShape& level = levels[pick(static_cast<int>(levels.size()))];
            if (!in_sight(level.price()))
                break;
            const QPoint from{200, y_of(level.price())};
            press(from);
            // The first move is a clear 8 px; after that the pointer goes up to 30 px either way
            // and is let go at another random place, so the release differs from the last move.
            move_to(from + QPoint(0, 8));
            move_to(from + QPoint(0, pick(60) - 30));
            release(from + QPoint(0, pick(60) - 30));
            break;
        }
        case 3: { // a bracket out of an entry line
            if (book.empty())
                break;
            const auto chosen = std::next(book.begin(), pick(static_cast<int>(book.size())));
            if (!in_sight(chosen->second.entry))
                break;
            const QPoint from{150, y_of(chosen->second.entry)};
            const int by = pick(2) == 0 ? -(4 + pick(40)) : 4 + pick(40);
            // Noted before the drag, since Escape may end it. A drag that was given up may hand
            // back nothing, and then there is simply nothing to compare.
            bracket_on = std::pair(chosen->first, chosen->second.buy);
            press(from);
            move_to(from + QPoint(0, by));
            if (pick(5) == 0)
                press_key(Qt::Key_Escape);
            release(from + QPoint(0, by));
            break;
        }
        case 4: { // a button or a menu entry
            const auto shown = strips();
            if (shown.empty())
                break;
            const ManagedTradeActionOverlayItem* aimed =
                shown[pick(static_cast<int>(shown.size()))];
            const bool on_label = aimed->layout().label_clickable && pick(2) == 0;
            const QPoint at = (on_label ? aimed->layout().label.center()
                                        : aimed->layout().buttons.front().rect.center())
                                  .toPoint();
            // Entry strips at one height lie over each other: the one on top takes the click.
            const ManagedTradeActionOverlayItem* strip = top_strip_at(at);
            // The ticket is read from the line under the topmost strip, and before the click,
            // which may change the lines.
            const DrawingShape* shape =
                view.trade_marks().managed_trade_shape_by_id(strip->shape_id());
            clicked_ticket = shape->style.get(keys::TICKET);
            if (!on_label) {
                click(at);
            } else {
                click(at);
                // A click on the label need not open a menu; without one there is no entry to
                // choose.
                if (!strip->layout().menu_open)
                    break;
                if (pick(3) == 0) {
                    press_key(Qt::Key_Escape);
                    // After Escape no action may follow: with the ticket cleared, one that arrives
                    // fails the check below.
                    clicked_ticket.reset();
                } else {
                    // Takes for granted that an open menu has at least five entries.
                    click(strip->layout().menu_entries.at(pick(5)).rect.center().toPoint());
                }
            }
            break;
        }
        case 5: { // Magic: a drag, a click, or given up with Escape or Shift
            view.set_magic_trade_mode(true);
            const QPoint from{100 + pick(300), 100 + pick(300)};
            // Each direction runs from -4 to 4 px, close around the 3 px limit, so that drags just
            // short of it and just past it both come up often.
            const QPoint by{pick(9) - 4, pick(9) - 4};
            const int ending = pick(4);
            press(from);
            move_to(from + by);
            if (ending == 1)
                press_key(Qt::Key_Escape);
            if (ending == 2)
                press_key(Qt::Key_Shift);
            // Letting go elsewhere moves the pointer there first.
            const QPoint last = by + QPoint(0, pick(2));
            release(from + last);
            // Once it has gone 3 px it counts, wherever it is let go.
            const auto reaches = [](QPoint travel) {
                return std::abs(travel.x()) >= 3 || std::abs(travel.y()) >= 3;
            };
            // Either point may reach the limit. By (1, 2) and last (1, 3) counts through the
            // release, by (0, -3) and last (0, -2) through the move. By (4, 0) and last (4, 0) is
            // far enough but flat, so entry and stop would share a price and no request is due.
            const bool far_enough = reaches(by) || reaches(last);
            magic_expected = (ending == 0 || ending == 3) && far_enough && last.y() != 0;
            view.set_magic_trade_mode(false);
            break;
        }
        case 6: // Parallel, given up or confirmed
            view.set_parallel_trade_mode(true);
            if (pick(2) == 0)
                press_key(Qt::Key_Escape);
            else
                view.set_parallel_trade_mode(false);
            break;
        case 7: // the window goes to the background in the middle of a drag
            if (!book.empty() && in_sight(book.begin()->second.entry)) {
                const QPoint from{150, y_of(book.begin()->second.entry)};
                press(from);
                move_to(from + QPoint(0, 20));
                // The release comes only after the window has been away and back. If the drag
                // already ended with the focus, this must not end it a second time, which the on
                // and off record would show.
                leave_and_come_back();
                release(from + QPoint(0, 20));
            }
            break;
        case 8: // another symbol, then back
            // Actions must still name EURUSD while the chart shows GBPUSD, because the symbol
            // belongs to the line and not to the chart.
            view.set_context(pick(2) == 0 ? "GBPUSD" : "EURUSD", "M1");
            load(quiet_bars(0, 300));
            // Sets the same price range as at the start, so that the lines can be reached again.
            canvas.set_view_range({x(), {1.09, 1.11}});
            break;
        case 10: { // a pending order: placed, then a level dragged or drawn out of its line
            const std::optional<DrawingShape> order = order_line();
            // Without an order there is nothing to drag, so one is placed; otherwise one time in
            // four a new one replaces it.
            if (!order || pick(4) == 0) { // a new order in the place of the old
                place_order(pick(2) == 0, price_between(1.097, 1.103), pick(2) == 0);
                break;
            }
            std::vector<DrawingShape> levels;
            for (const DrawingShape& shape : view.export_drawings_state().shapes) {
                const QString role = shape.style.choice(keys::ROLE);
                if ((role == "sl" || role == "tp") && in_sight(shape.price()))
                    levels.push_back(shape);
            }
            const bool drag_level = !levels.empty() && pick(2) == 0;
            const double from_price =
                drag_level ? levels[pick(static_cast<int>(levels.size()))].price() : order->price();
            if (!in_sight(from_price))
                break;
            const QPoint from{250, y_of(from_price)};
            const int by = pick(2) == 0 ? -(4 + pick(60)) : 4 + pick(60);
            // True asks for a full point between level and order afterwards, false, for a level
            // drawn out of the order line, only for the right side.
            pending_dragged = drag_level;
            press(from);
            move_to(from + QPoint(0, by / 2));
            move_to(from + QPoint(0, by));
            release(from + QPoint(0, by));
            break;
        }
        case 9: // a new bar
            // The chart was loaded with bars 0 to 299, so 300 + step is always a later bar and
            // time never runs backwards.
            view.update_candle(quiet_bar(300 + step));
            break;
        default: // the host sends its lines again, as it does after a drag
            view.set_trade_positions_state(payload());
            break;
        }
        // Comes before the counts below because it runs the scheduler, which may still deliver
        // this step's signals.
        check_idle(step);

        // Checked after every step, so a request out of an ordinary drag or click fails as well.
        EXPECT_EQ(magic_requests.size() - magic_before, magic_expected ? 1u : 0u) << step;
        // A click need not lead to an action, but one that arrives must carry the ticket of the
        // strip that was hit.
        for (std::size_t i = actions_before; i < actions.size(); ++i) {
            ASSERT_TRUE(clicked_ticket) << step;
            EXPECT_EQ(actions[i].first, *clicked_ticket) << step;
            EXPECT_EQ(actions[i].second, "EURUSD") << step;
        }
        for (std::size_t i = handed_before; i < handed_back.size(); ++i) {
            const drawings::DrawingsPayload& sent = handed_back[i];
            EXPECT_EQ(drawings::payload_shape_ids(sent).size(), sent.shapes.size()) << step;
            if (bracket_on) {
                const auto [n, buy] = *bracket_on;
                const double entry = book.at(n).entry;
                for (const DrawingShape& shape : sent.shapes) {
                    const QString role = shape.style.choice(keys::ROLE);
                    // The level as the host held it before the drag. One that has not changed is
                    // skipped, as the host may itself have left it on the wrong side of a moved
                    // entry.
                    const std::optional<double> held = role == "sl" ? book.at(n).sl : book.at(n).tp;
                    // Only the level that the drag wrote.
                    if (shape.style.get(keys::TICKET) != n || role == "entry" ||
                        (held && std::abs(*held - shape.price()) < 1e-12))
                        continue;
                    EXPECT_EQ(shape.style.get(keys::UID), QString("u%1").arg(n));
                    EXPECT_EQ(shape.id, QString("t%1-%2").arg(n).arg(role)) << step;
                    // A new stop must lie strictly on the losing side, while a target may lie on
                    // the entry itself.
                    if (role == "sl")
                        EXPECT_TRUE(buy ? shape.price() < entry : shape.price() > entry) << step;
                    if (role == "tp")
                        EXPECT_TRUE(buy ? shape.price() >= entry : shape.price() <= entry) << step;
                }
            }
            // Has to follow the comparison above: taken back earlier, each level would equal the
            // book's and be skipped, and nothing would be checked.
            take_back(sent);
        }
        if (pending_dragged)
            check_pending_levels(*pending_dragged, step);
        // Stops at the first bad step, since later ones would build on a broken state; the step
        // number and the seed are enough to find it again.
        if (HasFailure())
            FAIL() << "at step " << step;
    }
}

} // namespace
} // namespace morvane::test
