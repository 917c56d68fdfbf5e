/*
 * Checks how a remembered partial close keeps a position on show at its remaining volume while the
 * broker's lists disagree. The holds are tried alone, then through the steps that compare an
 * earlier position list with a new one, then through the stream reducer. Each of these tests
 * builds its own fake clock, so a hold ends when the test moves that clock or passes a later time.
 * The last test is a table for a separate function that moves the times of provisional rows onto
 * the broker's clock.
 */
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/testing.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/partial_close_holds.h"

namespace morvane {
namespace {

const QString KEY = "trade-account:broker:12";

// Ticket and volume go both into the typed members and into the raw fields, because the tests read
// a held row through either of them.
PositionRow row(Ticket ticket, double volume) {
    return {.ticket = ticket,
            .symbol = "EURUSD",
            .volume = volume,
            .price_open = 1.1,
            .fields = {{"ticket", ticket}, {"volume", volume}}};
}

TEST(PartialCloseHolds, AreFoundByTicketAndLastAtLeastHalfASecond) {
    FakeClock clock;
    PartialCloseHolds holds(clock);
    // Ticket 0 names no position, and a remaining volume of zero or less leaves nothing to show,
    // so none of these three calls may store an entry.
    holds.remember_broker_partial_close_hold(KEY, 0, 0.7);
    holds.remember_broker_partial_close_hold(KEY, 5, 0); // A full close holds nothing.
    holds.remember_broker_partial_close_hold(KEY, 6, -1);
    EXPECT_EQ(holds.stored_entries(), 0u);

    // The 100 ms asked for is raised to the minimum of 500 ms, which is why the expected end is
    // now plus 500.
    holds.remember_broker_partial_close_hold(KEY, 7, 0.7, 100ms);
    const EpochMillis until = clock.now_ms() + 500;
    // The account in this lookup differs from the one the hold was stored under. The ticket alone
    // finds it, and the result still names the account that set it.
    const auto found = holds.broker_partial_close_hold_for("trade-account:broker:99", 7);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->until_ms, until);
    EXPECT_DOUBLE_EQ(found->expected_volume, 0.7);
    EXPECT_EQ(found->account_key, KEY);
    // The end is inclusive: at exactly this time the hold still counts, and one millisecond later
    // it is gone.
    EXPECT_TRUE(holds.broker_partial_close_hold_for({}, 7, until));
    // One hold takes up three entries, so the later count of zero shows that expiry removes all of
    // them and not just the one that was looked up.
    EXPECT_EQ(holds.stored_entries(), 3u);
    EXPECT_FALSE(holds.broker_partial_close_hold_for({}, 7, until + 1));
    EXPECT_EQ(holds.stored_entries(), 0u);

