/*
 * Keeps the details for resuming a gateway session as JSON text in the state store, under one key
 * per account. Saving swaps the token for a protected blob with its encoding, and loading reverses
 * that, so a caller sees a plain reconnect_token and not the stored pair. Clearing writes a blank
 * text, which loading reads as no record. A caller must still check the token, as it can come back
 * empty.
 */
#include "trading/accounts/gateway_reconnect_record.h"

#include "base/core/clock.h"
#include "base/platform/secret_protector.h"
#include "data/storage/state_repository.h"

namespace morvane {

QString broker_gateway_reconnect_state_key(std::int64_t account_id) {
    return "broker_gateway_reconnect_state:" + QString::number(account_id);
}

Json load_broker_gateway_reconnect_state(StateRepository& state, std::int64_t account_id) {
    const auto text = state.get_state(broker_gateway_reconnect_state_key(account_id));
    if (!text || text->trimmed().isEmpty())
        return Json::object();
    auto parsed = parse_json_text(*text);
    if (!parsed || !parsed->is_object())
        return Json::object();
    Json record = std::move(*parsed);
    // A token found directly under reconnect_token is taken first; the blob is tried only when
    // that one is absent, empty or not a text.
    QString token = field(record, "reconnect_token").is_string()
                        ? as_text(field(record, "reconnect_token"))
                        : QString();
    if (token.isEmpty() && field(record, "reconnect_token_blob").is_string()) {
        const auto plain = state.secrets().unprotect(
            {.value = as_text(field(record, "reconnect_token_blob")),
             .encoding = as_text(field(record, "reconnect_token_encoding"))});
        // A blob that cannot be turned back leaves the token empty, but the other fields are still
        // returned.
        token = plain ? *plain : QString();
    }
    // The stored pair is removed and the token is set on each path, so the result has the same
    // shape however the token was found.
    record.erase("reconnect_token_blob");
    record.erase("reconnect_token_encoding");
    record["reconnect_token"] = token;
    return record;
}

void remember_broker_gateway_reconnect_state(StateRepository& state, const Clock& clock,
                                             std::int64_t account_id,
                                             const GatewayReconnectMetadata& session) {
    // Leaving here keeps a session that could not be resumed from overwriting a record that still
    // can.
    if (!is_broker_gateway_session(session.session_key) || session.reconnect_token.isEmpty() ||
        session.session_epoch.isEmpty())
        return;
    const auto token = state.secrets().protect(session.reconnect_token);
    // Protection can succeed and still report the plain encoding. That is refused too, or the
    // token would reach the store readable.
    if (!token || token->encoding == PLAIN_SECRET_ENCODING)
        return;
    // The blob and its encoding belong together, as loading hands both to unprotect. updated_at_ms
    // is the session's own time, while saved_at_ms is taken from the clock at this write.
    const Json record = Json::object({{"session_id", session.session_id},
                                      {"session_key", session.session_key},
                                      {"session_uuid", session.session_uuid},
                                      {"session_epoch", session.session_epoch},
                                      {"client_instance_id", session.client_instance_id},
                                      {"reconnect_url", session.reconnect_url},
                                      {"reconnect_token_blob", token->value},
                                      {"reconnect_token_encoding", token->encoding},
                                      {"broker_slug", session.broker_slug},
                                      {"trading_account", session.trading_account},
                                      {"socket_url", session.socket_url},
                                      {"stream_url", session.stream_url},
                                      {"command_url", session.command_url},
                                      {"stream_symbol", session.stream_symbol},
                                      {"updated_at_ms", session.updated_at_ms},
                                      {"account_id", account_id},
                                      {"saved_at_ms", clock.now_ms()}});
    state.queue_state(broker_gateway_reconnect_state_key(account_id), json_text(record));
}

void clear_broker_gateway_reconnect_state(StateRepository& state, std::int64_t account_id) {
    (void)state.set_state(broker_gateway_reconnect_state_key(account_id), QString());
}

} // namespace morvane
