/*
 * Turns a drag from an entry or order line into a stop or target line in a list of shapes. A side
 * and the dragged price give the role; the upsert then builds the level's style from the source,
 * looks for a line that already stands for that level, and updates it or appends a new one.
 * Finding the line again relies on the tag, role and identity that the style builder copies, so
 * the builder and the matcher must agree on those keys. The functions work on values and leave the
 * caller's list untouched.
 */
#include "chart/trade_marks/bracket_policy.h"

#include "chart/drawings/edit/equivalence.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/line_styles.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace morvane {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;
using drawings::ShapeStyle;
using drawings::ShapeTag;

constexpr int SLUG_LIMIT = 96;
constexpr int DIGEST_DIGITS = 12;

bool is_pending(const DrawingShape& shape) {
    return drawings::shape_tag(shape) == ShapeTag::PendingOrderLine;
}

// An order's own ticket goes first; 0 there counts as missing and falls back to the general
// ticket.
std::int64_t ticket_of(const ShapeStyle& style, bool pending) {
    const std::int64_t order_ticket = pending ? style.get(keys::ORDER_TICKET) : 0;
    return order_ticket != 0 ? order_ticket : style.get(keys::TICKET);
}

// Starts from an empty style and copies chosen keys, so the source's own text, role and colours do
// not carry over to the level. The tag and the identity keys are what
// trade_position_shape_matches_role later compares.
ShapeStyle level_style(const DrawingShape& source, const QString& role,
                       const QString& chart_symbol) {
    const bool pending = is_pending(source);
    const ShapeStyle& from = source.style;
    ShapeStyle style;
    style.set(keys::TAG, pending ? drawings::TAG_PENDING_ORDER_LINE : drawings::TAG_POSITION_LINE);
    if (pending)
        style.set(keys::CLIENT_TAG, from.get(keys::CLIENT_TAG));
    else
        style.set(keys::UID, from.get(keys::UID));
    const std::int64_t ticket = ticket_of(from, pending);
    style.set(keys::TICKET, ticket);
    // Both ticket keys get the same number, so ticket_of gives the same answer for the level as
    // for its source.
    if (pending)
        style.set(keys::ORDER_TICKET, ticket);
    style.set(keys::ACCOUNT_KEY, from.get(keys::ACCOUNT_KEY));
    QString symbol = from.get(keys::SYMBOL).trimmed();
    style.set(keys::SYMBOL, (symbol.isEmpty() ? chart_symbol.trimmed() : symbol).toUpper());
    if (pending)
        style.set(keys::ORDER_KIND, from.get(keys::ORDER_KIND));
    style.set(keys::ROLE, role);
    style.set(keys::SIDE, from.get(keys::SIDE));
    // Copied only when present, so an unknown volume stays absent instead of being written as a
    // default.
    if (const auto volume = from.find(keys::VOLUME))
        style.set(keys::VOLUME, *volume);
    if (pending) {
        // A blank state is written as "placed", in line with is_bracket_source, which turns away
        // only drafts.
        const QString state = from.get(keys::STATE).trimmed();
        style.set(keys::STATE, state.isEmpty() ? QString("placed") : state);
    }
    style.set(keys::LINE_WIDTH, from.get(keys::LINE_WIDTH, 1));
    const drawings::DashPattern dash = drawings::style_dash(from);
    // A source without a dash pattern still gives a dashed level.
    drawings::set_dash(style, dash.isEmpty() ? drawings::DashPattern{2, 4} : dash);
    style.set(keys::FONT_SIZE, from.get(keys::FONT_SIZE, 11));
    style.set(keys::TEXT_ALIGN, from.get(keys::TEXT_ALIGN, "right"));
    style.set(keys::TEXT_VALIGN, from.get(keys::TEXT_VALIGN, "middle"));
    // Every role but "sl" gets the second colour; the upsert lets only "sl" and "tp" come this
    // far.
    const QString colour = role == "sl" ? "#FF3B30" : "#34C759";
    style.set(keys::STROKE_COLOR, colour);
    style.set(keys::TEXT_COLOR, colour);
    style.set(keys::TEXT, role.toUpper());
    // These price and contract values are carried over for position lines only, each one only if
    // the source has it.
    if (!pending) {
        for (auto key : {keys::TRADE_TICK_SIZE, keys::TRADE_TICK_VALUE, keys::TRADE_CONTRACT_SIZE,
                         keys::POINT}) {
            if (const auto value = from.find(key))
                style.set(key, *value);
        }
        if (const auto digits = from.find(keys::DIGITS))
            style.set(keys::DIGITS, *digits);
        if (const auto currency = from.find(keys::CURRENCY_PROFIT))
            style.set(keys::CURRENCY_PROFIT, *currency);
    }
    return style;
}

} // namespace

