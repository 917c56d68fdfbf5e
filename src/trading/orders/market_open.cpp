/*
 * Opens a market position and settles which position came of it. open_market_position sends the
 * order and fills a result from the reply, with the request standing in for what the reply lacks.
 * Unless the reply describes the position in full, find_opened_position then polls the account's
 * list and lets the best-scoring row overwrite the result. The sides are compared last, so that
 * the mismatch test sees the position that was found.
 */
#include "trading/orders/market_open.h"

#include "trading/accounts/account_trading.h"
#include "trading/commands/trade_transport.h"
#include "trading/model/row_readers.h"
#include "trading/orders/risk_sizing_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Finds the mark anywhere in the comment, in any case: "Morvane-classic" gives "classic". A
// comment without a mark gives an empty text, which the callers test for.
QString open_kind_of(const QString& comment) {
    const QString lower = comment.trimmed().toLower();
    for (const char* kind : {"magic", "parallel", "classic"}) {
        if (lower.contains(QString("morvane-") + kind))
            return kind;
    }
    return {};
}

bool within(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

// The side that a reply names: its type, else its side or type's name in words.
std::optional<Side> reply_side(const Json& reply) {
    if (const Json& type = field(reply, "type"); type.is_number()) {
        // Another number, such as 2 for a buy limit, names no market side and falls through to the
        // words.
        if (const auto code = as_integer(type); code == 0 || code == 1)
            return *code == 0 ? Side::Buy : Side::Sell;
    }
    for (const char* key : {"side", "type_name"}) {
        const QString word = as_text(field(reply, key)).trimmed().toLower();
        if (word == "buy" || word == "long")
            return Side::Buy;
        if (word == "sell" || word == "short")
            return Side::Sell;
    }
    return std::nullopt;
}

} // namespace

// Absent means that the reply is not a queued one. An empty text means that it is queued but names
// no id, so the optional must be tested before the text.
std::optional<QString> queued_open_seed(const Json& reply) {
    const Json& data = field(reply, "data");
    const Json& request = field(data, "request");
    const QString status = as_text(field(reply, "commandRequestStatus")).trimmed().toLower();
    const bool queued =
        is_truthy(first_truthy(reply, {"queued", "batched", "accepted"})) || status == "queued" ||
        status == "accepted" || is_truthy(first_truthy(data, {"queued", "batched", "accepted"})) ||
        is_truthy(field(data, "batch_waiter_id")) || is_truthy(field(request, "clientRequestId"));
    if (!queued)
        return std::nullopt;
    // The order is one of preference: the first id that is not blank wins.
    for (const Json* name : {&field(data, "batch_waiter_id"), &field(request, "clientRequestId"),
                             &field(reply, "clientRequestId"), &field(reply, "commandRequestId")}) {
        if (QString text = as_text(*name).trimmed(); !text.isEmpty())
            return text;
    }
    return QString();
}

bool order_result_has_live_position_snapshot(const Json& reply) {
    if (!reply.is_object())
        return false;
    const auto ticket = as_integer(first_truthy(reply, {"position", "ticket"}));
    const auto price = as_number(first_truthy(reply, {"price_open", "price", "price_current"}));
    const auto volume = as_number(field(reply, "volume"));
    return ticket && *ticket > 0 && price && std::abs(*price) > 0 && volume &&
           std::abs(*volume) > 0 && reply_side(reply).has_value();
}

