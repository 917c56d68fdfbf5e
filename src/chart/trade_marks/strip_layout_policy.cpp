/*
 * Places a trade line's strip from right to left: buttons next to the price axis, the label to
 * their left, an open menu below the label. lay_out_strip does this for one strip alone;
 * resolve_label_collisions then moves the finished layout sideways, looking at neighbours that
 * already have their place, so strips have to be handled in the order of strip_goes_before. The
 * second step changes no height and measures no text. action_at reads the final rectangles and
 * needs the layout as it is after that shift.
 */
#include "chart/trade_marks/strip_layout_policy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace morvane {
namespace {

constexpr double ROW_HEIGHT = 18.0;
constexpr double ANCHOR_GAP = 8.0;
constexpr double LEFT_MARGIN = 10.0;
constexpr double BUTTON_GAP = 4.0;
constexpr double ENTRY_HEIGHT = 20.0;
// Equals ENTRY_HEIGHT plus BUTTON_GAP. The menu's height is computed from those two, so the three
// have to change together.
constexpr double ENTRY_STEP = 24.0;
constexpr double COLLISION_GAP = 6.0;
constexpr double PIN_GAP = 5.0;
// How far the right edge may lie from its wanted place and still count as pinned.
constexpr double PIN_SLACK = 0.75;

// Asked for every strip at every move of the window, so without making texts of the roles.
int layout_priority(const QString& role) {
    if (role == QLatin1StringView("entry") || role == QLatin1StringView("order"))
        return 0;
    if (role == QLatin1StringView("sl"))
        return 1;
    if (role == QLatin1StringView("tp"))
        return 2;
    return 10;
}

// Rows up to 2 px apart count as overlapping, so two strips of 18 px meet while their tops differ
// by 20 px or less.
bool overlap_vertically(const QRectF& a, const QRectF& b) {
    return a.bottom() >= b.top() - 2.0 && b.bottom() >= a.top() - 2.0;
}

bool overlap_horizontally(const QRectF& a, const QRectF& b, double gap) {
    return a.right() + gap > b.left() && b.right() + gap > a.left();
}

// Returns the shift applied. One to the left stops at the left limit.
double translate(StripLayout& layout, double dx) {
    const QRectF body = layout.body();
    if (std::abs(dx) <= 1e-9 || body.isEmpty())
        return 0.0;
    // Cuts the move to the room that is left: with the limit at 10 and the body starting at 40,
    // -50 becomes -30. A body already past the limit is not moved at all.
    if (dx < 0.0)
        dx = std::max(dx, std::min(0.0, layout.left_limit - body.left()));
    if (std::abs(dx) <= 1e-9)
        return 0.0;
    layout.shift_x(dx);
    return dx;
}

// Moves the strip so that its body ends PIN_GAP left of the entry's body, to the right as well if
// need be. False means that no entry lies at this height or that the left limit stopped the move
// short; the strip then keeps the shift it got, and the caller goes on with the collision rounds
// from there.
bool pin_beside_primary(StripLayout& layout, const QString& self,
                        const std::vector<StripNeighbour>& others) {
    const QRectF body = layout.body();
    const StripNeighbour* primary = nullptr;
    for (const StripNeighbour& other : others) {
        if (other.rank != 0 || other.body.isEmpty() || other.shape_id == self ||
            !overlap_vertically(other.body, body))
            continue;
        if (!primary || other.body.left() > primary->body.left())
            primary = &other;
    }
    if (!primary)
        return false;
    const double desired_right = primary->body.left() - PIN_GAP;
    const double wanted = desired_right - body.right();
    const double applied = translate(layout, wanted);
    return std::abs(applied - wanted) <= PIN_SLACK ||
           std::abs(layout.body().right() - desired_right) <= PIN_SLACK;
}

bool covers_an_entry(const StripLayout& layout, const QString& self,
                     const std::vector<StripNeighbour>& others) {
    const QRectF body = layout.body();
    return std::ranges::any_of(others, [&](const StripNeighbour& other) {
        // The gap is 0 here because a pinned strip sits 5 px from its entry. Measured with
        // COLLISION_GAP, which is 6, each pinned strip would count as covering the entry it was
        // pinned to.
        return other.rank == 0 && other.shape_id != self && !other.body.isEmpty() &&
               overlap_vertically(other.body, body) && overlap_horizontally(other.body, body, 0.0);
    });
}

} // namespace

QRectF StripLayout::body() const {
    QRectF united = label;
    for (const StripRect& button : buttons)
        united = united.isEmpty() ? button.rect : united | button.rect;
    return united;
}

