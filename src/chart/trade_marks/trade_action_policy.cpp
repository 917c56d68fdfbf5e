/*
 * Decides which buttons, menu entries, texts and colours a trade line's strip gets, and turns the
 * id of a chosen action back into a request. The two directions are tied together by the action
 * ids alone: an id added in add_actions has no effect until trade_line_request knows it for the
 * same shape tag. A line that offers no action, or has no usable price, gets the hidden default
 * state. The strip of a parallel draft is built separately, and its ids yield no request here.
 */
#include "chart/trade_marks/trade_action_policy.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <QColor>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;
using drawings::ShapeTag;

// Takes the first of the three keys that holds any text, without checking that it is a valid
// colour.
QString first_colour(const drawings::ShapeStyle& style, ThemeMode theme) {
    for (auto key : {keys::STROKE_COLOR, keys::TEXT_COLOR, keys::COLOR}) {
        const QString colour = style.get(key).trimmed();
        if (!colour.isEmpty())
            return colour;
    }
    return theme == ThemeMode::Light ? "#7c6f00" : "#d4af37";
}

// The profit badge's text colours are pale tints that read on the dark label. On the light label
// each takes the theme's own colour of its meaning: gain, loss, nothing.
QString pnl_colour_for(const QString& colour, ThemeMode theme) {
    if (theme != ThemeMode::Light)
        return colour;
    // These tints are the text colours that pending_level_live_badge gives out; one changed there
    // needs its pair here, or it stays pale on the light label. Comparing as QColor ignores the
    // case of the hex digits.
    static const std::pair<QColor, const char*> on_light[] = {{QColor("#6DFF98"), "#16a34a"},
                                                              {QColor("#FF6A62"), "#dc2626"},
                                                              {QColor("#D0D7E2"), "#667085"}};
    const QColor given(colour);
    for (const auto& [tint, light] : on_light) {
        if (given == tint)
            return light;
    }
    return colour;
}

// Leaves both lists empty for any other tag or role, which the caller takes as a line without a
// strip.
void add_actions(StripState& state, const DrawingShape& shape) {
    const ShapeTag tag = drawings::shape_tag(shape);
    const QString role = shape.style.choice(keys::ROLE);
    if (tag == ShapeTag::PendingOrderLine && role == "order") {
        const bool draft = shape.style.choice(keys::STATE) == "draft";
        // A draft whose set buttons are switched off gets the plain cancel button, like an order
        // that is no draft.
        if (draft && shape.style.get(keys::SHOW_SET_BUTTONS, true)) {
            QString set_text = shape.style.get(keys::SET_BUTTON_TEXT).trimmed();
            state.actions = {{"pending_set", set_text.isEmpty() ? "SET" : set_text, true},
                             {"pending_cancel", "X"}};
        } else {
            state.actions = {{"pending_cancel_order", "X"}};
        }
    } else if (tag == ShapeTag::PositionLine) {
        if (role == "entry") {
            state.actions = {{"trade_close", "X"}};
            // Only an entry has a menu, and it is the menu that makes the label of a strip
            // clickable.
            state.menu_actions = {{"trade_close_5", "5"},
                                  {"trade_close_10", "10"},
                                  {"trade_close_25", "25"},
                                  {"trade_close_50", "50"},
                                  {"trade_rf", "RF"}};
        } else if (role == "sl") {
            state.actions = {{"trade_cancel_sl", "X"}};
        } else if (role == "tp") {
            state.actions = {{"trade_cancel_tp", "X"}};
        }
    }
}

// The line's own symbol goes before the chart's, and both come out trimmed and in upper case.
QString symbol_of(const DrawingShape& shape, const QString& chart_symbol) {
    const QString own = shape.style.get(keys::SYMBOL).trimmed();
    return (own.isEmpty() ? chart_symbol.trimmed() : own).toUpper();
}

} // namespace

