/*
 * Tests the provisional tickets and records, the latency trace file and session_tail, with
 * FakeClock supplying exact times. Records go in through add_provisional_visual and leave through
 * clear_matching_provisional_visuals, which reports each dropped ticket to the PositionLineRemoval
 * set beforehand. A context has to be added before a trace call can report elapsed time for its
 * ticket.
 */
#include "trading/lines/classic_latency.h"

#include "base/core/files.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/sandbox.h"

#include <QFile>

namespace morvane {
namespace {

const MonitorAccountKey ACCOUNT = "trade-account:morvane:remote:4";

// Keeps the tickets in call order and ignores the account, so the assertions check the order of
// removal as well as its content.
class RecordingRemoval final : public PositionLineRemoval {
public:
    void remove_position_lines(Ticket ticket, const std::optional<MonitorAccountKey>&) override {
        removed.push_back(ticket);
    }
    std::vector<Ticket> removed;
};

PositionRow live(Ticket ticket, const char* symbol, Side side, double volume) {
    return {.ticket = ticket, .symbol = symbol, .side = side, .volume = volume};
}

TEST(ClassicLatency, AProvisionalTicketComesFromItsSeedAndStaysInItsRange) {
    EXPECT_EQ(classic_provisional_ticket("abc"), classic_provisional_ticket(" abc "));
    EXPECT_NE(classic_provisional_ticket("abc"), classic_provisional_ticket("abd"));
    for (const QString& seed : {QString("abc"), QString(), QString("trace-17")}) {
        const Ticket ticket = classic_provisional_ticket(seed);
        // The range is half open: the base itself is allowed, base plus span is not.
        EXPECT_GE(ticket, PROVISIONAL_TICKET_BASE);
        EXPECT_LT(ticket, PROVISIONAL_TICKET_BASE + PROVISIONAL_TICKET_SPAN);
    }
}

TEST(ClassicLatency, AProvisionalRecordGoesWhenItsPositionAppearsOrItIsTooOld) {
    FakeClock clock;
    ClassicLatency latency(clock);
    RecordingRemoval removal;
    latency.set_line_removal(&removal);
    const EpochMillis now = clock.now_ms();
    // Fills in what a record leaves out, so each line below states just what sets its case apart;
    // a created_ms of 0 becomes now.
    const auto add = [&](Ticket ticket, ProvisionalVisual record) {
        record.symbol = text_or(record.symbol, "eurusd");
        record.side = text_or(record.side, "buy");
        record.created_ms = record.created_ms ? record.created_ms : now;
        latency.add_provisional_visual(ticket, std::move(record));
    };
    // One millisecond past the 20-second limit. No live buy of 0.2 exists, so age alone removes
    // this record.
    add(1, {.volume = 0.2, .created_ms = now - 20'001});             // too old
    add(2, {.volume = 0.2, .created_ms = now - 19'999});             // waits
    add(3, {.account_key = "trade-account:other", .volume = 0.1});   // another account's
    add(4, {.volume = 0.1, .known_live_tickets = {70, 50}});         // only a known position
    add(5, {.account_key = ACCOUNT, .side = "sell", .volume = 0.1}); // no sell among them
    add(6, {.volume = 0.3});                                         // a position of another volume
    // The row with ticket 0 agrees with record 6 in symbol, side and volume 0.3, yet the record
    // stays: a row without a ticket counts as no position.
    latency.clear_matching_provisional_visuals(
        ACCOUNT,
        std::vector{live(50, "EURUSD", Side::Buy, 0.1), live(51, "GBPUSD", Side::Buy, 0.1),
                    live(52, "EURUSD", Side::Sell, 0.2), live(0, "EURUSD", Side::Buy, 0.3)});
    EXPECT_EQ(removal.removed, (std::vector<Ticket>{1}));
    std::vector<Ticket> left;
    for (const auto& [ticket, record] : latency.provisional_visuals())
        left.push_back(ticket);
    EXPECT_EQ(left, (std::vector<Ticket>{2, 3, 4, 5, 6}));

    // Without a volume a position matches on its symbol and side.
    latency.clear_matching_provisional_visuals(std::nullopt,
                                               std::vector{live(60, "eurusd", Side::Buy, 0)});
    // The list still starts with 1 from the first call. With no account given, record 3 of the
    // other account now matches too, ticket 60 is not among record 4's known tickets, and record 5
    // stays because it is a sell.
    EXPECT_EQ(removal.removed, (std::vector<Ticket>{1, 2, 3, 4, 6}));
}

TEST(ClassicLatency, TheTraceTellsTheMillisecondsSinceTheAction) {
    const QTemporaryDir home;
    const ScopedEnvironment home_variable("HOME", home.path().toUtf8());
    const QString file = diagnosis_file("magic_command_trace.log");
    FakeClock clock;
    ClassicLatency latency(clock);
    latency.add_context(77, {.trace_id = "t-1", .started = clock.monotonic(), .chart_id = 3});
    clock.advance(1500ms);

    latency.trace("send_result", {{"ticket", 77}});
    // This variable alone does not turn the latency trace on, so the file must still be absent
    // after the second call.
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    latency.trace("send_result", {{"ticket", 77}});
    EXPECT_FALSE(QFile::exists(file));

    const ScopedEnvironment latency_trace("MORVANE_CLASSIC_LATENCY_TRACE", " On ");
    // The ticket may come as text under "order" or inside a list. Ticket 5 has no context, so
    // elapsed time is expected for 77: the 1500 ms the clock was advanced.
    latency.trace("send_result", {{"order", "77"}, {"position_tickets", {77, 5}}, {"token", "x"}});
    latency.trace("apply_result", {{"ticket", 77}, {"trace_id", "mine"}});
    const QStringList lines =
        QString::fromUtf8(read_file(file).value()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const Json first = parse_json_text(lines[0]).value();
    EXPECT_TRUE(has_fields(first, "{'event':'classic_latency_send_result','elapsed_by_ticket_ms':"
                                  "{'77':1500},'trace_id':'t-1','token':null}"));
    // A trace_id passed by the caller wins over the context's "t-1".
    EXPECT_TRUE(has_fields(parse_json_text(lines[1]).value(), "{'trace_id':'mine'}"));
}

TEST(ClassicLatency, ASessionTailNeverHoldsTheToken) {
    // The part from "::" on is dropped and at most the last 16 characters of the rest are kept; a
    // single colon, as in the demo id, does not cut.
    EXPECT_EQ(session_tail("relay-session-0123456789abcdef::secret-token-value"),
              "0123456789abcdef");
    EXPECT_EQ(session_tail("short::tok"), "short");
    EXPECT_EQ(session_tail("demo:1001"), "demo:1001");
}

} // namespace
} // namespace morvane