    holds.remember_broker_partial_close_hold(KEY, 8, 0.2);
    // The clock does not move between these calls, so only the clearing can explain the missing
    // hold.
    holds.clear_broker_partial_close_hold(KEY, 8);
    EXPECT_FALSE(holds.broker_partial_close_hold_for(KEY, 8));
}

TEST(PartialCloseHolds, TheLiveApplyShowsHeldPositions) {
    FakeClock clock;
    PartialCloseHolds holds(clock);
    std::set<Ticket> visual;
    // Captures the set by reference, so assigning to it later changes the answer without building
    // the steps again.
    const VisualOpenHold visual_open = [&](const QString&, Ticket ticket) {
        return visual.contains(ticket);
    };
    PartialHoldSteps steps(holds, visual_open);

    // 0.3 of 1.0 closed: a poll without the ticket shows it at 0.7, and it does not count closed.
    holds.remember_broker_partial_close_hold(KEY, 1, 0.7);
    // The earlier rows come first and the polled ones second. The held row is added after the
    // polled row of ticket 2, so it is found at index 1.
    auto held = *steps.positions_with_partial_holds(KEY, {row(1, 1.0), row(2, 1.0)}, {row(2, 1.0)});
    ASSERT_EQ(held.positions.size(), 2u);
    EXPECT_DOUBLE_EQ(held.positions[1].volume, 0.7);
    EXPECT_TRUE(has_fields(held.positions[1].fields,
                           "{'partial_close_pending': true, 'qty': 0.7, 'id': '1'}"));
    // The raw set holds whatever the poll left out. The effective set is what remains of it once
    // held tickets are taken away, here nothing.
    EXPECT_EQ(held.raw_closed_tickets, (std::set<Ticket>{1}));
    EXPECT_TRUE(held.effective_closed_tickets.empty());
    // The hold was set without a duration and lasts five seconds. Since its end is inclusive, 5000
    // ms would still keep the row, and 5001 ms is the first moment that lets it go.
    clock.advance(5001ms);
    held = *steps.positions_with_partial_holds(KEY, {row(1, 1.0), row(2, 1.0)}, {row(2, 1.0)});
    EXPECT_EQ(held.effective_closed_tickets, (std::set<Ticket>{1}));

    // An empty poll just after an open keeps the opened rows while their visual hold lasts.
    visual = {3};
    // Both tickets are missing from the poll, but only ticket 3 has a visual hold. Ticket 4
    // therefore counts as closed at once, while 3 stays and is reported as held.
    held = *steps.positions_with_partial_holds(KEY, {row(3, 1.0), row(4, 1.0)}, {});
    ASSERT_EQ(held.positions.size(), 1u);
    EXPECT_TRUE(has_fields(held.positions[0].fields, "{'visual_open_hold_pending': true}"));
    EXPECT_EQ(held.effective_closed_tickets, (std::set<Ticket>{4}));
    EXPECT_EQ(held.held_closed_tickets, (std::set<Ticket>{3}));
}

// The gateway stamps its lists on its own clock, which may be a minute off; a hold set here lasts
// its five seconds on this machine's clock all the same.
TEST(PartialCloseHolds, AStreamJudgesThemByThisMachinesClock) {
    // Both directions matter. Judged by a stamp one minute ahead, the hold would end at once, and
    // by one a minute behind it would outlive its five seconds.
    for (const Millis skew : {60000ms, -60000ms}) {
        FakeClock clock;
        BrokerTime broker_time{clock};
        PartialCloseHolds holds(clock);
        StreamReducerLookups lookups;
        GatewayStreamReducer reducer{{clock, broker_time, holds, lookups}};
        // Builds the event at the moment of the call, with the skewed gateway time beside the
        // local arrival time, and returns what the reducer makes of it.
        const auto list_of = [&](Json rows) {
            const Json event = {{"type", "positions.snapshot"},
                                {"positions", std::move(rows)},
                                {"positions_authoritative", true},
                                {"positions_scope", "account"},
                                {"updated_at_ms", clock.now_ms() + skew.count()},
                                {"received_at_ms", clock.now_ms()}};
            return reducer.broker_gateway_reduce_stream_events(
                "broker-gateway:s1", KEY, 0, {std::make_shared<const Json>(event)}, {});
        };
        // The reducer has to see the open position first, because the empty lists that follow
        // carry no row from which it could be shown.
        list_of(Json::array({json_literal("{'ticket': 1, 'symbol': 'EURUSD', 'type': 0, "
                                          "'volume': 1.0, 'price_open': 1.1}")}));
        holds.remember_broker_partial_close_hold(KEY, 1, 0.7);
        clock.advance(1s);
        const auto held = list_of(Json::array());
        ASSERT_EQ(held.positions.size(), 1u) << skew.count();
        EXPECT_DOUBLE_EQ(held.positions[0].volume, 0.7) << skew.count();
        // Together with the first second this makes six since the hold was set, so the next empty
        // list removes the position.
        clock.advance(5s);
        EXPECT_TRUE(list_of(Json::array()).positions.empty()) << skew.count();
    }
}

// A time is shifted by the offset when that brings it nearer to the broker's present, which is UTC
// now plus the offset. With an offset of 300 s, a stamp one second before UTC now is 301 s away
// from it and only 1 s after the shift, so it moves. A stamp already at the broker's present would
// end 300 s off, so it stays.
TEST(ProvisionalTimes, AreRebasedOnlyWhenThatBringsThemNearer) {
    const EpochMillis utc_now = 1'768'392'000'000;
    const Json three_hours = json_literal("{'broker_utc_offset_sec': 10800}");
    const Json five_minutes = json_literal("{'broker_utc_offset_sec': 300}");
    const Json provisional = json_literal("{'confirmation_source': 'dealer_send'}");
    struct Case {
        const char* name;
        Json row;
        Json context;
        std::optional<EpochMillis> time_msc; // None: unchanged.
    };
    // Takes the row by value, so the shared provisional row is not changed by the cases built from
    // it.
    const auto stamped = [&](Json row, EpochMillis ms) {
        row["time_msc"] = ms;
        return row;
    };
    // A provisional row without a time gets the broker's present. An unreadable time_msc gives way
    // to the seconds in time. The two huge offsets overflow at different steps: the first when
    // turned into milliseconds, the second, which still fits after that, when UTC now is added.
    const std::vector<Case> cases = {
        {"no time", provisional, three_hours, utc_now + 10'800'000},
        {"UTC now", stamped(provisional, utc_now), three_hours, utc_now + 10'800'000},
        {"already in broker time", stamped(provisional, utc_now + 10'800'000), three_hours, {}},
        {"small offset, broker time", stamped(provisional, utc_now + 300'000), five_minutes, {}},
        {"small offset, UTC", stamped(provisional, utc_now - 1000), five_minutes,
         utc_now + 299'000},
        {"not provisional", json_literal("{'time': 1768392000}"), three_hours, {}},
        {"no offset", stamped(provisional, utc_now), Json::object(), {}},
        {"an offset beyond milliseconds",
         stamped(provisional, utc_now),
         json_literal("{'broker_utc_offset_sec': 9223372036854775807}"),
         {}},
        {"a broker clock beyond milliseconds",
         stamped(provisional, utc_now),
         json_literal("{'broker_utc_offset_sec': 9223372036854775}"),
         {}},
        {"by its comment", stamped(json_literal("{'comment': 'Morvane-Magic'}"), utc_now),
         three_hours, utc_now + 10'800'000},
        {"by a skipped lookup", stamped(json_literal("{'position_lookup_skipped': true}"), utc_now),
         three_hours, utc_now + 10'800'000},
        {"unreadable time_msc",
         json_literal("{'confirmation_source': 'dealer_send', 'time_msc': 'n/a', "
                      "'time': 1768391940}"),
         three_hours, utc_now - 60'000 + 10'800'000},
        {"seconds",
         json_literal("{'deal_perform': 1, 'confirmation_source': 'deal_perform', "
                      "'time': 1768392000}"),
         three_hours, utc_now + 10'800'000},
    };
    for (const Case& c : cases) {
        const Json rebased =
            broker_gateway_rebase_provisional_position_time(c.row, c.context, utc_now, 0);
        if (!c.time_msc) {
            // The whole row is compared, so an unchanged time with an added field would fail as
            // well.
            EXPECT_EQ(rebased, c.row) << c.name;
            continue;
        }
        // Both time fields have to move together, or readers of seconds and readers of
        // milliseconds would disagree about the same row.
        EXPECT_EQ(as_integer(field(rebased, "time_msc")), *c.time_msc) << c.name;
        EXPECT_EQ(as_integer(field(rebased, "time")), *c.time_msc / 1000) << c.name;
    }
}

} // namespace
} // namespace morvane
