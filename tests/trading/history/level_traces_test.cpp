/*
 * Feeds live positions and level modifications to LevelTraces and checks the history of stop and
 * target moves it keeps for each account and ticket. Polls go in through track, modifications
 * through record_trade_level_modify_result, and the result is read back as a histogram cell, as
 * the raw trace or as the JSON document in the state store. The clock is a fake one that the tests
 * move by hand, since recorded times and the wait after a modification depend on it. Further tests
 * put damaged or older documents in the store, or take its table away, and check what is read and
 * written afterwards.
 */
#include "data/storage/sql.h"
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/temporary_store.h"
#include "trading/history/level_traces.h"

namespace morvane {
namespace {

const MonitorAccountKey ACCOUNT = "trade-account:morvane:demo:1001";
// The marks of a histogram: the dash is the first level set, the arrows are moves that were better
// or worse for the position. A removal shows as an asterisk.
const QString DASH = QString::fromUtf8("–");
const QString UP = QString::fromUtf8("↑");
const QString DOWN = QString::fromUtf8("↓");

// A level of 0 means that none is set. The opening time has 123 odd milliseconds so that the
// fields in seconds and in milliseconds can be told apart.
PositionRow position(Ticket ticket, Side side, double sl, double tp = 0) {
    return {.ticket = ticket,
            .symbol = "eurusd",
            .side = side,
            .volume = 0.1,
            .sl = sl,
            .tp = tp,
            .time_msc = 1'700'000'000'123};
}

class LevelTracesTest : public testing::Test {
protected:
    // A second LevelTraces over the same store acts as a new start of the program: it knows only
    // what has been flushed. The formatter prints the raw milliseconds, so tooltips can be
    // compared exactly.
    LevelTraces make() {
        return LevelTraces(store->state(), clock,
                           [](EpochMillis t) { return QString("t%1").arg(t); });
    }
    // Each poll comes a second after the one before.
    void poll(const std::vector<PositionRow>& positions) {
        clock.advance(1s);
        traces.track(ACCOUNT, positions);
    }
    // The flush comes first because changes may still be held in memory. Tests that write through
    // a LevelTraces of their own also read with this, and count on the fixture's instance leaving
    // that document alone.
    Json stored() {
        traces.flush();
        return parse_json_text(store->state().get_state(LevelTraces::STATE_KEY).value()).value();
    }
    // The fallback is the count of moves on the trade's own row, shown when there is no trace.
    LevelHistogramCell sl_cell(Ticket ticket, int fallback = 0) {
        return traces.cells_for(ACCOUNT, {.position = ticket, .sl_move_count = fallback}).sl;
    }
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void run_sql(const char* script) {
        ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) { sql.run_script(script); })));
    }

    // The order matters: the store is built with the clock, and make() uses both.
    FakeClock clock;
    TemporaryStore store{clock};
    LevelTraces traces = make();
};