QRectF StripLayout::bounds() const {
    QRectF united = body();
    if (!menu.isEmpty())
        united = united.isEmpty() ? menu : united | menu;
    // An empty strip stays empty; growing it would give it a 6 px square that takes the mouse.
    return united.isEmpty() ? QRectF() : united.adjusted(-3, -3, 3, 3);
}

// The left limit belongs to the plot and stays where it is.
void StripLayout::shift_x(double dx) {
    for (QRectF* rect : {&label, &menu}) {
        if (!rect->isEmpty())
            rect->translate(dx, 0.0);
    }
    for (auto* list : {&buttons, &menu_entries}) {
        for (StripRect& entry : *list)
            entry.rect.translate(dx, 0.0);
    }
}

StripLayout lay_out_strip(const StripState& state, const StripPlace& place, bool menu_open,
                          const TextWidth& width) {
    StripLayout layout;
    if (!state.visible)
        return layout;
    const QString label = state.label.trimmed();
    const QString main = state.label_main.trimmed();
    const QString pnl = state.label_pnl.trimmed();
    const bool has_menu = !state.menu_actions.isEmpty();
    const bool has_text = !label.isEmpty() || !main.isEmpty() || !pnl.isEmpty();
    const bool has_actions = std::ranges::any_of(
        state.actions, [](const StripAction& action) { return !action.id.trimmed().isEmpty(); });
    // Nothing is laid out for a line without a height, an empty plot, or a strip with neither text
    // nor an action that has an id.
    if (!place.y || place.plot.isEmpty() || (!has_actions && !has_text))
        return layout;

    const QRectF& plot = place.plot;
    const double anchor =
        (place.axis.isValid() && !place.axis.isEmpty() ? place.axis.left() : plot.right()) -
        ANCHOR_GAP;
    layout.left_limit = plot.left() + LEFT_MARGIN;
    // The 18 px row plus 2 px to spare.
    double lowest = plot.bottom() - 20.0;
    if (place.floor)
        lowest = std::min(lowest, *place.floor - 20.0);
    // The upper bound is applied last and wins in a plot too low for both. In a plot from 0 to
    // 400, a line at 395 asks for 386 and gets 380, and one at 3 asks for -6 and gets 2.
    const double top = std::max(std::min(*place.y - ROW_HEIGHT / 2.0, lowest), plot.top() + 2.0);

    double right = anchor;
    // Goes backwards so that the last action ends up rightmost. From an anchor at 792, an "X" 18
    // px wide starts at 774 and a "SET" 34 px wide before it starts at 736, 4 px further left.
    for (auto action = state.actions.crbegin(); action != state.actions.crend(); ++action) {
        const QString id = action->id.trimmed();
        if (id.isEmpty() || action->label.isEmpty())
            continue;
        const double w = std::max(18.0, width(action->label) + 10.0);
        const double left = std::max(layout.left_limit, right - w);
        layout.buttons.push_back({id, QRectF(left, top, w, ROW_HEIGHT)});
        right = left - BUTTON_GAP;
    }

    layout.label_clickable = has_menu && has_text;
    if (has_text) {
        double w = 0.0;
        if (!main.isEmpty() || !pnl.isEmpty()) {
            // The prefix is matched in any case but kept as written: "P/L +5" splits into "P/L "
            // and "+5". Text without it goes whole into the value.
            if (pnl.left(4).toUpper() == "P/L ") {
                layout.pnl_prefix = pnl.left(4);
                layout.pnl_value = pnl.mid(4);
            } else {
                layout.pnl_value = pnl;
            }
            const bool has_pnl = !layout.pnl_prefix.isEmpty() || !layout.pnl_value.isEmpty();
            // With parts of 30, 20 and 40 px and a menu to open, the label is 90 + 14 + 12 + 16 =
            // 132 px wide.
            w = width(main) + width(layout.pnl_prefix) + width(layout.pnl_value) +
                (has_pnl ? 14.0 : 0.0) + (layout.label_clickable ? 12.0 : 0.0) + 16.0;
        } else {
            w = width(label) + 16.0;
        }
        w = std::max(42.0, w);
        layout.label = QRectF(std::max(layout.left_limit, right - w), top, w, ROW_HEIGHT);
        layout.label_text = !label.isEmpty() ? label : !main.isEmpty() ? main : pnl;
        layout.main_text = main;
        const QColor pnl_color(state.label_pnl_color.trimmed());
        if (pnl_color.isValid())
            layout.pnl_color = pnl_color;
    }

    layout.menu_open = has_menu && menu_open;
    if (layout.menu_open && !layout.label.isEmpty()) {
        double w = 58.0;
        for (const StripAction& entry : state.menu_actions) {
            if (!entry.label.isEmpty())
                w = std::max(w, width(entry.label) + 20.0);
        }
        // The upper bound is raised to the left limit, since std::clamp needs its bounds in order;
        // in a narrow plot the menu starts at that limit.
        const double left = std::clamp(layout.label.left(), layout.left_limit,
                                       std::max(layout.left_limit, plot.right() - w - 6.0));
        const auto n = static_cast<double>(state.menu_actions.size());
        // Five entries need 5 * 20 + 4 * 4 + 8 = 124 px.
        const double height = ENTRY_HEIGHT * n + BUTTON_GAP * (n - 1.0) + 8.0;
        // The menu opens 6 px below the label, but slides up where it would pass the bottom of the
        // plot, and may then lie over its own strip.
        const double menu_top = std::min(layout.label.bottom() + 6.0,
                                         std::max(plot.top() + 4.0, plot.bottom() - height - 4.0));
        layout.menu = QRectF(left, menu_top, w, height);
        double entry_top = menu_top + 4.0;
        for (const StripAction& entry : state.menu_actions) {
            const QString id = entry.id.trimmed();
            if (id.isEmpty() || entry.label.isEmpty())
                continue;
            layout.menu_entries.push_back(
                {id, QRectF(left + 4.0, entry_top, w - 8.0, ENTRY_HEIGHT)});
            entry_top += ENTRY_STEP;
        }
    } else {
        // A menu hangs from its label, so without one it counts as closed.
        layout.menu_open = layout.menu_open && !layout.label.isEmpty();
    }
    return layout;
}

