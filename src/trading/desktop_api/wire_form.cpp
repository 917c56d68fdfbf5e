#include "trading/desktop_api/wire_form.h"

#include "base/core/json.h"

#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

namespace morvane {
namespace {

const std::string MARKER_KEY = "$";
const std::string PAYLOAD_KEY = "_";
constexpr char ESCAPE_PREFIX = '\\';
const std::string EXTENSION_KEY = "\"";

// In table order; the aliases follow ALIAS_SEQUENCE and then the two-letter ones.
constexpr std::array<const char*, 120> KEY_NAMES = {"type",
                                                    "ok",
                                                    "id",
                                                    "seq",
                                                    "session_id",
                                                    "trading_account",
                                                    "broker_slug",
                                                    "manager_server",
                                                    "connection_type",
                                                    "symbol",
                                                    "state",
                                                    "positions",
                                                    "position",
                                                    "orders",
                                                    "history",
                                                    "quote",
                                                    "errors",
                                                    "error",
                                                    "source",
                                                    "command_id",
                                                    "command_type",
                                                    "server_time_ms",
                                                    "reason",
                                                    "deferred",
                                                    "account",
                                                    "data",
                                                    "timing",
                                                    "client_sent_at_ms",
                                                    "message",
                                                    "code",
                                                    "details",
                                                    "request",
                                                    "result",
                                                    "latencies",
                                                    "clock_skew_diagnostics",
                                                    "cache_updated_at_ms",
                                                    "backend_elapsed_ms",
                                                    "stream_source",
                                                    "stream_cached",
                                                    "cache_age_ms",
                                                    "received_at_ms",
                                                    "tick",
                                                    "items",
                                                    "ticket",
                                                    "position_id",
                                                    "positionId",
                                                    "individualPositionId",
                                                    "order",
                                                    "orderId",
                                                    "side",
                                                    "positionSide",
                                                    "position_side",
                                                    "type_name",
                                                    "action",
                                                    "qty",
                                                    "volume",
                                                    "volume_current",
                                                    "volume_ext",
                                                    "volume_raw",
                                                    "price_open",
                                                    "price_current",
                                                    "price",
                                                    "sl",
                                                    "tp",
                                                    "stopLoss",
                                                    "takeProfit",
                                                    "swap",
                                                    "profit",
                                                    "commission",
                                                    "time",
                                                    "time_msc",
                                                    "time_update",
                                                    "time_update_msc",
                                                    "login",
                                                    "magic",
                                                    "comment",
                                                    "bid",
                                                    "ask",
                                                    "last",
                                                    "retcode",
                                                    "deal",
                                                    "closed_volume",
                                                    "position_closed",
                                                    "remaining_position",
                                                    "remaining_volume",
                                                    "post_trade_lookup_skipped",
                                                    "position_lookup_skipped",
                                                    "fast",
                                                    "fastExecute",
                                                    "compact",
                                                    "state_epoch",
                                                    "state_seq",
                                                    "state_machine",
                                                    "positions_count",
                                                    "orders_count",
                                                    "metamanager_account",
                                                    "read_at_ms",
                                                    "previous_position",
                                                    "previous_order",
                                                    "event_buffered_at_ms",
                                                    "buffer_flushed_at_ms",
                                                    "buffer_reason",
                                                    "batch_count",
                                                    "account_type",
                                                    "subscription_key",
                                                    "common_state",
                                                    "quote_seq",
                                                    "producer_started_at_ms",
                                                    "producer_finished_at_ms",
                                                    "producer_elapsed_ms",
                                                    "broker_time_context",
                                                    "broker_time",
                                                    "broker_utc_offset_sec",
                                                    "broker_offset_minutes",
                                                    "generated_at_utc_msc",
                                                    "utc_time_msc",
                                                    "ttl_sec",
                                                    "valid",
                                                    "utc_time",
                                                    "broker_time_msc"};

// The 90 one-character aliases: every printable ASCII character but the blank, '"', '$', '\' and
// '_'.
constexpr std::string_view ALIAS_SEQUENCE =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~!@#%^&*()-=+[]{};:,.<>?/|`'";
static_assert(ALIAS_SEQUENCE.size() == 90);

constexpr std::array<std::pair<const char*, const char*>, 30> EVENT_TYPE_ALIAS_PAIRS = {{
    {"connected", "c"},
    {"detached", "B"},
    {"subscribed", "s"},
    {"snapshot", "S"},
    {"snapshot.full", "F"},
    {"refresh", "r"},
    {"heartbeat", "h"},
    {"ping", "i"},
    {"pong", "o"},
    {"quote.tick", "q"},
    {"state.pulse", "V"},
    {"account.state", "a"},
    {"positions.snapshot", "p"},
    {"position.upsert", "u"},
    {"position.closed", "x"},
    {"position.partial_closed", "P"},
    {"position.close.confirmed", "C"},
    {"orders.snapshot", "O"},
    {"order.upsert", "U"},
    {"order.deleted", "X"},
    {"history.snapshot", "H"},
    {"history.deal", "G"},
    {"broker.time", "T"},
    {"command.accepted", "A"},
    {"command.result", "R"},
    {"command.rejected", "J"},
    {"command.failed", "E"},
    {"command.applied", "D"},
    {"error", "e"},
    {"order.market", "m"},
}};

using Lookup = std::unordered_map<std::string, std::string>;

struct Tables {
    Lookup name_to_alias;
    Lookup alias_to_name;
    Lookup event_to_alias;
    Lookup alias_to_event;

