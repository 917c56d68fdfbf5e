// When the broker gateway refuses a broker account: telling a refusal from a passing failure,
// carrying it from a worker as one text, and stopping the automatic reconnects of an account that
// the gateway keeps refusing until the account passes Test/Add again.
#pragma once

#include "base/core/time_units.h"

#include <QString>
#include <functional>
#include <mutex>

namespace morvane {

class Clock;
struct BrokerGatewayOpenSessionResult;

inline constexpr int BROKER_GATEWAY_AUTH_REJECT_FAST_ATTEMPTS = 3;
inline const QString BROKER_GATEWAY_AUTH_REJECT_PREFIX = "BROKER_GATEWAY_AUTH_REJECTED";
inline const QString BROKER_GATEWAY_CREDENTIALS_REQUIRED_PREFIX =
    "BROKER_GATEWAY_CREDENTIALS_REQUIRED";
inline const QString BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE =
    "Broker authentication was rejected by mv_broker. Check this broker account and run Test/Add "
    "again.";
inline const QString BROKER_GATEWAY_CREDENTIALS_REQUIRED_USER_MESSAGE =
    "Broker account metadata is incomplete. Please run Test/Add again before reconnecting.";

// A refusal as one text: prefix|status|code|message.
QString broker_gateway_error_payload(const QString& prefix, int status = 0,
                                     const QString& code = {}, const QString& message = {});

struct GatewayErrorParts {
    QString prefix; // Empty for a plain text, whose message is the whole text.
    int status = 0;
    QString code;
    QString message;
};
GatewayErrorParts broker_gateway_error_parts(const QString& text);

bool broker_gateway_open_session_credentials_required(const BrokerGatewayOpenSessionResult& result);
bool broker_gateway_open_session_auth_rejected(const BrokerGatewayOpenSessionResult& result);
// A payload for a refusal, else a plain text.
QString broker_gateway_open_session_error(const BrokerGatewayOpenSessionResult& result);

bool broker_gateway_error_is_auth_rejected(const QString& text);
bool broker_gateway_error_is_credentials_required(const QString& text);
// Never holds a secret: only the server's code is quoted.
QString broker_gateway_user_auth_reject_message(const QString& text);

// The refusals of one account at a time, in memory only. Any thread; the fields change together.
class GatewayRefusals {
public:
    struct State {
        std::int64_t account_id = 0;
        int count = 0;
        bool blocked = false;
        double blocked_at = 0; // Seconds since the epoch.
        QString last_error;
    };
    // Called outside the lock, on the thread that blocked, with the refusal's user text.
    using OnBlock = std::function<void(std::int64_t account_id, const QString& user_text)>;

    explicit GatewayRefusals(const Clock& clock) : _clock(clock) {}
    void set_on_block(OnBlock on_block) { _on_block = std::move(on_block); }

    // True when automatic reconnect of the account is now stopped.
    bool record_auth_rejected(std::int64_t account_id, const QString& error);
    void block_auto_reconnect(std::int64_t account_id, const QString& error);
    // Shows the refusal again while the account stays blocked.
    bool reconnect_blocked(std::int64_t account_id);
    // For 0, whatever account; else only when the state is this account's or nobody's.
    void reset(std::int64_t account_id = 0);
    // The account passed Test/Add: a stop of it is lifted, and the gateway may be asked again.
    // Refusals counted short of a stop stay counted.
    void test_add_passed(std::int64_t account_id);

    State state() const;

private:
    void _block_locked(std::int64_t account_id, const QString& error);

    const Clock& _clock;
    OnBlock _on_block;
    mutable std::mutex _mutex;
    State _state;
};

} // namespace morvane
