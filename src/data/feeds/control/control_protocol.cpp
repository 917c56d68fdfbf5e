/*
 * Builds the requests for the control socket and the report, and turns what comes back into a
 * ControlSnapshot. A socket message fills at most the one part that its type names, while a report
 * can fill all three. State and catalog are read alike in both, but the time has a reader for
 * each. Parts without content are left out, which keeps a later merge from wiping known values.
 */
#include "data/feeds/control/control_protocol.h"

#include "base/core/date_text.h"
#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/net/url.h"
#include "data/feeds/proxy_access.h"
#include "data/market/bar_json.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr auto CONTROL_PATH = "/ws/proxy/control/";
constexpr auto REPORT_PATH = "/api/proxy/report/";

// A part that says nothing must not replace what is known.
template <class Part>
std::optional<Part> unless_empty(Part part) {
    return part == Part{} ? std::nullopt : std::optional(std::move(part));
}

std::optional<StorageState> read_storage_state(const Json& record) {
    return unless_empty(
        StorageState{first_text(record, {"state"}), first_text(record, {"detail"})});
}

// A count of 0 without a revision equals the default and gives no part; a revision with a count of
// 0 is kept.
std::optional<CatalogState> read_catalog(const Json& record) {
    return unless_empty(
        CatalogState{first_text(record, {"revision"}),
                     saturate_to_int(first_integer(record, {"symbol_count"}).value_or(0))});
}

std::optional<StorageTime> read_storage_time(const Json& record) {
    const Json& utc_stamp =
        first_truthy(record, {"utc_time_msc", "utc_time_ms", "tick_time_us", "tick_time_msc"});
    const auto broker_stamp = first_non_zero_integer(record, {"broker_time_msc", "broker_time_ms"});
    // A negative broker stamp becomes 0, which counts as not sent.
    std::optional<StorageTime> time = unless_empty(StorageTime{
        .broker_time_msc = std::max<EpochMillis>(0, broker_stamp.value_or(0)),
        .broker_time_text = first_text(record, {"broker_time_text"}),
        .utc_time = first_text(record, {"utc_time"}),
        .symbol = first_text(record, {"symbol"}),
        .updated_at = first_text(record, {"updated_at"}),
        .utc_time_msc = coerce_epoch_milliseconds(utc_stamp),
    });
    // The offset is added after the test for emptiness, so a message with nothing but an offset of
    // 180 gives no part. A missing offset becomes 0 here, never absent.
    if (time) {
        time->broker_offset_minutes =
            saturate_to_int(first_integer(record, {"broker_offset_minutes"}).value_or(0));
    }
    return time;
}

// Leaves the offset absent, which tells this record from one that the socket sent. A time that
// does not come out above 0 gives an empty text, not a date in 1970.
std::optional<StorageTime> read_reference_tick(const Json& record) {
    const EpochMillis utc = coerce_epoch_milliseconds(field(record, "utc_time"));
    return unless_empty(StorageTime{.broker_time_text = first_text(record, {"broker_time_text"}),
                                    .utc_time = utc > 0 ? iso_utc_text(utc) : QString()});
}

} // namespace

WebSocketRequest control_request(const ProxyAccess& access) {
    return {.url = websocket_url(access.proxy_url(CONTROL_PATH)), .headers = access.headers()};
}

HttpRequest report_request(const ProxyAccess& access) {
    return access.get(access.proxy_url(REPORT_PATH));
}

ControlSnapshot read_control_message(const QByteArray& utf8) {
    // Text that does not parse goes on as an empty value, which matches no type below.
    const Json message = parse_json(utf8).value_or(Json());
    const QString type = as_text(field(message, "type"));
    if (type == u"storage_time")
        return {.storage_time = read_storage_time(message)};
    if (type == u"storage_state")
        return {.storage_state = read_storage_state(message)};
    if (type == u"catalog")
        return {.catalog = read_catalog(message)};
    return {};
}

ControlSnapshot read_report(const HttpResult& result) {
    if (!result || !result->is_success())
        return {};
    // Each part is read on its own, so one that is missing does not cost the others.
    const Json report = parse_json(result->body).value_or(Json());
    return {.storage_state = read_storage_state(field(report, "storage_state")),
            .storage_time = read_reference_tick(field(report, "reference_tick")),
            .catalog = read_catalog(field(report, "catalog"))};
}

} // namespace morvane
