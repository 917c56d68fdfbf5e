/*
 * Builds session texts and sorts them by their prefix. The demo test takes part in the token split
 * too, so a demo text is handed back whole and yields no token.
 */
#include "trading/model/trade_session.h"

#include "base/core/text.h"

namespace morvane {

TradeSessionId make_demo_session(const QString& account_no) {
    const QString number = account_no.trimmed();
    return number.isEmpty() ? QString() : DEMO_SESSION_PREFIX + number;
}

bool is_demo_session(const TradeSessionId& session) {
    return session.trimmed().startsWith(DEMO_SESSION_PREFIX, Qt::CaseInsensitive);
}

QString parse_demo_account_no(const TradeSessionId& session) {
    if (!is_demo_session(session))
        return {};
    return session.trimmed().mid(DEMO_SESSION_PREFIX.size()).trimmed();
}

bool is_broker_gateway_session(const TradeSessionId& session) {
    return session.trimmed().startsWith(BROKER_GATEWAY_HOST + ':');
}

bool is_broker_gateway_host(const QString& host) {
    return trimmed_lower(host) == BROKER_GATEWAY_HOST;
}

SessionAuth split_proxy_session_auth(const TradeSessionId& session) {
    // The first "::" divides, so "abc::t::1" gives the session "abc" and the token "t::1". Without
    // one, the whole trimmed text is the session and the token stays empty.
    const qsizetype separator = session.indexOf("::");
    if (separator < 0 || is_demo_session(session))
        return {session.trimmed(), {}};
    return {session.left(separator).trimmed(), session.mid(separator + 2).trimmed()};
}

bool TradeConnectionContext::is_ready() const {
    return !host.trimmed().isEmpty() && port > 0 && !session.trimmed().isEmpty();
}

} // namespace morvane
