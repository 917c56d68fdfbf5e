/*
 * Builds the requests for the bootstrap and day endpoints and turns their answers into a batch or
 * a page. Both readers check in the same order: transport failure, status 204, any other status
 * without success, then the body through read_body. They differ in how they tell of trouble, one
 * with a failed Result and the other with a page that carries a reason. Paging facts come from
 * headers, and the days mainly from the container's fields.
 */
#include "data/feeds/history/history_protocol.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/feeds/proxy_access.h"
#include "data/feeds/proxy_bars.h"
#include "data/market/history_container.h"

namespace morvane {
namespace {

constexpr auto BOOTSTRAP_PATH = "/api/proxy/history/v1/bootstrap/";
constexpr auto BOOTSTRAP_MEDIA_TYPE = "application/vnd.morvane.history-bootstrap.v1+mvnb";
constexpr auto BOOTSTRAP_SOURCE = "history_bootstrap_api";
constexpr auto DAY_PATH = "/api/proxy/history/v1/day/";
constexpr auto DAY_MEDIA_TYPE = "application/vnd.morvane.history-day.v1+mvnd";
constexpr auto DAY_SOURCE = "history_day_api";
constexpr int STATUS_NO_CONTENT = 204;

struct HistoryBody {
    Json fields;
    Bars bars;
};

// Unpacks the container, then reads its bars against the length of the pair's timeframe. If either
// step fails the whole body fails, so no fields are returned without their bars.
Result<HistoryBody> read_body(ContainerKind kind, const PairKey& pair, const QByteArray& bytes) {
    Result<ContainerBars> body = decode_bars_container(kind, bytes);
    if (!body)
        return fail(body.error());
    Result<Bars> bars = read_proxy_bars(std::move(body->bars), timeframe_seconds(pair.timeframe));
    if (!bars)
        return fail(bars.error());
    return HistoryBody{std::move(body->fields), std::move(*bars)};
}

QString header_text(const HttpResponse& response, const QByteArray& name) {
    return QString::fromUtf8(response.header(name)).trimmed();
}

// An absent or unparsable header becomes 0, which the answers use for "none".
EpochSeconds header_time(const HttpResponse& response, const QByteArray& name) {
    return parse_integer(header_text(response, name)).value_or(0);
}

QString no_content_reason(const HttpResponse& response) {
    return text_or(header_text(response, "X-MVN-Reason"), "no-data");
}

// Letter case does not matter, but an absent header or another value such as "1" counts as no
// older bars.
bool has_older(const HttpResponse& response) {
    return header_text(response, "X-MVN-Has-Older").toLower() == "true";
}

// The header wins over the body's "source" field, and `fallback` is used when both are empty.
QString source_of(const HttpResponse& response, const Json& fields, const QString& fallback) {
    return text_or(header_text(response, "X-MVN-Source"),
                   text_or(first_text(fields, {"source"}), fallback));
}

// Anything but an array gives an empty list, and entries that are not objects are skipped. An
// object without usable times is still kept, as {0, 0}.
std::vector<ServerDay> read_server_days(const Json& entries) {
    std::vector<ServerDay> days;
    if (!entries.is_array())
        return days;
    for (const Json& entry : entries) {
        if (!entry.is_object())
            continue;
        days.push_back({first_non_zero_integer(entry, {"start", "server_day_start"}).value_or(0),
                        first_non_zero_integer(entry, {"end", "server_day_end"}).value_or(0)});
    }
    return days;
}

// The single bar is wrapped in an array to pass through the same reader as the others, with a
// length of one minute. If it cannot be read the answer merely lacks it, and the batch still
// stands.
std::optional<CandlePayload> read_latest_minute(const Json& fields) {
    const Result<Bars> minute =
        read_proxy_bars(Json::array({field(fields, "latest_minute")}), SECONDS_PER_MINUTE);
    return minute ? std::optional(minute->front()) : std::nullopt;
}

} // namespace

HttpRequest history_request(const ProxyAccess& access, const HistoryQuery& query) {
    QueryItems items{{"symbol", display_symbol_from_full(query.pair.symbol)},
                     {"timeframe", query.pair.timeframe}};
    const QString cursor = QString::number(query.broker_cursor);
    const QString count = QString::number(query.count);
    // The cursor is an exclusive end here and a start in a recovery. An older query with cursor
    // 86400 and count 500 asks for before_broker_open_ts=86400 and count=500. A recovery sends no
    // count, and a preload sends no cursor.
    if (query.kind == HistoryQuery::Kind::Older) {
        items << QueryItems{{"before_broker_open_ts", cursor}, {"count", count}};
        return access.get(access.proxy_url(DAY_PATH, items), DAY_MEDIA_TYPE);
    }
    if (query.kind == HistoryQuery::Kind::Recover)
        items << QueryItems{{"mode", "recover"}, {"from_broker_open_ts", cursor}};
    else
        items << QueryItems{{"mode", "preload"}, {"count", count}};
    return access.get(access.proxy_url(BOOTSTRAP_PATH, items), BOOTSTRAP_MEDIA_TYPE);
}

Result<BootstrapAnswer> read_bootstrap_answer(const HistoryQuery& query, const HttpResult& result) {
    if (!result)
        return fail(result.error().message, result.error().reason_code());
    // This must precede the success check: 204 is a success status too, and its empty body would
    // otherwise go to the container reader.
    if (result->status == STATUS_NO_CONTENT)
        return fail(no_content_reason(*result));
    if (!result->is_success())
        return fail(format_text("history api http {}", result->status));
    Result<HistoryBody> body = read_body(ContainerKind::bootstrap, query.pair, result->body);
    if (!body)
        return fail(body.error());

    const bool is_recovery = query.kind == HistoryQuery::Kind::Recover;
    HistoryBatchResponse batch{
        .request_id = query.request_id,
        .mode = is_recovery ? HistoryMode::Recover : HistoryMode::Preload,
        .source = source_of(*result, body->fields, BOOTSTRAP_SOURCE),
        .bars = std::move(body->bars),
        .has_more = has_older(*result),
        .next_cursor = header_time(*result, "X-MVN-Next-Cursor"),
        .bridge_day_start = first_integer(body->fields, {"bridge_day_start"}).value_or(0),
        .current_day_start = first_integer(body->fields, {"current_day_start"}).value_or(0),
    };
    // The bars are oldest first, so the ends of the list give the range. Without bars both times
    // stay 0.
    if (!batch.bars.empty()) {
        batch.oldest_broker_open_ts = batch.bars.front().broker_open_ts;
        batch.latest_broker_open_ts = batch.bars.back().broker_open_ts;
    }
    return BootstrapAnswer{std::move(batch), read_latest_minute(body->fields)};
}

HistoryPageResponse read_day_answer(const HistoryQuery& query, const HttpResult& result) {
    if (!result)
        return failed_page(query);
    // The default reason "no-data" does not count as request_failed, so an empty answer can be
    // told from a broken one.
    if (result->status == STATUS_NO_CONTENT)
        return failed_page(query, no_content_reason(*result));
    // The "http-" prefix is what request_failed looks for, so 503 becomes "http-503" and counts as
    // a failure.
    if (!result->is_success())
        return failed_page(query, format_text("http-{}", result->status));
    Result<HistoryBody> body = read_body(ContainerKind::day, query.pair, result->body);
    // The details go to the trace only. The page says "request-error", as it does after a
    // transport failure.
    if (!succeeded_or_traced("history day page", body))
        return failed_page(query);

    // Must be taken before the bars are moved out: the initializers below run in order, and
    // server_day_valid comes after `.bars`.
    const bool has_bars = !body->bars.empty();
    return {
        .request_id = query.request_id,
        .source = source_of(*result, body->fields, DAY_SOURCE),
        .bars = std::move(body->bars),
        .has_more = has_older(*result),
        .server_day_valid = has_bars,
        .target_day_start = first_non_zero_integer(body->fields, {"server_day_start"})
                                .value_or(header_time(*result, "X-MVN-Day-Start")),
        .target_day_end = first_non_zero_integer(body->fields, {"server_day_end"})
                              .value_or(header_time(*result, "X-MVN-Day-End")),
        .server_days = read_server_days(field(body->fields, "server_days")),
        .next_cursor = header_time(*result, "X-MVN-Next-Cursor"),
    };
}

// The request id is kept so that the receiver can match the page to its request. Bars, cursor and
// days keep their empty defaults.
HistoryPageResponse failed_page(const HistoryQuery& query, const QString& reason) {
    return {.request_id = query.request_id, .source = DAY_SOURCE, .reason = reason};
}

} // namespace morvane