TEST_F(LevelTracesTest, EachMoveIsBetterOrWorseForTheSideOfThePosition) {
    for (const auto& [side, wanted] :
         {std::pair{Side::Buy, DASH + " " + UP + " " + DOWN + " (2)"},
          std::pair{Side::Sell, DASH + " " + DOWN + " " + UP + " (2)"}}) {
        const Ticket ticket = side == Side::Buy ? 1 : 2;
        // Five polls give three events. The 0.0 is not taken as a removal and 1.082 + 1e-12 is no
        // move, so what remains is 1.08 set, 1.082 and 1.081. For a buy that is better, then
        // worse; for a sell the reverse. The count of 2 leaves the first setting out.
        for (const double sl : {1.08, 0.0, 1.082, 1.082 + 1e-12, 1.081})
            poll({position(ticket, side, sl)});
        EXPECT_EQ(sl_cell(ticket).text, wanted);
        EXPECT_EQ(sl_cell(ticket).count, 2);
    }
    const Json trace = traces.trace(ACCOUNT, 1);
    EXPECT_TRUE(has_fields(trace, "{'id':1,'symbol':'EURUSD','side':'buy','open_time':1700000000,"
                                  "'open_time_msc':1700000000123,'last_live_sl':1.081,"
                                  "'tp_histogram_tooltip':'No recorded levels.'}"));
    // The times show which polls were recorded: the first, third and fifth, each poll being a
    // second after the last. The buy is polled first, so its times start one second after the
    // clock's start.
    EXPECT_EQ(sl_cell(1).tooltip,
              QString("1. Set t%1 -> 1.08\n2. Better t%2 -> 1.082\n3. Worse t%3 -> 1.081")
                  .arg(FakeClock::DEFAULT_START * 1000 + 1000)
                  .arg(FakeClock::DEFAULT_START * 1000 + 3000)
                  .arg(FakeClock::DEFAULT_START * 1000 + 5000));
    // What was written is what a new start reads.
    EXPECT_EQ(field(stored(), "accounts")[ACCOUNT.toStdString()]["1"], trace);
    // Works only because stored() has just flushed; the new instance reads the trace from the
    // store.
    EXPECT_EQ(make().cells_for(ACCOUNT, {.position = 1}).sl, sl_cell(1));
}

TEST_F(LevelTracesTest, AModificationIsNotUndoneByAPollThatHasNotSeenItYet) {
    poll({position(5, Side::Buy, 1.08)});
    // This records the move to 1.085 at once and opens a window in which live rows with another
    // level are not believed. Without it the next poll, still at 1.08, would add a false move
    // back.
    traces.record_trade_level_modify_result(ACCOUNT, {}, 5, 1.085, std::nullopt);
    poll({position(5, Side::Buy, 1.08)});
    // The live row now agrees: no second event is added, and the pending fields are gone from the
    // trace.
    poll({position(5, Side::Buy, 1.085)});
    poll({position(5, Side::Buy, 1.085)});
    EXPECT_EQ(sl_cell(5).text, DASH + " " + UP + " (1)");
    const Json trace = traces.trace(ACCOUNT, 5);
    EXPECT_FALSE(trace.contains("pending_sl_value") || trace.contains("pending_sl_until_ms"));

    // Once the window is over the live rows are believed again.
    traces.record_trade_level_modify_result(ACCOUNT, {}, 5, 1.09, std::nullopt);
    // With the second that poll() adds, the live row comes 8 s after the modification. Its 1.085
    // then counts as a real move down from 1.09, the third move.
    clock.advance(7s);
    poll({position(5, Side::Buy, 1.085)});
    EXPECT_EQ(sl_cell(5).text, DASH + " " + UP + " " + UP + " " + DOWN + " (3)");
}

TEST_F(LevelTracesTest, ARemovalIsRecordedOnceAndOnlyForALevelThatExisted) {
    // Ticket 60 never had a stop, so there is nothing to remove and no event.
    traces.record_trade_level_modify_result(ACCOUNT, {}, 60, 0.0, std::nullopt);
    EXPECT_EQ(sl_cell(60).text, "(0)");
    const std::vector live{position(6, Side::Sell, 1.08)};
    poll(live);
    traces.record_trade_level_modify_result(ACCOUNT, live, 6, 0.0, std::nullopt);
    // A negative level is a removal as much as 0 is. The stop is already gone by now, so neither
    // this call nor the poll at 0 adds a second event.
    traces.record_trade_level_modify_result(ACCOUNT, live, 6, -1.0, std::nullopt);
    poll({position(6, Side::Sell, 0)});
    EXPECT_EQ(sl_cell(6).text, DASH + " * (1)");
    const QStringList lines = sl_cell(6).tooltip.split('\n');
    // ASSERT, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("1. Set ") && lines[0].endsWith(" -> 1.08"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("2. Removed t")) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains("->"));
}

