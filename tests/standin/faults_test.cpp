/*
 * Checks that a scripted fault tied to a query parameter is spent only by requests carrying that
 * value, while one without a parameter applies to whichever symbol is asked for.
 */
#include "standin/faults.h"

#include "support/testing.h"

namespace morvane::standin {
namespace {

Request history_of(const QString& symbol) {
    Request request;
    request.path = "/api/proxy/history/day";
    request.query.addQueryItem("symbol", symbol);
    return request;
}

TEST(FaultScript, AFaultForOneSymbolLeavesTheOthersAnswered) {
    FaultScript faults;
    faults.add_for_parameter("/api/proxy/history", "symbol", ":EURUSD", fault::Stall{}, 2);
    EXPECT_FALSE(faults.take(history_of(":BTCUSD")));
    // A bare path carries no symbol, so it neither matches nor uses up one of the two stalls.
    EXPECT_FALSE(faults.take("/api/proxy/history/day"));
    EXPECT_TRUE(faults.take(history_of(":EURUSD")));
    EXPECT_TRUE(faults.take(history_of(":EURUSD")));
    EXPECT_FALSE(faults.take(history_of(":EURUSD")));

    // Both stalls are spent by now, so only this drop can answer the next request.
    faults.add("/api/proxy/history", fault::Drop{});
    EXPECT_TRUE(faults.take(history_of(":BTCUSD")));
}

} // namespace
} // namespace morvane::standin
