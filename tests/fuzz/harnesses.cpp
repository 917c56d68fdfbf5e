/*
 * Hands one input of arbitrary bytes to a reader and throws through require when a property of the
 * result fails. The harnesses share one signature and stand by name in HARNESSES, which
 * harnesses() gives out as a span; those not defined here come from trading_harnesses.h. Where a
 * reader yields something that can be drawn, the harness resets the shared chart with
 * fresh_view(), sets the result on it and calls paint(). A refused input mostly ends a harness
 * early, since refusal is a valid outcome.
 */
#include "harnesses.h"

#include "chart/drawings/edit/clipboard_text.h"
#include "chart/drawings/model/payload_json.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "data/feeds/catalog/catalog_protocol.h"
#include "data/feeds/control/control_protocol.h"
#include "data/feeds/live/live_protocol.h"
#include "data/feeds/live/timeframe_builder.h"
#include "data/feeds/proxy_bars.h"
#include "data/market/history_container.h"
#include "scratch_chart.h"
#include "trading/commands/json_exchange.h"
#include "trading/commands/order_replies.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"
#include "trading_harnesses.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace morvane::fuzz {
namespace {

// Throws where an assert would vanish under NDEBUG, and lets the replay test report one input and
// go on to the next.
void require(bool holds, const char* promise) {
    if (!holds)
        throw std::logic_error(promise);
}

void require_sound(const Bars& bars) {
    require(std::ranges::all_of(bars, &CandlePayload::has_finite_prices), "prices are finite");
    // The search finds the first neighbours whose identity does not rise, so 60, 120, 120 fails as
    // a step back does. An empty list passes.
    require(std::ranges::adjacent_find(bars, std::greater_equal(), &CandlePayload::identity) ==
                bars.end(),
            "bars ascend");
}

HttpResult answer_of(const QByteArray& body) {
    return HttpResponse{.status = 200, .body = body};
}

// The program's reader against the library's own parser: the same success, and the same value to
// the type of each number and the order of each object's keys. The one difference allowed is the
// reader's refusal of a document nested too deeply to copy or write safely.
bool same_value(const Json& left, const Json& right) {
    // The library's == takes the integer 1 and the float 1.0 for equal, so the types are compared
    // first. Equal sizes let the object loop below watch the end of the left side alone.
    if (left.type() != right.type() || left.size() != right.size())
        return false;
    if (left.is_number_float()) {
        const double a = left.get<double>(), b = right.get<double>();
        // Compared by bits, because == would call -0.0 and 0.0 the same.
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    if (left.is_object()) {
        for (auto a = left.begin(), b = right.begin(); a != left.end(); ++a, ++b)
            if (a.key() != b.key() || !same_value(*a, *b))
                return false;
        return true;
    }
    if (left.is_array())
        return std::ranges::equal(left, right, same_value);
    return left == right;
}

// Counts nested arrays and objects: 0 for 5, 1 for [] or [5], 2 for [[5]].
int depth_of(const Json& value) {
    int deepest = 0;
    if (value.is_structured())
        for (const Json& item : value)
            deepest = std::max(deepest, depth_of(item));
    return value.is_structured() ? deepest + 1 : 0;
}

void json_reader(const QByteArray& input, ScratchChart&) {
    const Result<Json> read = parse_json(input);
    const Json library = Json::parse(input.cbegin(), input.cend(), nullptr,
                                     /*allow_exceptions=*/false);
    if (!read) {
        // With 129 levels the reader may refuse what the library takes; with 128 it may not.
        require(library.is_discarded() || depth_of(library) > 128,
                "what the library reads is read");
        return;
    }
    require(!library.is_discarded(), "what the library refuses is refused");
    require(same_value(*read, library), "the value is the library's");
    // A written "-0" reads back as the unsigned 0, so the texts are compared, not the types.
    const QByteArray written = json_bytes(*read);
    const Result<Json> again = parse_json(written);
    require(again && json_bytes(*again) == written, "what is written reads back");
}

// Mutated zlib streams hardly ever inflate, so an input that is JSON is packed first.
void container(const QByteArray& input, ScratchChart& chart) {
    const Result<Json> plain = parse_json(input);
    const QByteArray packed = plain ? encode_container(ContainerKind::day, *plain) : input;
    const Result<Json> body = decode_container(ContainerKind::day, packed);
    const Result<ContainerBars> read = decode_bars_container(ContainerKind::day, packed);
    require(bool(read) == bool(body), "the rows decode where the document does");
    if (!body)
        return;
    // Erased from a copy, as the bars of body are read again below.
    Json fields = *body;
    fields.erase("bars");
    // read can be dereferenced, because the check above tied its success to that of body.
    require(read->fields == fields, "the fields are the document's");
    require(read->bars == read_bar_rows(field(*body, "bars")), "the rows are the document's");
    // A refusal is allowed here even though the rows decoded above; what passes must be sound
    // before it is drawn.
    const Result<Bars> bars = read_proxy_bars(field(*body, "bars"), SECONDS_PER_MINUTE);
    if (!bars)
        return;
    require_sound(*bars);
    chart.fresh_view().set_candles(*bars);
    chart.paint();
}

void live_message(const QByteArray& input, ScratchChart& chart) {
    const Result<LiveMessage> message = read_live_message(input);
    if (!message || message->minutes.empty())
        return;
    // Checked before the builder gets the minutes, so that a failure in the loop below points at
    // the builder and not at the reader.
    require_sound(message->minutes);
    TimeframeBuilder builder;
    builder.apply(message->minutes);
    for (const char* timeframe : {"M1", "M5", "H4", "D1", "W1"})
        require_sound(builder.tail(timeframe));

    // The view already holds its plain bars, so the live tail meets bars whose times may lie far
    // from its own.
    NativeChartView& view = chart.fresh_view();
    view.update_candles_live_tail(builder.tail("M1"));
    view.set_ask_price_line_state(message->minutes.back().ask);
    chart.paint();
}

void control_message(const QByteArray& input, ScratchChart&) {
    // A snapshot without a storage time passes, and so does a time of 0.
    for (const ControlSnapshot& told : {read_control_message(input), read_report(answer_of(input))})
        require(!told.storage_time || told.storage_time->utc_time_msc >= 0, "times are positive");
}

void catalog(const QByteArray& input, ScratchChart&) {
    // A refusal by this reader does not keep the second one from getting the same answer.
    if (const auto entries = read_symbol_catalog(answer_of(input))) {
        for (const SymbolCatalogEntry& entry : *entries)
            require(!entry.name.isEmpty(), "an entry has a name");
    }
    if (const auto entries = read_symbol_metadata(answer_of(input))) {
        for (const ChartSymbolMetadata& entry : *entries)
            require(std::isfinite(entry.point), "a point is finite");
    }
}

void drawings_payload(const QByteArray& input, ScratchChart& chart) {
    const auto payload = drawings::parse_drawings_payload(QString::fromUtf8(input), {});
    if (!payload || payload->shapes.isEmpty())
        return;
    const Result<QString> saved = drawings::dump_drawings_payload(*payload);
    require(saved.has_value(), "what was read can be saved");
    // Two saves are compared, not a save with the input, so spacing or member order in the input
    // does not matter.
    const auto again = drawings::parse_drawings_payload(*saved, {});
    require(again && drawings::dump_drawings_payload(*again) == saved, "saving changes nothing");

    chart.fresh_view().set_drawings_state(*payload);
    chart.paint();
}

// An input that is JSON gets the prefix, without which it would not be looked at.
void clipboard(const QByteArray& input, ScratchChart& chart) {
    const QString text =
        QString::fromUtf8(parse_json(input) ? drawings::DRAWING_CLIPBOARD_PREFIX + input : input);
    // Tried without the chart first, so that a text without a shape touches neither the view nor
    // the system clipboard.
    if (!drawings::shape_from_clipboard_text(text, {}))
        return;
    NativeChartView& view = chart.fresh_view();
    QGuiApplication::clipboard()->setText(text);
    view.drawings_layer().clipboard.paste_shape_from_clipboard();
    require(drawings::dump_drawings_payload(view.export_drawings_state()).has_value(),
            "what was pasted can be saved");
    chart.paint();
}

void view_state(const QByteArray& input, ScratchChart& chart) {
    if (!parse_json(input))
        return;
    NativeChartView& view = chart.fresh_view();
    view.set_pending_view_state(QString::fromUtf8(input));
    chart.paint();
    // JSON has no form for infinity or NaN and the library writes them as null, so that word gives
    // away a bound that is not finite.
    require(!view.get_view_state_json().contains("null"), "the window stays finite");
}

// Any command may be answered with any record.
void relay_reply(const QByteArray& input, ScratchChart&) {
    // A reply that is not an object becomes null, and the readers below still run on what field
    // gives for it.
    const Json data = field(parse_reply_object(input).value_or(Json()), "data");
    for (const auto& order : {read_new_order_reply(data), read_change_reply(data)})
        require(order || !order.error().message.isEmpty(), "a failure says why");

    const Json row = normalize_proxy_trade_row_fields(data);
    const PositionRow position = position_row_from(row);
    require(std::isfinite(position.volume), "a position's volume is finite");
    require(std::isfinite(pending_order_row_from(row).volume), "an order's volume is finite");
    // From here on the results are not looked at; a throw or a sanitizer report is what counts.
    json_bytes(current_fields(position));
    account_info_from(normalize_proxy_account_info_fields(data));
    symbol_tick_from(data);
    symbol_info_from(data);
    symbol_costs_from(data);
}

// The name also becomes part of a test's name, so it must be unique and made of letters, digits
// and underscores. A harness whose input folder has no file fails the replay test.
constexpr Harness HARNESSES[] = {
    {"container", container},
    {"live_message", live_message},
    {"control_message", control_message},
    {"catalog", catalog},
    {"drawings_payload", drawings_payload},
    {"clipboard", clipboard},
    {"view_state", view_state},
    {"relay_reply", relay_reply},
    {"gateway_frame", gateway_frame},
    {"stream_events", stream_events},
    {"session_answer", session_answer},
    {"account_list", account_list},
    {"deal_list", deal_list},
    {"update_manifest", update_manifest},
    {"zip_package", zip_package},
    {"public_messages", public_messages},
    {"server_list", server_list},
    {"money_management", money_management},
    {"pending_order", pending_order},
    {"trade_ui_state", trade_ui_state},
    {"replay_answer", replay_answer},
    {"reconnect_record", reconnect_record},
    {"level_traces", level_traces},
    {"json_reader", json_reader},
};

} // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const Harness> harnesses() {
    return HARNESSES;
}

} // namespace morvane::fuzz