std::optional<int> opened_position_score(const PositionRow& row, const MarketOpenRequest& request,
                                         Ticket ticket_hint) {
    if (row.symbol.trimmed().toUpper() != request.symbol.trimmed().toUpper())
        return std::nullopt;
    const bool exact = ticket_hint > 0 && row.ticket == ticket_hint;
    // The hinted ticket may have the opposite side, which is how a mismatch comes to light.
    // Without that ticket, a row of the other side, or of no readable side, is ruled out.
    if (!exact && known_side(row) != request.side)
        return std::nullopt;
    // The other marks add up to 96 at most (20 + 12 + 20 + 18 + 26), so the hinted ticket's 140
    // beats them all together.
    int score = exact ? 140 : 0;
    const double price = std::abs(request.expected_price);
    if (price > 0 && row.price_open > 0) {
        // At a price of 2000 the tolerance is at least 1.0, so an opening price 0.8 away earns 20
        // and one 3 away earns 8 or more.
        const double tol = std::max(price_tolerance_from_point(price, 0), 0.0005 * price);
        score += within(row.price_open, price, tol)       ? 20
                 : within(row.price_open, price, 4 * tol) ? 8
                                                          : 0;
    }
    if (row.magic == MAGIC)
        score += 12;
    const QString comment = row.comment.toLower();
    const QString kind = open_kind_of(request.comment);
    if (!kind.isEmpty() && comment.contains("morvane-" + kind))
        score += 20;
    else if (comment.contains("morvane-"))
        score += 8;
    const double volume = std::abs(request.volume);
    if (volume > 0 && row.volume > 0) {
        // The three bands are 0.005, 0.015 and 0.03 for 0.10 lots, and 0.02, 0.06 and 0.08 for 1
        // lot. The fixed floors matter for small volumes, where a percentage would be a tiny
        // fraction of a lot.
        const double tol = std::max(0.005, 0.02 * volume);
        if (within(row.volume, volume, tol))
            score += 18;
        else if (within(row.volume, volume, 3 * tol))
            score += 8;
        else if (within(row.volume, volume, std::max(0.03, 0.08 * volume)))
            score += 2;
    }
    const double sl = std::abs(request.expected_sl);
    if (sl > 0 && row.sl > 0) {
        const double tol = std::max(price_tolerance_from_point(sl, 0), 1e-7 * sl);
        score += within(row.sl, sl, tol)        ? 26
                 : within(row.sl, sl, 8 * tol)  ? 14
                 : within(row.sl, sl, 25 * tol) ? 4
                                                : 0;
    }
    return score;
}

MarketOpenResult find_opened_position(const AccountQueries& queries,
                                      const MarketOpenRequest& request, MarketOpenResult result,
                                      const Sleeper& sleep) {
    const bool quick = is_http_proxy_endpoint(queries.account().connection.host);
    // A proxy is given 4 tries with 240 ms of pauses in all, other hosts 18 tries with 3060 ms;
    // the listings' own time comes on top.
    const int attempts = quick ? 4 : 18;
    const Millis pause = quick ? Millis(80) : Millis(180);
    const Ticket hint = result.position;
    if (request.symbol.trimmed().isEmpty())
        return result;
    // The kind of trade is the request's, else that of the comment that the reply gave back.
    MarketOpenRequest wanted = request;
    if (open_kind_of(wanted.comment).isEmpty())
        wanted.comment = result.comment;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A worker asked to stop, as at closing, gives up the search: nobody waits for it.
        if (queries.client().stop_token().stop_requested())
            break;
        if (attempt > 0 && sleep)
            sleep(pause);
        const auto listed = queries.positions_list(request.symbol);
        // A failed or empty listing uses up a try but does not end the search, as the position may
        // be listed later.
        if (!listed || listed->empty())
            continue;
        // The rows are pointed to inside `listed`, so they are valid only within this try.
        struct Scored {
            int score;
            EpochMillis time;
            const PositionRow* row;
        };
        std::vector<Scored> scored;
        for (const PositionRow& row : *listed) {
            if (const auto score = opened_position_score(row, wanted, hint))
                scored.push_back(
                    {*score, row.time_update_msc ? row.time_update_msc : row.time_msc, &row});
        }
        if (scored.empty())
            continue;
        // Between equal scores the row with the latest update wins, or the latest opening where no
        // update time is known.
        std::ranges::sort(scored, [](const Scored& a, const Scored& b) {
            return a.score != b.score ? a.score > b.score : a.time > b.time;
        });
        // Below 8 little more than symbol and side agrees, for instance 2 for a roughly equal
        // volume. Such a row is taken only when it is the sole candidate; else the next try may
        // show a better one.
        if (scored.front().score < 8 && scored.size() != 1)
            continue;
        const PositionRow& row = *scored.front().row;
        result.row = row;
        result.position = row.ticket ? row.ticket : result.position;
        // A row that names no side leaves the requested one: no mismatch is made up.
        result.side = known_side(row).value_or(request.side);
        if (row.volume > 0)
            result.volume = row.volume;
        if (row.price_open > 0)
            result.price_open = row.price_open;
        // Unlike the volume and the price, the levels are taken even at 0, because that says that
        // the position has none.
        result.sl = row.sl;
        result.tp = row.tp;
        if (row.time_msc > 0)
            result.time_msc = row.time_msc;
        if (!row.comment.isEmpty())
            result.comment = row.comment;
        return result;
    }
    // When no row was accepted, the result goes back with what the reply and the request gave.
    return result;
}