TEST_F(LevelTracesTest, OnlyTheNewestEventsAreKept) {
    // One more level than fits: 1.0 is pushed out and 1.001 becomes the oldest event. It was
    // recorded as better than 1.0, but as the first one kept it must read as "set".
    for (int i = 0; i <= LevelTraces::MAX_EVENTS; ++i)
        poll({position(7, Side::Buy, 1.0 + 0.001 * i)});
    const Json events = traces.trace(ACCOUNT, 7)["sl_events"];
    ASSERT_EQ(events.size(), std::size_t(LevelTraces::MAX_EVENTS));
    EXPECT_EQ(events[0]["value"], 1.001);
    EXPECT_EQ(events[0]["direction"], "set");
}

TEST_F(LevelTracesTest, ClosingKeepsTheTraceAndForgetsTheLiveLevels) {
    poll({position(8, Side::Buy, 1.08, 1.1)});
    traces.record_trade_level_modify_result(ACCOUNT, {}, 8, std::nullopt, 1.2);
    // Ticket 99 has no trace, and closing it must not create one.
    traces.mark_closed(ACCOUNT, {8, 99});
    const Json trace = traces.trace(ACCOUNT, 8);
    // The waiting target of 1.2 is dropped along with the live levels, but its event stays: the
    // cell still shows 1.1 set and one better move.
    EXPECT_TRUE(has_fields(trace, "{'last_live_sl':null,'last_live_tp':null,'pending_tp_value':"
                                  "null,'pending_tp_until_ms':null}"));
    EXPECT_EQ(trace["closed_seen_ms"], clock.now_ms());
    EXPECT_TRUE(traces.trace(ACCOUNT, 99).is_null());
    EXPECT_EQ(traces.cells_for(ACCOUNT, {.position = 8}).tp.text, DASH + " " + UP + " (1)");
}

TEST_F(LevelTracesTest, ATradeWithoutATraceShowsTheCountOfItsRow) {
    EXPECT_EQ(sl_cell(40, 3), (LevelHistogramCell{QString::fromUtf8("… (3)"), 3,
                                                  "Saved histogram is not available for this "
                                                  "older trade yet."}));
    EXPECT_EQ(sl_cell(40), (LevelHistogramCell{"(0)", 0, "No recorded levels."}));
}

TEST_F(LevelTracesTest, StoredDocumentsOfEveryShapeAreReadAndWrittenBackClean) {
    // The modification set 1.085, a live row fell back to 1.08 at 7.5 s after it, and 1.085
    // returned half a second later. That is read as a poll lagging behind, so both live events go
    // and only the modification stays. The last two entries are not usable events and are dropped.
    const QString bounce = "{'sl_events':[{'time_msc':1000,'value':1.085,'direction':'set',"
                           "'source':'modify'},{'time_msc':8500,'value':1.08,'direction':'worse',"
                           "'source':'live'},{'time_msc':9000,'value':1.085,'direction':'better',"
                           "'source':'live'},{'value':'x'},7]}";
    struct Case {
        QString stored;
        QString wanted_accounts;
    };
    // The accounts may stand under "accounts" or directly at the top. A ticket whose trace is not
    // an object is dropped. Under "accounts" a value of 5 for B leaves an empty account, while at
    // the top level neither an empty account nor a number survives.
    for (const auto& [text, wanted] : std::initializer_list<Case>{
             {"{'A':{'3':" + bounce + "}}", "{'A':{'3':1}}"},
             {"{'accounts':{'A':{'3':" + bounce + ",'4':[1]},'B':5}}", "{'A':{'3':1},'B':{}}"},
             {"{'accounts':[1]}", "{}"},
             {"{'A':{},'B':2}", "{}"},
             {"[1,2]", "{}"},
             {"not json", "{}"},
         }) {
        // This one text goes in as it stands, since it has to reach the reader unparsable.
        const QString stored_text = text == "not json" ? text : json_text(json_literal(text));
        ASSERT_TRUE(succeeded(store->state().set_state(LevelTraces::STATE_KEY, stored_text)));
        LevelTraces reader = make();
        const Json bounced = reader.trace("A", 3);
        (void)reader.trace("A", 1); // Any use reads the document.
        reader.flush();
        Json accounts = field(stored(), "accounts");
        // Each trace is replaced by 1, so the comparison covers only which accounts and tickets
        // remain. The name traces is the loop's own here and hides the fixture's member.
        for (auto& [account, traces] : accounts.items())
            for (auto& [ticket, trace] : traces.items())
                trace = 1;
        EXPECT_EQ(accounts, json_literal(wanted)) << text.toStdString();
        // Only the first two documents hold a trace for ticket 3.
        if (bounced.is_object()) {
            ASSERT_EQ(bounced["sl_events"].size(), 1u) << bounced;
            EXPECT_TRUE(has_fields(bounced["sl_events"][0], "{'value':1.085,'source':'modify'}"));
        }
    }
}

