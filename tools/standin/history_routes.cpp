/*
 * Answers a chart's two history requests: the bars it starts or recovers with, and pages of older
 * days. for_pair checks the timeframe, finds the symbol, reads the clock once and hands all three
 * to bootstrap or day_page. Those complete the query, fetch the bars and pack them into a
 * container. Its cursor header is the open time of the oldest bar sent, which is the value
 * day_page takes as before_broker_open_ts.
 */
#include "standin/history_routes.h"

#include "base/core/numbers.h"
#include "data/market/bar_json.h"
#include "data/market/history_container.h"
#include "data/market/timeframe.h"
#include "standin/market/market.h"
#include "standin/market_paths.h"
#include "standin/server.h"

#include <algorithm>

namespace morvane::standin {
namespace {

// Caps one answer: a request for 50,000 bars gets at most 20,000, and a recovery, which gives no
// count, uses the cap itself.
constexpr std::int64_t MAX_BARS = 20'000;

struct HistoryRequest {
    const SymbolHistory& symbol;
    SymbolHistory::Query query;
    Moment now;
};

BrokerSeconds day_of(BrokerSeconds time) {
    return period_start(time, SECONDS_PER_DAY);
}

// 0 unless the parameter is a positive number.
std::int64_t positive_parameter(const Request& request, const QString& name) {
    return std::max<std::int64_t>(0, parse_integer(request.parameter(name)).value_or(0));
}

Response bad_request(const QString& message) {
    return error_response(400, "BAD_REQUEST", message);
}

// A 204 has no body, so the reason travels in a header.
Response no_content(const QByteArray& reason) {
    return {.status = 204, .headers = {{"X-MVN-Reason", reason}}};
}

Response container_response(ContainerKind kind, const QByteArray& media_type, const Json& body,
                            bool has_older, BrokerSeconds next_cursor) {
    return {.headers = {{"Content-Type", media_type},
                        {"X-MVN-Source", "standin"},
                        {"X-MVN-Has-Older", has_older ? "true" : "false"},
                        {"X-MVN-Next-Cursor", QByteArray::number(qint64{next_cursor})}},
            .body = encode_container(kind, body)};
}

// The bar before the given one, when there is any.
std::optional<BrokerBar> bar_before(const HistoryRequest& asked, const CandlePayload& bar) {
    const auto older =
        asked.symbol.bars({.period = asked.query.period, .before = bar.broker_open_ts, .limit = 1},
                          asked.now.broker_ms());
    return older.empty() ? std::nullopt : std::optional(older.front());
}

Response bootstrap(HistoryRequest asked, const Request& request) {
    const bool is_recovery = request.parameter("mode") == "recover";
    const std::int64_t count = is_recovery ? MAX_BARS : positive_parameter(request, "count");
    const BrokerSeconds from = positive_parameter(request, "from_broker_open_ts");
    // Missing, malformed and negative parameters have all become 0 by now, so one comparison
    // covers them.
    if (is_recovery ? from == 0 : count == 0)
        return bad_request("A preload needs a count, and a recovery a time to start from.");
    asked.query.limit = std::min(count, MAX_BARS);
    // Aligning keeps the bar that was open at that time: on five-minute bars 10:07 becomes 10:05,
    // the open of the bar that holds it.
    asked.query.from = is_recovery ? period_start(from, asked.query.period) : 0;

    const Bars bars = client_bars(asked.symbol, asked.query, asked.now);
    if (bars.empty())
        return no_content("no-data");
    const Json body{
        {"bars", bars_to_rows(bars)},
        {"latest_minute", bars_to_rows(client_bars(asked.symbol, {.limit = 1}, asked.now))[0]},
        {"bridge_day_start", day_of(bars.front().broker_open_ts)},
        {"current_day_start", day_of(asked.now.broker_time())},
    };
    return container_response(
        ContainerKind::bootstrap, "application/vnd.morvane.history-bootstrap.v1+mvnb", body,
        bar_before(asked, bars.front()).has_value(), bars.front().broker_open_ts);
}

Json server_days_of(const Bars& bars) {
    Json days = Json::array();
    BrokerSeconds listed = 0;
    for (const CandlePayload& bar : bars) {
        const BrokerSeconds day = day_of(bar.broker_open_ts);
        // Bars run oldest first, so a day is new when it differs from the previous bar's day.
        if (std::exchange(listed, day) != day)
            days.push_back({{"start", day}, {"end", day + SECONDS_PER_DAY}});
    }
    return days;
}

// As many whole days as the count allows. Only a first day that is too long by itself is cut.
Response day_page(HistoryRequest asked, const Request& request) {
    asked.query.before = positive_parameter(request, "before_broker_open_ts");
    asked.query.limit = std::min(positive_parameter(request, "count"), MAX_BARS);
    if (asked.query.before == 0 || asked.query.limit == 0)
        return bad_request("A day page needs a cursor and a count.");

    Bars bars = client_bars(asked.symbol, asked.query, asked.now);
    if (bars.empty())
        return no_content("no-older-data");
    const std::optional<BrokerBar> older = bar_before(asked, bars.front());
    // An older bar on the page's first day means that the limit cut into that day, so its bars are
    // dropped and left for a later page. With full days of 1,440 minutes and a cursor at midnight,
    // a count of 3,000 keeps two days and drops the other 120 bars. If the last bar shares that
    // day too, the page is a single cut day and stays, since erasing it would leave nothing to
    // send.
    if (older && day_of(older->open_ts) != day_of(bars.back().broker_open_ts)) {
        std::erase_if(bars, [cut_day = day_of(older->open_ts)](const CandlePayload& bar) {
            return day_of(bar.broker_open_ts) == cut_day;
        });
    }

    // Worked out after the cut, so that the day and the cursor match the first bar still on the
    // page.
    const BrokerSeconds day_start = day_of(bars.front().broker_open_ts);
    const BrokerSeconds day_end = day_start + SECONDS_PER_DAY;
    const Json body{{"bars", bars_to_rows(bars)},
                    {"server_day_start", day_start},
                    {"server_day_end", day_end},
                    {"server_days", server_days_of(bars)}};
    Response response =
        container_response(ContainerKind::day, "application/vnd.morvane.history-day.v1+mvnd", body,
                           older.has_value(), bars.front().broker_open_ts);
    response.headers << HttpHeaders{{"X-MVN-Day-Start", QByteArray::number(qint64{day_start})},
                                    {"X-MVN-Day-End", QByteArray::number(qint64{day_end})}};
    return response;
}

Server::Handler for_pair(const Market& market, Response (*answer)(HistoryRequest, const Request&)) {
    // The handler keeps a reference to the market, which must therefore outlive the server's use
    // of it.
    return [&market, answer](const Request& request) {
        const QString timeframe = request.parameter("timeframe");
        // Comes before timeframe_seconds needs a valid name. A bad timeframe is an error, an
        // unknown symbol only an empty answer.
        if (!is_supported_timeframe(timeframe))
            return bad_request("There is no such timeframe.");
        const SymbolHistory* symbol = market.find(request.parameter("symbol"));
        if (!symbol)
            return no_content("unknown-symbol");
        return answer({*symbol, {.period = timeframe_seconds(timeframe)}, market.now()}, request);
    };
}

} // namespace

void add_history_routes(Server& server, const Market& market) {
    server.route("GET", BOOTSTRAP_PATH, Access::Token, for_pair(market, bootstrap));
    server.route("GET", DAY_PATH, Access::Token, for_pair(market, day_page));
}

} // namespace morvane::standin
