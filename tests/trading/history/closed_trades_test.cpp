/*
 * Checks how closed_trades_from_deals() folds a flat list of JSON deals into rows, one for each
 * lifecycle closed within a range. Table cases build their deals with deal(), and summaries() runs
 * the conversion and turns each row into one line through summary(), so a whole result compares as
 * a list of strings, order included. Tests on fields that the line leaves out, such as times, risk
 * or the raw reason code, read the rows directly. Deals share position 7 unless a case overrides
 * position_id, so by default they belong to one lifecycle.
 */
#include "support/json_literal.h"
#include "trading/history/closed_trades.h"

namespace morvane {
namespace {

constexpr EpochSeconds T = 1'700'000'000;
constexpr EpochSeconds FROM = T;
// The end is exclusive: a close at T + 86'399 is in the range, one at T + 86'400 is not.
constexpr EpochSeconds TO = T + 86'400;

// One deal in a line: ticket, position, type, entry, volume, price, seconds after T, and more.
Json deal(Ticket ticket, int type, int entry, double volume, double price, int after,
          Json more = Json::object()) {
    // Every deal carries a profit of 1.0, openings too, so the profit in a row's summary tells how
    // many closes were counted: p3 means three closes, with nothing taken from the opening.
    Json record{{"ticket", ticket}, {"position_id", 7},  {"symbol", "eurusd"},
                {"type", type},     {"entry", entry},    {"volume", volume},
                {"price", price},   {"time", T + after}, {"profit", 1.0}};
    // Keys in more replace the defaults, so a case can change the position, add a commission or
    // set the volume to null.
    record.update(more);
    return record;
}

// Eight significant digits hide the floating-point noise of averaged prices and shared
// commissions, so that 1.121 compares equal as text.
QString number(double value) {
    return QString::number(value, 'g', 8);
}

// What a row says, in one line that a table of cases can hold.
QString summary(const ClosedTradeRow& row) {
    // Each partial reads as volume@commission. The final close is not among them: closing 1 lot as
    // 0.3, 0.3 and 0.4 lists two partials.
    QStringList partials;
    for (const PartialClose& close : row.partials)
        partials << number(close.volume) + "@" + number(close.commission);
    // The first arg() fills %1 and the second fills %2 to %9 in a single pass, so a percent sign
    // in an inserted text could not be taken for a placeholder.
    return QString("#%1 %2 v%3 e%4 x%5 c%6 p%7 [%8] %9")
        .arg(row.position)
        .arg(side_name(row.side), number(row.volume), number(row.entry_price),
             number(row.exit_price), number(row.commission), number(row.profit), partials.join(' '),
             deal_reason_label(row.status));
}

QStringList summaries(const std::vector<Json>& deals, EpochSeconds from = FROM,
                      EpochSeconds to = TO) {
    QStringList lines;
    for (const ClosedTradeRow& row : closed_trades_from_deals(deals, from, to))
        lines << summary(row);
    return lines;
}

// The cases cover scaling in, partial closes, reversals, openings before the range and deals that
// lack a price, a volume or a known entry.
TEST(ClosedTrades, EachLifecycleBecomesOneRow) {
    const Json fee{{"commission", -1.0}};
    struct Case {
        const char* what;
        std::vector<Json> deals;
        QStringList wanted;
    };
    // Three parts: the exit is 0.3 × 1.11 + 0.3 × 1.12 + 0.4 × 1.13 = 1.121, and the opening
    // commission of -1 gives each 0.3 close -0.3, leaving -0.4 for the last. Reversal: selling 1.5
    // against a long of 1.0 closes 1.0 and opens a short of 0.5, so the commission of -3 splits
    // into -2 and -1. An entry of 0 means that the opening was not among the deals. A billionth of
    // a lot closes next to nothing, so that position stays open and gives no row.
    for (const auto& [what, deals, wanted] : std::initializer_list<Case>{
             {"scaled in, closed at once",
              {deal(1, 0, 0, 1.0, 1.1, 0), deal(2, 0, 0, 1.0, 1.102, 10),
               deal(3, 1, 1, 2.0, 1.105, 20)},
              {"#7 buy v2 e1.101 x1.105 c0 p1 [] Manual"}},
             {"closed in three parts, the opening commission shared by volume",
              {deal(1, 0, 0, 1.0, 1.1, 0, fee), deal(2, 1, 1, 0.3, 1.11, 10),
               deal(3, 1, 1, 0.3, 1.12, 20), deal(4, 1, 1, 0.4, 1.13, 30)},
              {"#7 buy v1 e1.1 x1.121 c-1 p3 [0.3@-0.3 0.3@-0.3] Manual"}},
             {"partly closed and still open",
              {deal(1, 0, 0, 1.0, 1.1, 0), deal(2, 1, 1, 0.5, 1.2, 5)},
              {}},
             {"scaled in between closes: the entry stays the average at the first close",
              {deal(1, 0, 0, 1.0, 1.1, 0), deal(2, 1, 1, 0.5, 1.12, 10),
               deal(3, 0, 0, 0.5, 1.11, 20), deal(4, 1, 1, 1.0, 1.12, 30)},
              {"#7 buy v1.5 e1.1 x1.12 c0 p2 [0.5@0] Manual"}},
             {"opened before the range: each close is a row of its own",
              {deal(1, 0, 1, 0.2, 1.1, 10, fee), deal(2, 0, 1, 0.3, 1.2, 20, fee)},
              {"#7 sell v0.3 e0 x1.2 c-1 p1 [] Manual", "#7 sell v0.2 e0 x1.1 c-1 p1 [] Manual"}},
             {"reversed: the close bears its share of the commission, the new short the rest",
              {deal(1, 0, 0, 1.0, 1.1, 0), deal(2, 1, 2, 1.5, 1.2, 10, {{"commission", -3.0}}),
               deal(3, 0, 1, 0.5, 1.15, 20)},
              {"#7 sell v0.5 e1.2 x1.15 c-1 p1 [] Manual", "#7 buy v1 e1.1 x1.2 c-2 p1 [] Manual"}},
             {"an opening without a price leaves the average to the priced one",
              {deal(1, 0, 0, 1.0, 0, 0), deal(2, 0, 0, 1.0, 1.2, 10), deal(3, 1, 1, 2.0, 1.3, 20)},
              {"#7 buy v2 e1.2 x1.3 c0 p1 [] Manual"}},
             {"a close without a price counts in the volume, not in the exit",
              {deal(1, 1, 0, 1.0, 1.2, 0), deal(2, 0, 1, 0.5, 0, 10), deal(3, 0, 1, 0.5, 1.1, 20)},
              {"#7 sell v1 e1.2 x1.1 c0 p2 [0.5@0] Manual"}},
             {"unknown entries close against the other side and open otherwise",
              {deal(1, 0, 9, 1.0, 1.1, 0), deal(2, 0, 9, 1.0, 1.3, 5), deal(3, 1, 9, 2.0, 1.4, 10)},
              {"#7 buy v2 e1.2 x1.4 c0 p1 [] Manual"}},
             {"without a volume a deal moves a billionth of a lot",
              {deal(1, 0, 0, 1.0, 1.1, 0), deal(2, 1, 1, 0, 1.2, 5, {{"volume", nullptr}})},
              {}},
         })
        EXPECT_EQ(summaries(deals), wanted) << what;
}

TEST(ClosedTrades, WhatIsNoTradeDealIsPassedOver) {
    // The first five are dropped: two are no objects, one has type 2, one names no position and
    // one has a blank symbol. Tickets 8 and 9 form the one row, though 8 gives its numbers as
    // strings and 9 has a position_id of 0, which gives way to position.
    const std::vector<Json> deals{
        json_literal("[1]"),
        json_literal("'text'"),
        json_literal("{'ticket':5,'type':2,'position_id':7,'symbol':'EURUSD','volume':1,'time':"
                     "1700000001}"),
        json_literal("{'ticket':6,'type':1,'entry':1,'symbol':'EURUSD','volume':1}"),
        json_literal("{'ticket':7,'type':1,'entry':1,'position':7,'symbol':' ','volume':1}"),
        json_literal("{'ticket':'8','type':'0','entry':'0','position':'9','symbol':'xauusd',"
                     "'volume':'0.5','price':'2000.5','time':'1700000010','commission':'abc'}"),
        json_literal("{'ticket':9,'type':1.0,'entry':1,'position_id':0,'position':9,'symbol':"
                     "'XAUUSD','volume':0.5,'price':2010,'time_msc':1700000020500,'swap':'-0.25',"
                     "'profit':'NaN','fee':-0.5}"),
    };
    const auto rows = closed_trades_from_deals(deals, FROM, TO);
    ASSERT_EQ(rows.size(), 1u);
    const ClosedTradeRow& row = rows[0];
    // Unreadable amounts count as zero, here the commission 'abc' and the profit 'NaN', while the
    // fee of -0.5 goes into the commission.
    EXPECT_EQ(summary(row), "#9 buy v0.5 e2000.5 x2010 c-0.5 p0 [] Manual");
    EXPECT_EQ(row.symbol, "XAUUSD");
    EXPECT_EQ(row.swap, -0.25);
    EXPECT_EQ(row.deal_ticket, 9);
    // The opening has just whole seconds, which are scaled to milliseconds; the close has time_msc
    // and keeps its half second.
    EXPECT_EQ(row.open_time_msc, 1'700'000'010'000);
    EXPECT_EQ(row.close_time_msc, 1'700'000'020'500);
    EXPECT_TRUE(closed_trades_from_deals({}, FROM, TO).empty());
}

TEST(ClosedTrades, ATimeBeyondTheRangeOfMillisecondsIsNone) {
    // A thousand times these seconds is 2^64 past a moment of the range.
    const std::vector<Json> deals{
        deal(1, 0, 0, 1, 1.1, 0),
        deal(2, 1, 1, 1, 1.2, 0, {{"time", 18'446'745'773'709'552}}),
        deal(3, 1, 1, 1, 1.2, 0, {{"time_msc", 1.7e308}, {"position_id", 8}}),
    };
    // Unchecked, the product would wrap around to 1'700'000'000'384, which lies between FROM and
    // TO, and the deal would pass for a close 384 ms after T.
    for (const ClosedTradeRow& row : closed_trades_from_deals(deals, FROM, TO))
        EXPECT_NE(row.close_time_msc, 1'700'000'000'384);
}

TEST(ClosedTrades, TheRangeHoldsTheCloseTimeAndRowsComeNewestFirst) {
    // Zero for opened or closed leaves that deal out, so closed_at(1, -100, 0) is a position still
    // open.
    const auto closed_at = [](Ticket position, EpochSeconds opened, EpochSeconds closed) {
        std::vector<Json> deals;
        if (opened)
            deals.push_back(deal(position * 10, 0, 0, 1, 1.1, opened, {{"position_id", position}}));
        if (closed)
            deals.push_back(
                deal(position * 10 + 1, 1, 1, 1, 1.2, closed, {{"position_id", position}}));
        return deals;
    };
    std::vector<Json> deals;
    // Position 1 has no close, and 2 closes exactly at TO, which is outside. Position 4 opened
    // before FROM but counts, as its close is in the last second of the range.
    for (const auto& part : {closed_at(1, -100, 0), closed_at(2, 1, 86'400), closed_at(3, 50, 60),
                             closed_at(4, -10, 86'399), closed_at(5, 30, 40)})
        deals.insert(deals.end(), part.begin(), part.end());
    QStringList ids;
    for (const ClosedTradeRow& row : closed_trades_from_deals(deals, FROM, TO))
        ids << QString::number(row.position);
    // Newest first goes by the opening: 50, 30 and -10 seconds after T. By the close, position 4
    // would lead.
    EXPECT_EQ(ids, QStringList({"3", "5", "4"}));
}

TEST(ClosedTrades, DealsOfOneMomentGoInTicketOrder) {
    // Listed close first; by ticket the opening comes first.
    const std::vector<Json> deals{deal(2, 1, 1, 1, 1.2, 5), deal(1, 0, 0, 1, 1.1, 5)};
    // If the close were taken first, it would find no opening and the entry would read e0.
    EXPECT_EQ(summaries(deals), QStringList({"#7 buy v1 e1.1 x1.2 c0 p1 [] Manual"}));
}

TEST(ClosedTrades, TheCommentSaysWhyItClosedBeforeTheCode) {
    struct Case {
        Json comment;
        int reason;
        DealReason wanted;
    };
    // A recognised comment outranks the code: "tp [1.10500]" with code 4 is a take profit, while
    // "closed by hand" with code 4 falls back to the stop loss. "stops lost" guards against
    // matching "sl" or "stop" loosely. An empty or null comment leaves the decision to the code,
    // and code 7 gives Client.
    for (const auto& [comment, reason, wanted] : std::initializer_list<Case>{
             {"tp [1.10500]", 4, DealReason::TakeProfit},
             {"Take Profit", 0, DealReason::TakeProfit},
             {"#TakeProfit", 0, DealReason::TakeProfit},
             {"[sl 1.09]", 5, DealReason::StopLoss},
             {"stop-loss hit", 0, DealReason::StopLoss},
             {"stops lost", 0, DealReason::Client},
             {"", 7, DealReason::Client},
             {nullptr, 5, DealReason::TakeProfit},
             {"closed by hand", 4, DealReason::StopLoss},
         }) {
        const std::vector<Json> deals{
            deal(1, 0, 0, 1, 1.1, 0),
            deal(2, 1, 1, 1, 1.2, 5, {{"comment", comment}, {"reason", reason}})};
        const auto rows = closed_trades_from_deals(deals, FROM, TO);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, wanted) << comment;
        // The raw code is kept even where the status disagrees with it, or where it is 7.
        EXPECT_EQ(std::to_underlying(rows[0].close_reason), reason);
    }
}

TEST(ClosedTrades, TheRiskComesFromTheOpeningDeals) {
    const std::vector<Json> deals{
        deal(1, 0, 0, 1, 1.1, 0, {{"comment", "opened"}}),
        deal(2, 0, 0, 1, 1.1, 1,
             json_literal("{'riskActual':25,'target_risk':'30','volume_rule':"
                          "'<b>min lot</b>','calculation_ms':''}")),
        deal(3, 1, 1, 2, 1.2, 5, json_literal("{'money_management':{'actual_risk':99}}")),
    };
    const auto rows = closed_trades_from_deals(deals, FROM, TO);
    ASSERT_EQ(rows.size(), 1u);
    // riskActual is stored as actual_risk, the empty calculation_ms is dropped, and the closing
    // deal's 99 is ignored. The target stays the string '30' here, while risk_target below holds
    // it as a number.
    EXPECT_EQ(rows[0].money_management,
              json_literal("{'actual_risk':25,'target_risk':'30','volume_rule':'<b>min lot</b>'}"));
    EXPECT_EQ(rows[0].risk_actual, 25);
    EXPECT_EQ(rows[0].risk_target, 30);
    EXPECT_EQ(rows[0].risk_calculation_ms, 0);
    EXPECT_EQ(rows[0].comment, "opened");

    const std::vector<Json> plain{deal(1, 0, 0, 1, 1.1, 0), deal(2, 1, 1, 1, 1.2, 5)};
    // Without risk fields in the deals the value is null, not an empty object.
    EXPECT_TRUE(closed_trades_from_deals(plain, FROM, TO).at(0).money_management.is_null());
}

} // namespace
} // namespace morvane