QString trade_bracket_drag_side_for_style(const DrawingShape& source) {
    const ShapeStyle& style = source.style;
    const QString side = style.choice(keys::SIDE);
    if (side == "buy" || side == "sell")
        return side;
    // An order's kind is as good as its side, and a stop must not turn into a target.
    if (is_pending(source)) {
        const QString kind = style.choice(keys::ORDER_KIND);
        if (kind.startsWith("buy"))
            return "buy";
        if (kind.startsWith("sell"))
            return "sell";
    }
    const QString text = style.get(keys::TEXT).toLower();
    // "sell" is the only word looked for, so a text that names both sides counts as a sell.
    if (text.contains("sell"))
        return "sell";
    return "buy";
}

// For a sell entered at 100, a price of 101 is "sl" and 99 is "tp"; for a buy the two are swapped.
// The strict comparisons make the entry price itself a "tp".
QString trade_bracket_role_for_price(const QString& side, double entry_price, double price) {
    if (side == "sell")
        return price > entry_price ? "sl" : "tp";
    return price < entry_price ? "sl" : "tp";
}

bool is_bracket_source(const DrawingShape& shape) {
    if (shape.kind != drawings::ShapeKind::HLine)
        return false;
    const QString role = shape.style.choice(keys::ROLE);
    switch (drawings::shape_tag(shape)) {
    case ShapeTag::PositionLine:
        return role == "entry";
    case ShapeTag::PendingOrderLine:
        return role == "order" && shape.style.choice(keys::STATE) != "draft";
    default:
        return false;
    }
}

QString stable_slug(const QString& raw, const QString& fallback) {
    const QString trimmed = raw.trimmed();
    QString slug;
    slug.reserve(trimmed.size());
    // Runs of replaced characters are not merged, so "a//b" becomes "a--b". A character outside
    // the basic plane takes two QChars and gives two dashes.
    for (QChar c : trimmed)
        slug.append(c.isLetterOrNumber() ? c : QChar('-'));
    while (slug.startsWith('-'))
        slug.remove(0, 1);
    while (slug.endsWith('-'))
        slug.chop(1);
    // Happens for blank input and for input made only of signs, such as "//".
    if (slug.isEmpty())
        return fallback.isEmpty() ? QString("shape") : fallback;
    if (slug.size() <= SLUG_LIMIT)
        return slug;
    // The head takes 96 - 12 - 1 = 83 characters, so with the dash and 12 digest digits the result
    // never exceeds 96.
    QString head = slug.left(SLUG_LIMIT - DIGEST_DIGITS - 1);
    // The cut can fall right after a dash, which would double the one before the digest. The slug
    // begins with a letter or digit, so the head cannot become empty.
    while (head.endsWith('-'))
        head.chop(1);
    // The digest covers the whole trimmed text, so long names that share their first 83 characters
    // still get different slugs, and the same name gets the same slug each time.
    const QByteArray digest =
        QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha1).toHex();
    return head + "-" + QString::fromLatin1(digest.left(DIGEST_DIGITS));
}