// Summing up a stored trace compares what it renders with what is stored, field by field: events
// that differ in any detail are written back clean, and so is a summary of the wrong type.
TEST_F(LevelTracesTest, StoredEventsThatDifferInAnyDetailAreWrittenBackClean) {
    const QString first = "{'time_msc':1000,'value':1.08,'direction':'set','source':'live'}";
    const QString second = "{'time_msc':2000,'value':1.09,'direction':'better','source':'live'}";
    // Each variant must come back as the first one. A direction is worked out anew from the
    // values, so "worse" for a buy going from 1.08 to 1.09 becomes "better"; a missing source
    // becomes "live"; case, blanks, field order and extra fields are put right.
    for (const QString& stored_second : {
             second,
             QString("{'time_msc':2000,'value':1.09,'direction':'better','source':'LIVE '}"),
             QString("{'time_msc':2000,'value':1.09,'direction':' Better','source':'live'}"),
             QString("{'time_msc':2000,'value':1.09,'direction':'worse','source':'live'}"),
             QString("{'source':'live','time_msc':2000,'value':1.09,'direction':'better'}"),
             QString("{'time_msc':2000,'value':1.09,'direction':'better','source':'live','n':1}"),
             QString("{'time_msc':2000,'value':1.09,'source':'live'}"),
             QString("{'time_msc':2000,'value':1.09,'direction':'better','origin':'live'}"),
         }) {
        // The 5 stands where a text belongs, so the summary has to be made again even when the
        // events are already in order.
        const Json document =
            json_literal("{'accounts':{'A':{'3':{'side':'buy','sl_events':[" + first + "," +
                         stored_second + "],'sl_histogram_text':5}}}}");
        ASSERT_TRUE(
            succeeded(store->state().set_state(LevelTraces::STATE_KEY, json_text(document))));
        LevelTraces reader = make();
        const Json trace = reader.trace("A", 3);
        // Compared as text, which tells the fields' order too.
        EXPECT_EQ(json_text(trace["sl_events"]),
                  json_text(json_literal("[" + first + "," + second + "]")))
            << stored_second.toStdString();
        EXPECT_EQ(as_text(trace["sl_histogram_text"]), DASH + " " + UP + " (1)");
        reader.flush();
        // What was written back must equal what was served, field order included.
        EXPECT_EQ(json_text(field(stored(), "accounts")["A"]["3"]), json_text(trace));
    }
}

TEST_F(LevelTracesTest, StoredTimesAgesApartAreNoBounce) {
    // The gap between 0 and the lowest 64-bit value does not fit in 64 bits. The levels go 1.085,
    // 1.08, 1.085 as in a bounce, but a difference that overflowed must not pass for a short one:
    // all three events stay.
    const Json document = json_literal(
        "{'A':{'3':{'side':'buy','sl_events':[{'time_msc':-9223372036854775808,'value':1.085,"
        "'source':'modify'},{'time_msc':0,'value':1.08,'source':'live'},"
        "{'time_msc':-9223372036854775808,'value':1.085,'source':'live'}]}}}");
    ASSERT_TRUE(succeeded(store->state().set_state(LevelTraces::STATE_KEY, json_text(document))));
    EXPECT_EQ(make().trace("A", 3)["sl_events"].size(), 3u);
}