    Tables() {
        for (std::size_t i = 0; i < KEY_NAMES.size(); ++i) {
            std::string alias;
            if (i < ALIAS_SEQUENCE.size())
                alias = std::string(1, ALIAS_SEQUENCE[i]);
            else if (const std::size_t n = i - ALIAS_SEQUENCE.size(); n < 26)
                alias = std::string("a") + char('a' + n);
            else
                alias = std::string("a") + char('0' + (n - 26));
            name_to_alias.emplace(KEY_NAMES[i], alias);
            alias_to_name.emplace(alias, KEY_NAMES[i]);
        }
        for (const auto& [event, alias] : EVENT_TYPE_ALIAS_PAIRS) {
            event_to_alias.emplace(event, alias);
            alias_to_event.emplace(alias, event);
        }
    }
};

const Tables& tables() {
    static const Tables instance;
    return instance;
}

bool needs_escape(const std::string& name) {
    if (name.size() != 1)
        return false;
    const char c = name[0];
    return ALIAS_SEQUENCE.find(c) != std::string_view::npos || c == '$' || c == '_' ||
           c == ESCAPE_PREFIX;
}

std::optional<std::string> compact_key(const std::string& name) {
    const Tables& t = tables();
    if (const auto alias = t.name_to_alias.find(name); alias != t.name_to_alias.end())
        return alias->second;
    if (needs_escape(name))
        return std::string(1, ESCAPE_PREFIX) + name;
    return std::nullopt;
}

std::string expand_key(const std::string& name) {
    if (name.size() == 2 && name[0] == ESCAPE_PREFIX)
        return name.substr(1);
    const Tables& t = tables();
    if (const auto full = t.alias_to_name.find(name); full != t.alias_to_name.end())
        return full->second;
    return name;
}

Json map_type_text(const Json& value, std::string_view key, const Lookup& lookup) {
    if (key != "type" || !value.is_string())
        return value;
    const auto found = lookup.find(value.get<std::string>());
    return found == lookup.end() ? value : Json(found->second);
}

Json compact_value(const Json& value, std::string_view key) {
    if (value.is_object()) {
        Json out = Json::object();
        Json pairs = Json::array();
        for (const auto& [name, member] : value.items()) {
            Json compacted = compact_value(member, name);
            if (const auto short_name = compact_key(name))
                out[*short_name] = std::move(compacted);
            else
                pairs.push_back(Json::array({name, std::move(compacted)}));
        }
        if (!pairs.empty())
            out[EXTENSION_KEY] = std::move(pairs);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(compact_value(item, key));
        return out;
    }
    return map_type_text(value, key, tables().event_to_alias);
}

Json expand_value(const Json& value, std::string_view key) {
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [name, member] : value.items()) {
            if (name == EXTENSION_KEY && member.is_array()) {
                for (const Json& pair : member) {
                    if (!pair.is_array() || pair.size() != 2)
                        continue;
                    const std::string pair_name =
                        pair[0].is_string() ? pair[0].get<std::string>() : pair[0].dump();
                    out[pair_name] = expand_value(pair[1], pair_name);
                }
                continue;
            }
            const std::string full = expand_key(name);
            out[full] = expand_value(member, full);
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(expand_value(item, key));
        return out;
    }
    return map_type_text(value, key, tables().alias_to_event);
}

// nlohmann refuses these tokens; outside strings they become null, which every reader takes as
// absent.
QByteArray without_non_finite_tokens(const QByteArray& text) {
    static constexpr std::array<std::string_view, 3> TOKENS = {"-Infinity", "Infinity", "NaN"};
    QByteArray out;
    out.reserve(text.size());
    bool in_string = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            out += c;
            if (c == '\\' && at + 1 < text.size())
                out += text[++at];
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
            out += c;
            continue;
        }
        bool replaced = false;
        for (const std::string_view token : TOKENS) {
            if (std::string_view(text.constData() + at, text.size() - at).starts_with(token)) {
                out += "null";
                at += static_cast<qsizetype>(token.size()) - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += c;
    }
    return out;
}

} // namespace

Json compact_payload(const Json& value, bool wrap) {
    Json body = compact_value(value, {});
    if (!wrap)
        return body;
    Json envelope = Json::object();
    envelope[MARKER_KEY] = WIRE_COMPACT_VERSION;
    envelope[PAYLOAD_KEY] = std::move(body);
    return envelope;
}

Json expand_payload(const Json& value) {
    if (!is_compact_payload(value))
        return value;
    return expand_value(value.at(PAYLOAD_KEY), {});
}

bool is_compact_payload(const Json& value) {
    if (!value.is_object() || !value.contains(PAYLOAD_KEY))
        return false;
    const Json& marker = field(value, MARKER_KEY);
    return marker.is_number() && marker == WIRE_COMPACT_VERSION;
}

QString compact_json(const Json& value) {
    return json_text(compact_payload(value));
}

Result<Json> read_wire_frame(const QString& frame) {
    if (frame.trimmed().isEmpty())
        return fail("broker gateway socket is not connected: empty response");
    auto parsed = parse_json(without_non_finite_tokens(frame.toUtf8()));
    if (!parsed)
        return fail(parsed.error());
    if (!is_compact_payload(*parsed))
        return fail("broker gateway response is not compact wire JSON");
    return expand_payload(*parsed);
}

QString write_wire_frame(const Json& message) {
    Json copy = message;
    if (copy.is_object())
        copy["compact"] = true;
    return compact_json(copy);
}

bool holds_non_finite_number(const Json& value) {
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const Json& item : value)
            if (holds_non_finite_number(item))
                return true;
    }
    return false;
}

} // namespace morvane