QString trade_position_shape_id_for_role(const DrawingShape& source, const QString& role) {
    const QString id = source.id.trimmed();
    // Both suffixes are six characters long, which the chop relies on: "trade-77-entry" with the
    // role "sl" gives "trade-77-sl".
    if (id.endsWith("-entry") || id.endsWith("-order"))
        return id.chopped(6) + "-" + role;
    const QString client_tag = source.style.get(keys::CLIENT_TAG).trimmed();
    // An order without a client tag goes on to the uid and the ticket below, and its id then
    // begins with "trade-".
    if (is_pending(source) && !client_tag.isEmpty())
        return "pending-" + stable_slug(client_tag, "pending") + "-" + role;
    const QString uid = source.style.get(keys::UID).trimmed();
    if (!uid.isEmpty())
        return "trade-" + stable_slug(uid, "trade") + "-" + role;
    const std::int64_t ticket = ticket_of(source.style, is_pending(source));
    // With no ticket either, the id is "trade-position-" and the role, which is the same for every
    // such source.
    return "trade-" + (ticket > 0 ? QString::number(ticket) : QString("position")) + "-" + role;
}

bool trade_position_shape_matches_role(const DrawingShape& shape, const QString& role,
                                       const DrawingShape& source) {
    // Untagged shapes are refused explicitly, because two of them would pass the test for equal
    // tags.
    if (shape.kind != drawings::ShapeKind::HLine || drawings::shape_tag(shape) == ShapeTag::None ||
        drawings::shape_tag(shape) != drawings::shape_tag(source) ||
        shape.style.choice(keys::ROLE) != role)
        return false;
    const bool pending = is_pending(source);
    const auto identity = pending ? keys::CLIENT_TAG : keys::UID;
    const QString mine = shape.style.get(identity).trimmed();
    const QString theirs = source.style.get(identity).trimmed();
    // When both sides name their identity, it decides alone, and equal tickets cannot overrule a
    // difference.
    if (!mine.isEmpty() && !theirs.isEmpty())
        return mine == theirs;
    const std::int64_t ticket = ticket_of(shape.style, pending);
    // A ticket of 0 means unknown, so two lines without tickets must not match each other.
    if (ticket <= 0 || ticket != ticket_of(source.style, pending))
        return false;
    const QString account = shape.style.get(keys::ACCOUNT_KEY).trimmed();
    const QString other_account = source.style.get(keys::ACCOUNT_KEY).trimmed();
    // Equal tickets count only within one account, but an account missing on either side is no
    // objection.
    return account.isEmpty() || other_account.isEmpty() || account == other_account;
}

BracketUpsert upsert_trade_bracket_level(const drawings::ShapeList& shapes,
                                         const DrawingShape& source, const QString& raw_role,
                                         double price, const QString& chart_symbol, int panel_slot,
                                         double price_min_move) {
    const QString role = raw_role.trimmed().toLower();
    // The result starts as a copy of the list, so an unknown role returns it unchanged with an
    // empty level_id.
    BracketUpsert result{shapes};
    if (role != "sl" && role != "tp")
        return result;
    const ShapeStyle style = level_style(source, role, chart_symbol);

    for (DrawingShape& target : result.shapes) {
        if (!trade_position_shape_matches_role(target, role, source))
            continue;
        // Set even if nothing changes below, so the caller learns which line holds the level. Only
        // the first match is updated.
        result.level_id = target.id;
        if (!drawings::geometry_equivalent(target.geometry, drawings::AtPrice{price},
                                           price_min_move)) {
            target.geometry = drawings::AtPrice{price};
            result.changed = true;
        }
        if (target.locked) {
            target.locked = false;
            result.changed = true;
        }
        const ShapeStyle merged = target.style.merged(style);
        // Compared before it is assigned, so a repeated drag to the same place leaves `changed`
        // false.
        if (!drawings::styles_equivalent(merged, target.style)) {
            target.style = merged;
            result.changed = true;
        }
        return result;
    }

    DrawingShape level;
    level.id = trade_position_shape_id_for_role(source, role);
    level.kind = drawings::ShapeKind::HLine;
    // A slot of 0 or less counts as none, and the given panel's slot takes its place.
    level.owner_slot = source.owner_slot > 0 ? source.owner_slot : panel_slot;
    level.style = style;
    level.geometry = drawings::AtPrice{price};
    result.shapes.append(level);
    result.changed = true;
    result.level_id = level.id;
    return result;
}

} // namespace morvane
