/*
 * Turns a position record or a pending order row into the horizontal lines that show it. Each
 * builder checks its record, fills a common style with identity and symbol figures, then copies
 * that style for each line and adds role, colour and text. Amounts at the stop and target come
 * from the record's MoneyBasis through amount_at_price. The UID, TICKET, ACCOUNT_KEY and ROLE
 * written for a position are what shape_ref later reads back, so both sides must keep the same
 * keys.
 */
#include "trading/lines/trade_line_shapes.h"

#include "base/core/json.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "trading/lines/trade_line_ids.h"

#include <algorithm>

namespace morvane {

namespace keys = drawings::keys;
using drawings::DrawingShape;

namespace {

// A style built key by key in one record, made a shape's style once: each set of a shape's own
// style copies the whole record.
class StyleJson {
public:
    // type_identity_t keeps the value out of deduction: T comes from the key alone and the
    // argument converts to it, so a key cannot be written with another type by accident.
    template <class T>
    StyleJson& set(drawings::StyleKey<T> key, const std::type_identity_t<T>& value) {
        _json[std::string(key.name)] = Json(value);
        return *this;
    }
    drawings::ShapeStyle style() const { return drawings::ShapeStyle(_json); }

private:
    Json _json = Json::object();
};
using ShapeStyle = StyleJson;

// Absent figures leave their key out instead of writing a zero, which a reader could take for a
// real value. Tick and contract figures are written for positions only; a pending row still uses
// them for its amounts through basis().
void put_math(ShapeStyle& style, const LineSymbolMath& math, bool position) {
    const auto put = [&style](drawings::StyleKey<double> key, const std::optional<double>& v) {
        if (v)
            style.set(key, *v);
    };
    if (position) {
        put(keys::TRADE_TICK_SIZE, math.trade_tick_size);
        put(keys::TRADE_TICK_VALUE, math.trade_tick_value);
        put(keys::TRADE_CONTRACT_SIZE, math.trade_contract_size);
    }
    put(keys::POINT, math.point);
    if (math.digits)
        style.set(keys::DIGITS, *math.digits);
    if (!math.currency_profit.isEmpty())
        style.set(keys::CURRENCY_PROFIT, math.currency_profit);
    put(keys::POINT_VALUE_USD, math.point_value_usd);
}

void put_badge(ShapeStyle& style, const AmountBadge& badge) {
    style.set(keys::PROFIT_BADGE_TEXT, badge.text);
    style.set(keys::PROFIT_BADGE_FILL, badge.fill);
    style.set(keys::PROFIT_BADGE_STROKE, badge.stroke);
    style.set(keys::PROFIT_BADGE_TEXT_COLOR, badge.text_color);
}

void put_line_look(ShapeStyle& style, int font_size) {
    style.set(keys::LINE_WIDTH, 1);
    style.set(keys::DASH, Json::array({2, 4}));
    style.set(keys::FONT_SIZE, font_size);
    style.set(keys::TEXT_ALIGN, QString("right"));
    style.set(keys::TEXT_VALIGN, QString("middle"));
}

// Charts count from 1 and slots from 0, so chart 3 gives slot 2. The clamp puts chart 0 in slot 0
// as well.
DrawingShape hline(const QString& id, int chart_id, double price, bool locked, ShapeStyle style) {
    DrawingShape shape;
    shape.id = id;
    shape.kind = drawings::ShapeKind::HLine;
    shape.owner_slot = std::max(0, chart_id - 1);
    shape.locked = locked;
    shape.geometry = drawings::AtPrice{price};
    shape.style = style.style();
    return shape;
}

QString side_name(std::optional<Side> side) {
    if (!side)
        return {};
    return *side == Side::Buy ? "buy" : "sell";
}

} // namespace

// The id depends on uid and role alone, so building the same line again gives the same id: uid
// "ticket:42" with role "sl" makes "trade-ticket-42-sl".
QString position_line_id(const QString& uid, const QString& role) {
    return "trade-" + uid_slug(uid) + "-" + role;
}

// An unknown profit gives no badge, whereas a known profit of zero gives the grey one.
std::optional<AmountBadge> entry_profit_badge(const PositionLineRecord& record,
                                              const TradeLineLook& look) {
    if (!look.entry_badges || !record.profit)
        return std::nullopt;
    return amount_badge(*record.profit, 2);
}

drawings::ShapeList position_line_shapes(int chart_id, const PositionLineRecord& record,
                                         std::optional<double> sl, std::optional<double> tp,
                                         const TradeLineLook& look) {
    const QString symbol = record.symbol.trimmed().toUpper();
    const QString uid =
        record.uid.isEmpty() ? make_position_uid(record.account_key, record.ticket) : record.uid;
    // Written as a negated comparison so that an entry that is not a number is refused along with
    // zero and below.
    if (record.ticket <= 0 || !(record.entry > 0) || symbol.isEmpty())
        return {};
    ShapeStyle common;
    common.set(keys::TAG, QString(drawings::TAG_POSITION_LINE));
    common.set(keys::UID, uid);
    common.set(keys::TICKET, record.ticket);
    common.set(keys::ACCOUNT_KEY, record.account_key);
    common.set(keys::SYMBOL, symbol);
    put_line_look(common, 11);
    put_math(common, record.math, true);
    // For a position, an unknown side or a volume that is not above zero leaves its key out of the
    // style.
    if (record.side)
        common.set(keys::SIDE, side_name(record.side));
    if (record.volume && *record.volume > 0)
        common.set(keys::VOLUME, *record.volume);

    // Works on a copy of the common style, so the role, colour and text of one line never reach
    // the next.
    const auto styled = [&common](const QString& role, const QString& color, const QString& text) {
        ShapeStyle style = common;
        style.set(keys::ROLE, role);
        style.set(keys::STROKE_COLOR, color);
        style.set(keys::TEXT_COLOR, color);
        style.set(keys::TEXT, text);
        return style;
    };
    drawings::ShapeList shapes;
    ShapeStyle entry = styled("entry", trade_entry_accent_color(look.theme),
                              position_entry_label(record.side, record.volume));
    if (const std::optional<AmountBadge> badge = entry_profit_badge(record, look))
        put_badge(entry, *badge);
    // The entry is locked because it is the price the position was opened at; the stop and target
    // below are left unlocked.
    shapes.append(hline(position_line_id(uid, "entry"), chart_id, record.entry, true, entry));
    const MoneyBasis basis = record.basis();
    // A level that normalize_level rejects draws no line. For a buy of 0.1 from 2000 with only a
    // contract size of 100 known, a stop at 1990 is worth -10 * 100 * 0.1 = -100, which a broker
    // account's label shows as "sl-100.00".
    const auto level = [&](const QString& role, std::optional<double> price, const QString& color) {
        price = normalize_level(price);
        if (!price)
            return;
        const QString text = position_level_label(
            role, amount_at_price(basis, *price, look.demo_specs), record.account_key);
        shapes.append(
            hline(position_line_id(uid, role), chart_id, *price, false, styled(role, color, text)));
    };
    level("sl", sl, STOP_LOSS_COLOR);
    level("tp", tp, TAKE_PROFIT_COLOR);
    return shapes;
}

drawings::ShapeList pending_line_shapes(int chart_id, const PendingLineRow& row,
                                        const TradeLineLook& look) {
    const QString tag = row.client_tag.trimmed();
    const QString symbol = row.symbol.trimmed().toUpper();
    // The client tag is the identity that the ids below are built on, so a row without one gives
    // no lines, even when it has an order ticket.
    if (tag.isEmpty() || symbol.isEmpty() || !(row.price > 0))
        return {};
    // A blank state counts as a draft, and the trimmed lower-case form is what gets stored, so
    // "Draft " and "" behave alike.
    const QString state = row.state.trimmed().isEmpty() ? "draft" : row.state.trimmed().toLower();
    const bool draft = state == "draft";
    const QString kind = row.order_kind.trimmed().toLower();

    ShapeStyle common;
    common.set(keys::TAG, QString(drawings::TAG_PENDING_ORDER_LINE));
    common.set(keys::CLIENT_TAG, tag);
    common.set(keys::TICKET, row.order_ticket);
    common.set(keys::ORDER_TICKET, row.order_ticket);
    common.set(keys::ACCOUNT_KEY, row.account_key);
    common.set(keys::SYMBOL, symbol);
    common.set(keys::ORDER_KIND, kind);
    // Unlike a position's, this side is written even when unknown, as an empty string.
    common.set(keys::SIDE, side_name(row.side));
    if (row.volume)
        common.set(keys::VOLUME, *row.volume);
    else
        common.set(drawings::StyleKey<Json>{keys::VOLUME.name}, Json());
    common.set(keys::STATE, state);
    // The order's price goes on the stop and target too, so each line carries the price its amount
    // is measured from.
    common.set(keys::ENTRY_PRICE, row.price);
    put_math(common, row.math, false);

    const QString id_base = "pending-" + uid_slug(tag) + "-";
    drawings::ShapeList shapes;
    ShapeStyle order = common;
    // The look is set on each line and not on the common style, since the order uses font size 11
    // and its levels 8.
    put_line_look(order, 11);
    order.set(keys::ROLE, QString("order"));
    const QString color = draft ? STOP_LOSS_COLOR : PENDING_ORDER_COLOR;
    order.set(keys::STROKE_COLOR, color);
    order.set(keys::TEXT_COLOR, color);
    order.set(keys::TEXT, draft ? pending_draft_label(kind) : pending_order_label(kind));
    order.set(keys::SHOW_SET_BUTTONS, draft);
    order.set(keys::SET_BUTTON_TEXT, QString("SET"));
    shapes.append(hline(id_base + "order", chart_id, row.price, row.locked, order));
    // A draft ends here, so its stop and target are not drawn even when the row has them.
    if (draft)
        return shapes;
    const MoneyBasis basis = row.basis();
    const auto level = [&](const QString& role, std::optional<double> price, const QString& color) {
        price = normalize_level(price);
        if (!price)
            return;
        ShapeStyle style = common;
        put_line_look(style, 8);
        style.set(keys::ROLE, role);
        style.set(keys::STROKE_COLOR, color);
        style.set(keys::TEXT_COLOR, color);
        // The badge takes its sign from the role, not from the computed amount. Without an amount
        // there is no badge, and the label falls back to the role's name.
        const std::optional<AmountBadge> badge =
            pending_level_badge(role, amount_at_price(basis, *price, look.demo_specs));
        style.set(keys::TEXT, pending_level_label(role, badge));
        if (badge)
            put_badge(style, *badge);
        shapes.append(hline(id_base + role, chart_id, *price, false, style));
    };
    level("sl", row.sl, STOP_LOSS_COLOR);
    level("tp", row.tp, TAKE_PROFIT_COLOR);
    return shapes;
}

} // namespace morvane