void resolve_label_collisions(StripLayout& layout, const QString& shape_id, const QString& role,
                              const std::vector<StripNeighbour>& others) {
    const int own = layout_priority(role);
    // Entries and orders make room for no stop or target, but for each other: two positions
    // opened at one price would otherwise show one strip, and the other's close out of reach.
    if (layout.label.isEmpty())
        return;
    // A stop moved to its entry pins beside the rightmost entry at its height; when entries there
    // have made room for each other, that can land it on another one, which it then clears.
    if ((role == "sl" || role == "tp") && pin_beside_primary(layout, shape_id, others) &&
        !covers_an_entry(layout, shape_id, others))
        return;

    // A move to clear one neighbour can land the strip on the next one further left, so the test
    // is repeated, at most four times; what still overlaps then stays so.
    for (int round = 0; round < 4; ++round) {
        double shift = 0.0;
        for (const StripNeighbour& other : others) {
            if (other.rank > own || other.label.isEmpty() ||
                !overlap_vertically(other.label, layout.label) ||
                !overlap_horizontally(layout.body(), other.label, COLLISION_GAP))
                continue;
            // Among equals the smaller id keeps its place, so only one of two strips moves. The
            // strip itself is passed over here too.
            if (other.rank == own && !(other.shape_id < shape_id))
                continue;
            // The largest shift clears all the neighbours found in this round. A body ending at
            // 700 against a label starting at 650 moves by 56, to end at 644.
            shift = std::max(shift, layout.body().right() + COLLISION_GAP - other.label.left());
        }
        if (shift <= 0.0)
            return;
        const double before = layout.label.left();
        translate(layout, -shift);
        // No real progress means that the left limit is reached, and more rounds would change
        // nothing.
        if (std::abs(before - layout.label.left()) <= 0.5)
            return;
    }
}

// The rank reads the member, since the parameter of the same name has been moved from by then. It
// relies on `role` being declared before `rank` in the class.
StripNeighbour::StripNeighbour(QString shape_id, QString role, QRectF label, QRectF body)
    : shape_id(std::move(shape_id)),
      role(std::move(role)),
      label(label),
      body(body),
      rank(layout_priority(this->role)) {}

// Has to break ties by id just as resolve_label_collisions does, or a strip would be laid out
// before one it must make room for.
bool strip_goes_before(const StripNeighbour& a, const StripNeighbour& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.shape_id < b.shape_id;
}

// The result depends on the order of folding, so winners have to be folded in the same order each
// time. The edges go in bit for bit, and even the smallest move gives other input.
std::size_t fold_winner_place(std::size_t key, const StripNeighbour& winner) {
    for (const double edge : {winner.label.left(), winner.label.top(), winner.label.right(),
                              winner.body.left(), winner.body.right()})
        key = (key ^ std::bit_cast<std::uint64_t>(edge)) * 0x100000001b3ULL;
    return key;
}

// Menu entries are asked first, because an open menu can lie over the buttons and the label.
QString action_at(const StripLayout& layout, QPointF scene_pos) {
    for (const auto* list : {&layout.menu_entries, &layout.buttons}) {
        for (const StripRect& entry : *list) {
            if (entry.rect.contains(scene_pos))
                return entry.id;
        }
    }
    if (layout.label_clickable && layout.label.contains(scene_pos))
        return STRIP_LABEL_TARGET;
    return {};
}

} // namespace morvane
