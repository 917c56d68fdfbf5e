/*
 * Builds the locked risk/reward box for a position and tells whether an existing shape belongs to
 * a given position. The builder writes the position's identity into the shape's style, and the
 * matcher reads it back from there. Both sides are trimmed and the symbol is put in upper case
 * before comparing, so spacing and symbol case make no difference.
 */
#include "chart/trade_marks/auto_rr_policy.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/style/line_styles.h"

#include <cmath>

namespace morvane {
namespace {

namespace keys = drawings::keys;

struct Identity {
    QString uid;
    QString account_key;
    QString symbol;
    std::int64_t ticket = 0;
};

Identity identity_of(const AutoRrMeta& meta) {
    return {meta.uid.trimmed(), meta.account_key.trimmed(), meta.symbol.trimmed().toUpper(),
            meta.ticket};
}

Identity identity_of(const drawings::ShapeStyle& style) {
    return {style.get(keys::UID).trimmed(), style.get(keys::ACCOUNT_KEY).trimmed(),
            style.get(keys::SYMBOL).trimmed().toUpper(), style.get(keys::TICKET)};
}

// A value missing on either side proves nothing, so only two known values can differ.
bool differ(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a != b;
}

} // namespace

bool auto_rr_shape_matches_meta(const drawings::DrawingShape& shape, const AutoRrMeta* meta) {
    if (!drawings::is_auto_rr_drawing_shape(shape))
        return false;
    if (!meta || meta->is_empty())
        return true;
    const Identity wanted = identity_of(*meta);
    const Identity box = identity_of(shape.style);
    // Any known contradiction rules the box out first, even if a stronger field agrees: an equal
    // uid does not help when the tickets differ.
    if (differ(wanted.uid, box.uid) || differ(wanted.account_key, box.account_key) ||
        differ(wanted.symbol, box.symbol) ||
        (wanted.ticket > 0 && box.ticket > 0 && wanted.ticket != box.ticket))
        return false;
    // From here the first field that the meta knows decides, in the order uid, ticket, symbol. A
    // box without a uid is refused for a meta that has one, even if their tickets are equal.
    if (!wanted.uid.isEmpty())
        return wanted.uid == box.uid;
    if (wanted.ticket > 0)
        return wanted.ticket == box.ticket;
    if (!wanted.symbol.isEmpty())
        return wanted.symbol == box.symbol;
    // Reached when the meta gives no uid, ticket or symbol, for example only an account key; a box
    // with the same account key, or with none, then matches.
    return true;
}

std::optional<drawings::DrawingShape> auto_rr_box(double entry, double stop, int candles,
                                                  const AutoRrMeta& meta, const TimeIndex& times,
                                                  const AutoRrPlace& place) {
    // The negated comparisons also refuse NaN, which a plain "<= 0" would let through.
    if (!(entry > 0.0) || !(stop > 0.0) || entry == stop || !std::isfinite(entry) ||
        !std::isfinite(stop))
        return std::nullopt;
    const EpochSeconds start = meta.open_time > 0        ? meta.open_time
                               : place.last_bar_time > 0 ? place.last_bar_time
                                                         : place.now;
    const EpochSeconds bar = std::max<EpochSeconds>(1, place.home.timeframe_seconds);
    const int count = std::max(1, candles);
    // The width is counted in plot positions, not seconds, so that stretches without bars do not
    // use up part of it.
    const double end_x = times.plot_x_for_time(static_cast<double>(start)) + count;
    const double end_value = times.time_value_for_plot_x(end_x);
    EpochSeconds end =
        std::isfinite(end_value) ? static_cast<EpochSeconds>(std::llround(end_value)) : 0;
    // When the index gives no finite or no later time, the end is counted in seconds: 3 bars of
    // 3600 seconds end 10800 after the start. The bar length is at least 1, so the end stays after
    // the start.
    if (end <= start)
        end = start + count * bar;

    drawings::ShapeStyle style =
        drawings::default_shape_style(drawings::ShapeKind::RiskReward, place.theme);
    QString side = meta.side.trimmed().toLower();
    // Without a named side, a stop below the entry means a buy. Equal prices were refused above,
    // so one of the two fits.
    if (side.isEmpty())
        side = stop < entry ? "buy" : "sell";
    const QString symbol = meta.symbol.trimmed();
    // Set after the theme's defaults so that these values win over them.
    style.set(keys::TAG, drawings::TAG_AUTO_RR)
        .set(keys::UID, meta.uid.trimmed())
        .set(keys::TICKET, std::max<std::int64_t>(0, meta.ticket))
        .set(keys::ACCOUNT_KEY, meta.account_key.trimmed())
        .set(keys::SYMBOL, (symbol.isEmpty() ? place.chart_symbol.trimmed() : symbol).toUpper())
        .set(keys::SIDE, side)
        .set(keys::LINE_WIDTH, 1)
        .set(keys::OPACITY, 1.0)
        .set(keys::CANDLES, count);
    drawings::set_dash(style, drawings::dash_pattern_for_line_style_id("dash_dot"));

    drawings::DrawingShape box;
    box.kind = drawings::ShapeKind::RiskReward;
    // Saved with the chart that drew it, whatever chart shows the symbol first.
    box.owner_slot = place.home.panel_slot;
    box.locked = true;
    box.style = style;
    box.geometry = drawings::TwoPoints{{start, entry}, {end, stop}};
    return drawings::normalize_shape(box, place.home);
}

} // namespace morvane
