/*
 * Sorts failed session opens into missing credentials, rejected credentials and other failures,
 * and counts refusals to stop an account's reconnects. The text functions pack a refusal into one
 * line and take it apart again, so an error string is enough to classify it later. GatewayRefusals
 * puts such strings through the same tests and holds the state of one account behind a mutex. A
 * stop is announced through the callback after the lock is released, with a user text built from
 * the same string.
 */
#include "trading/accounts/gateway_refusals.h"

#include "base/core/clock.h"
#include "trading/desktop_api/session_open.h"

#include <QStringList>

namespace morvane {
namespace {

const QString OPEN_FAILED = "broker gateway open-session failed";

// These say that something is missing, not that it was refused. MORVANE_TOKEN_MISSING would also
// match the name rule for rejected MORVANE_ codes, so the order of the two tests matters.
const QStringList CREDENTIALS_REQUIRED_OPEN_CODES = {
    "CLIENT_TOKEN_MISSING",        "BROKER_EMAIL_REQUIRED",
    "MORVANE_TOKEN_MISSING",       "TRADING_ACCOUNT_REQUIRED",
    "BROKER_CREDENTIALS_REQUIRED", "BROKER_ACCOUNT_METADATA_INCOMPLETE"};
const QStringList AUTH_REJECTED_OPEN_CODES = {"BROKER_INACTIVE",
                                              "BROKER_NOT_FOUND",
                                              "INVALID_CREDENTIALS",
                                              "BROKER_AUTH_REJECTED",
                                              "BROKER_EMAIL_MISMATCH",
                                              "MORVANE_AUTH_REJECTED",
                                              "MORVANE_TOKEN_INVALID",
                                              "ACCOUNT_NOT_AUTHORIZED",
                                              "METAMANAGER_NOT_CONFIGURED",
                                              "BROKER_RUNTIME_ROUTE_FAILED",
                                              "MANAGER_SERVER_NOT_CONFIGURED",
                                              "MORVANE_ACCOUNT_SCOPE_MISMATCH",
                                              "MANAGER_ACCOUNT_NOT_CONFIGURED"};
const QStringList AUTH_REJECTED_CODES = {
    "BROKER_INACTIVE",        "BROKER_NOT_FOUND",
    "INVALID_CREDENTIALS",    "BROKER_AUTH_REJECTED",
    "BROKER_EMAIL_MISMATCH",  "MORVANE_AUTH_REJECTED",
    "ACCOUNT_NOT_AUTHORIZED", "MORVANE_ACCOUNT_SCOPE_MISMATCH"};
const QStringList CREDENTIALS_REQUIRED_CODES = {"BROKER_EMAIL_REQUIRED", "MORVANE_TOKEN_MISSING",
                                                "TRADING_ACCOUNT_REQUIRED"};

// A bar inside a field would shift the parts when the payload is read back, so A|B is written as
// A/B.
QString payload_field(const QString& text) {
    return QString(text).replace('|', '/').trimmed();
}

bool says_credentials_required(const QString& message) {
    const QString lower = message.toLower();
    return lower.contains("metadata is incomplete") || lower.contains("credentials required");
}

QString open_message(const BrokerGatewayOpenSessionResult& result) {
    const QString error = result.error.trimmed();
    return error.isEmpty() ? OPEN_FAILED : error;
}

} // namespace

QString broker_gateway_error_payload(const QString& prefix, int status, const QString& code,
                                     const QString& message) {
    const QString used =
        prefix.trimmed().isEmpty() ? BROKER_GATEWAY_AUTH_REJECT_PREFIX : prefix.trimmed();
    return QStringList{used, QString::number(status), payload_field(code), payload_field(message)}
        .join('|');
}

GatewayErrorParts broker_gateway_error_parts(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype first = trimmed.indexOf('|');
    const qsizetype second = first < 0 ? -1 : trimmed.indexOf('|', first + 1);
    const qsizetype third = second < 0 ? -1 : trimmed.indexOf('|', second + 1);
    // Three bars and a known prefix are needed, else the text is plain. Only the first three bars
    // split: BROKER_GATEWAY_AUTH_REJECTED|403|BROKER_INACTIVE|off gives status 403, code
    // BROKER_INACTIVE and message off, and a later bar stays in the message.
    if (third >= 0) {
        const QString prefix = trimmed.left(first);
        if (prefix == BROKER_GATEWAY_AUTH_REJECT_PREFIX ||
            prefix == BROKER_GATEWAY_CREDENTIALS_REQUIRED_PREFIX) {
            bool read = false;
            const int status = trimmed.mid(first + 1, second - first - 1).trimmed().toInt(&read);
            // A status that is not a number becomes 0, and the other parts are still used.
            return {.prefix = prefix,
                    .status = read ? status : 0,
                    .code = trimmed.mid(second + 1, third - second - 1).trimmed(),
                    .message = trimmed.mid(third + 1).trimmed()};
        }
    }
    return {.message = trimmed};
}

bool broker_gateway_open_session_credentials_required(
    const BrokerGatewayOpenSessionResult& result) {
    return CREDENTIALS_REQUIRED_OPEN_CODES.contains(result.reason_code.trimmed().toUpper()) ||
           says_credentials_required(result.error);
}

bool broker_gateway_open_session_auth_rejected(const BrokerGatewayOpenSessionResult& result) {
    // HTTP's unauthorized and forbidden decide by themselves, whatever the reason code says.
    if (result.status_code == 401 || result.status_code == 403)
        return true;
    const QString code = result.reason_code.trimmed().toUpper();
    if (AUTH_REJECTED_OPEN_CODES.contains(code))
        return true;
    // Catches codes that the list does not name: MORVANE_TOKEN_EXPIRED is a rejection,
    // MORVANE_TIMEOUT is not.
    if (code.startsWith("MORVANE_") &&
        (code.contains("AUTH") || code.contains("TOKEN") || code.contains("SCOPE")))
        return true;
    return code.startsWith("BROKER_AUTH") || code.startsWith("ACCOUNT_AUTH");
}

QString broker_gateway_open_session_error(const BrokerGatewayOpenSessionResult& result) {
    const QString code = result.reason_code.trimmed();
    const QString message = open_message(result);
    // Missing credentials go first: a 401 with BROKER_EMAIL_REQUIRED meets both tests, and its
    // prefix decides whether record_auth_rejected stops at the first report or counts up to the
    // limit.
    if (broker_gateway_open_session_credentials_required(result))
        return broker_gateway_error_payload(BROKER_GATEWAY_CREDENTIALS_REQUIRED_PREFIX,
                                            result.status_code, code, message);
    if (broker_gateway_open_session_auth_rejected(result))
        return broker_gateway_error_payload(BROKER_GATEWAY_AUTH_REJECT_PREFIX, result.status_code,
                                            code, message);
    // Other failures stay plain: code TIMEOUT with the error "no answer" gives "TIMEOUT: no
    // answer", and a code equal to the message is given once.
    if (!code.isEmpty() && code != message)
        return code + ": " + message;
    return code.isEmpty() ? message : code;
}

bool broker_gateway_error_is_auth_rejected(const QString& text) {
    const GatewayErrorParts parts = broker_gateway_error_parts(text);
    if (parts.prefix == BROKER_GATEWAY_AUTH_REJECT_PREFIX)
        return true;
    if (AUTH_REJECTED_CODES.contains(parts.code.toUpper()))
        return true;
    // A plain text has no code, so only these phrases can mark it as a rejection.
    const QString lower = parts.message.toLower();
    return lower.contains("broker authentication") || lower.contains("credentials rejected") ||
           lower.contains("not authorized");
}

bool broker_gateway_error_is_credentials_required(const QString& text) {
    const GatewayErrorParts parts = broker_gateway_error_parts(text);
    if (parts.prefix == BROKER_GATEWAY_CREDENTIALS_REQUIRED_PREFIX)
        return true;
    return CREDENTIALS_REQUIRED_CODES.contains(parts.code) ||
           says_credentials_required(parts.message);
}

QString broker_gateway_user_auth_reject_message(const QString& text) {
    // A text can pass both tests; the one for credentials decides the wording.
    QString user = broker_gateway_error_is_credentials_required(text)
                       ? BROKER_GATEWAY_CREDENTIALS_REQUIRED_USER_MESSAGE
                       : BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE;
    if (const QString code = broker_gateway_error_parts(text).code; !code.isEmpty())
        user += " Server code: " + code + ".";
    return user;
}

bool GatewayRefusals::record_auth_rejected(std::int64_t account_id, const QString& error) {
    {
        std::lock_guard lock(_mutex);
        // Missing credentials stop the account at once, with the count put at the limit. Together
        // with _block_locked this overwrites each field of the state, so nothing of another
        // account is left in it.
        if (broker_gateway_error_is_credentials_required(error)) {
            _state.count = BROKER_GATEWAY_AUTH_REJECT_FAST_ATTEMPTS;
            _block_locked(account_id, error);
        } else {
            // Another account's refusals, and its stop, say nothing of this one.
            if (_state.account_id != account_id)
                _state = {.account_id = account_id};
            // With a limit of 3, the first two refusals return false and the third blocks. A
            // refusal of another account in between starts again at 1. Refusals after the stop
            // count on and announce it again.
            _state.count += 1;
            _state.last_error = error;
            if (_state.count < BROKER_GATEWAY_AUTH_REJECT_FAST_ATTEMPTS)
                return false;
            _block_locked(account_id, error);
        }
    }
    // The mutex is not recursive: a callback that asks state() or calls reset() would deadlock if
    // it ran under the lock.
    if (_on_block)
        _on_block(account_id, broker_gateway_user_auth_reject_message(error));
    return true;
}

void GatewayRefusals::block_auto_reconnect(std::int64_t account_id, const QString& error) {
    {
        std::lock_guard lock(_mutex);
        // The count goes on for the same account and starts at 0 for another; the stop itself does
        // not depend on it.
        if (_state.account_id != account_id)
            _state = {.account_id = account_id};
        _block_locked(account_id, error);
    }
    if (_on_block)
        _on_block(account_id, broker_gateway_user_auth_reject_message(error));
}

// The caller must hold _mutex. The count is left as it is, and blocked_at keeps fractions of a
// second: 1500 ms is 1.5.
void GatewayRefusals::_block_locked(std::int64_t account_id, const QString& error) {
    _state.account_id = account_id;
    _state.blocked = true;
    _state.blocked_at = static_cast<double>(_clock.now_ms()) / 1000.0;
    _state.last_error = error;
}

bool GatewayRefusals::reconnect_blocked(std::int64_t account_id) {
    if (account_id <= 0)
        return false;
    QString error;
    {
        std::lock_guard lock(_mutex);
        if (!_state.blocked || _state.account_id != account_id)
            return false;
        if (_state.last_error.trimmed().isEmpty())
            _state.last_error = BROKER_GATEWAY_AUTH_REJECT_PREFIX;
        error = _state.last_error;
        // Asking renews blocked_at, so it tells when the account was last held back, not when the
        // stop began. The error was copied so that it can be used after the lock is gone.
        _block_locked(account_id, error);
    }
    if (_on_block)
        _on_block(account_id, broker_gateway_user_auth_reject_message(error));
    return true;
}

void GatewayRefusals::reset(std::int64_t account_id) {
    std::lock_guard lock(_mutex);
    // The state is left alone only when both ids are above 0 and differ.
    if (account_id > 0 && _state.account_id > 0 && _state.account_id != account_id)
        return;
    _state = {};
}

void GatewayRefusals::test_add_passed(std::int64_t account_id) {
    std::lock_guard lock(_mutex);
    if (_state.blocked && _state.account_id == account_id)
        _state = {};
}

GatewayRefusals::State GatewayRefusals::state() const {
    // The copy is made under the lock, so its count, stop and error belong to the same moment.
    std::lock_guard lock(_mutex);
    return _state;
}

} // namespace morvane