TEST_F(LevelTracesTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
    poll({position(1, Side::Buy, 1.08)});
    traces.flush();
    // Renaming the table makes every read and write of the state fail without losing its content.
    run_sql("ALTER TABLE app_state RENAME TO app_state_away");
    LevelTraces later = make();
    later.track(ACCOUNT, std::vector{position(2, Side::Buy, 1.5)});
    later.record_trade_level_modify_result(ACCOUNT, {}, 2, 1.6, std::nullopt);
    // The trace of ticket 1 is in the store but cannot be read, so the cell falls back to the
    // count of the row.
    EXPECT_EQ(later.cells_for(ACCOUNT, {.position = 1, .sl_move_count = 2}).sl.count, 2);
    run_sql("ALTER TABLE app_state_away RENAME TO app_state");

    // With the table back, this call reads the document and adds to it. Ticket 2 was tracked while
    // the read failed and is not kept; had it been written then, ticket 1 would have been lost.
    later.track(ACCOUNT, std::vector{position(3, Side::Buy, 1.7)});
    later.flush();
    const Json accounts = field(stored(), "accounts")[ACCOUNT.toStdString()];
    EXPECT_TRUE(accounts.contains("1") && accounts.contains("3")) << accounts;
    EXPECT_FALSE(accounts.contains("2"));
}

} // namespace
} // namespace morvane

namespace morvane {
namespace {

// Only the traces that change are handed to the store's writer, which joins them with the texts it
// keeps: what it writes must still be the whole document, in its order.
TEST_F(LevelTracesTest, EachWriteIsTheWholeDocumentInItsOrder) {
    // The quotes and the letter outside ASCII check that account names are escaped in the joined
    // text as they are by the JSON writer.
    const MonitorAccountKey other = QString::fromUtf8("trade-account:zürich:\"live\":7");
    ASSERT_TRUE(succeeded(store->state().set_state(
        LevelTraces::STATE_KEY,
        json_text(
            json_literal("{'accounts':{'A':{'9':{'id':9,'note':'kept','sl_events':[]}}}}")))));
    LevelTraces reader = make();
    reader.track(ACCOUNT,
                 std::vector{position(3, Side::Buy, 1.08), position(1, Side::Sell, 1.2, 1.0)});
    reader.track(other, std::vector{position(2, Side::Buy, 1.5)});
    reader.track(ACCOUNT, std::vector{position(3, Side::Buy, 1.09)});
    reader.record_trade_level_modify_result(other, {}, 2, 1.55, 1.7);
    reader.track(ACCOUNT, std::vector{position(4, Side::Sell, 1.3)});
    reader.mark_closed(ACCOUNT, {3});
    // Account A is changed last but must keep its place at the front, where the stored document
    // had it.
    reader.track("A", std::vector{position(9, Side::Buy, 2.0)});
    reader.flush();

    Json wanted = {{"accounts", Json::object()}};
    // The expected order is that of first appearance, for accounts and for tickets alike: 3 and 1
    // came in one poll, 4 later.
    for (const auto& [account, tickets] : {std::pair{QString("A"), std::vector<Ticket>{9}},
                                           std::pair{ACCOUNT, std::vector<Ticket>{3, 1, 4}},
                                           std::pair{other, std::vector<Ticket>{2}}})
        for (const Ticket ticket : tickets)
            wanted["accounts"][account.toStdString()][std::to_string(ticket)] =
                reader.trace(account, ticket);
    const QString text = store->state().get_state(LevelTraces::STATE_KEY).value();
    EXPECT_EQ(text, json_text(wanted));
    EXPECT_EQ(reader.trace("A", 9)["note"], "kept");
    EXPECT_EQ(make().trace(other, 2), reader.trace(other, 2));
}

} // namespace
} // namespace morvane