TradeEngineResult<MarketOpenResult> open_market_position(const AccountTrading& trading,
                                                         const MarketOpenRequest& request,
                                                         const Sleeper& sleep) {
    const double price = std::abs(request.expected_price);
    const double sl = std::abs(request.expected_sl), tp = std::abs(request.expected_tp);
    OrderRequest order{.symbol = request.symbol,
                       .kind = request.side == Side::Buy ? OrderKind::Buy : OrderKind::Sell,
                       .volume = request.volume,
                       .comment = request.comment};
    // Zero means not given, so it is left absent in the order instead of being sent as a value.
    if (price > 0)
        order.price = price;
    if (sl > 0)
        order.sl = sl;
    if (tp > 0)
        order.tp = tp;
    const auto reply = trading.order_create(order);
    // The error is passed on whole, as its delivery tells the caller whether the order may have
    // been carried out.
    if (!reply)
        return std::unexpected(reply.error());
    const bool described = order_result_has_live_position_snapshot(reply->fields);

    MarketOpenResult result;
    result.reply = *reply;
    result.position = reply->position;
    // The side can be dereferenced untested, since `described` is true only when reply_side found
    // one.
    result.side = described ? *reply_side(reply->fields) : request.side;
    result.volume = reply->volume > 0 ? reply->volume : request.volume;
    result.price_open = reply->price > 0 ? reply->price : price;
    result.sl = reply->sl > 0 ? reply->sl : sl;
    result.tp = reply->tp > 0 ? reply->tp : tp;
    result.comment = reply->comment.isEmpty() ? request.comment : reply->comment;
    const Json& fields = reply->fields;
    // `time_msc` is in milliseconds already, while `time` is in seconds and may have a fraction:
    // 1700000000.25 becomes 1700000000250.
    if (const auto time = as_integer(field(fields, "time_msc")); time && *time > 0)
        result.time_msc = *time;
    else if (const auto seconds = as_number(field(fields, "time")); seconds && *seconds > 0)
        result.time_msc = static_cast<EpochMillis>(*seconds * 1000);
    // A reply that describes the position is taken as it is; else the ticket, when the reply
    // names one, finds it at once.
    if (!described)
        result = find_opened_position(trading.queries(), request, std::move(result), sleep);
    // On a netting account, buying 1 lot against an open sell of 3 leaves a sell of 2. The buy's
    // stop-loss would be on the wrong side of the price for it, so the result only records that it
    // was not applied.
    if (result.side != request.side) {
        result.direction_mismatch = true;
        if (sl > 0 && result.position > 0) {
            result.sl_apply_skipped = true;
            result.sl_apply_error = "Order updated an existing opposite-side netting position; "
                                    "requested SL was not applied.";
        }
    }
    return result;
}

} // namespace morvane