StripState trade_line_strip_state(const DrawingShape& shape, std::optional<double> live_price,
                                  ThemeMode theme) {
    StripState state;
    if (shape.kind != drawings::ShapeKind::HLine)
        return {};
    // Runs first because the actions decide whether there is a strip at all; text alone does not
    // make one.
    add_actions(state, shape);
    if (state.actions.isEmpty() && state.menu_actions.isEmpty())
        return {};

    state.role = shape.style.choice(keys::ROLE);
    state.line_color = first_colour(shape.style, theme);
    state.label_main = shape.style.get(keys::TEXT).trimmed();
    state.label_pnl = shape.style.get(keys::PROFIT_BADGE_TEXT).trimmed();
    // The joined text serves as the whole label, while lay_out_strip measures the two parts
    // separately.
    state.label = state.label_main.isEmpty()  ? state.label_pnl
                  : state.label_pnl.isEmpty() ? state.label_main
                                              : state.label_main + "  " + state.label_pnl;
    state.label_pnl_color =
        pnl_colour_for(shape.style.get(keys::PROFIT_BADGE_TEXT_COLOR).trimmed(), theme);
    const QString text_colour = shape.style.get(keys::TEXT_COLOR).trimmed();
    state.label_color = text_colour.isEmpty() ? state.line_color : text_colour;

    state.price = std::isfinite(shape.price()) ? shape.price() : 0.0;
    // A live price replaces the shape's own only if it is finite and above zero; otherwise the
    // shape's price stays.
    if (live_price && std::isfinite(*live_price) && *live_price > 0.0)
        state.price = *live_price;
    state.visible = state.price > 0.0;
    // A hidden strip drops all it has gathered, so that any two hidden states compare equal.
    return state.visible ? state : StripState{};
}

StripState parallel_draft_strip_state(std::optional<double> line_price) {
    // Written as a negated comparison so that NaN is refused along with zero and negative prices.
    if (!line_price || !(*line_price > 0.0))
        return {};
    StripState state;
    state.visible = true;
    state.price = *line_price;
    state.line_color = TRADE_PREVIEW_COLOR;
    state.actions = {{"parallel_set", "SET", true}, {"parallel_cancel", "X"}};
    return state;
}

TradeLineRequest trade_line_request(const DrawingShape& shape, const QString& raw_action,
                                    const QString& chart_symbol) {
    // Ids are compared trimmed and in lower case, so those in the lists below have to be lower
    // case.
    const QString action = raw_action.trimmed().toLower();
    TradeLineRequest request;
    request.symbol = symbol_of(shape, chart_symbol);
    switch (drawings::shape_tag(shape)) {
    case ShapeTag::PendingOrderLine: {
        request.client_tag = shape.style.get(keys::CLIENT_TAG).trimmed();
        const std::int64_t order_ticket = shape.style.get(keys::ORDER_TICKET);
        // Zero means unset, the same rule by which pending_entry_shape matches tickets.
        request.ticket = order_ticket != 0 ? order_ticket : shape.style.get(keys::TICKET);
        request.price = std::isfinite(shape.price()) ? shape.price() : 0.0;
        // Setting an order needs a price above zero, while cancelling works without one. A set
        // action at price 0 leaves the kind at None and so yields an empty request.
        if (action == "pending_set" && request.price > 0.0)
            request.kind = TradeLineRequest::Kind::PendingSet;
        else if (action == "pending_cancel" || action == "pending_cancel_order")
            request.kind = TradeLineRequest::Kind::PendingCancel;
        break;
    }
    case ShapeTag::PositionLine: {
        request.ticket = shape.style.get(keys::TICKET);
        static const QStringList position_actions = {
            "trade_close",    "trade_close_5", "trade_close_10",  "trade_close_25",
            "trade_close_50", "trade_rf",      "trade_cancel_sl", "trade_cancel_tp"};
        if (position_actions.contains(action)) {
            request.kind = TradeLineRequest::Kind::Position;
            // Drops the leading "trade_": "trade_close_25" becomes "close_25". Each id in the list
            // has to start with those six characters.
            request.action = action.mid(6);
        }
        break;
    }
    default:
        break;
    }
    // The symbol and ticket are filled in before the action is known, so an unknown action returns
    // a fresh request rather than a half-filled one.
    if (request.kind == TradeLineRequest::Kind::None)
        return {};
    return request;
}

} // namespace morvane
