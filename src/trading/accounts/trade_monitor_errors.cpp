/*
 * Sorts a failed poll by its text, updates the connection indicators and account status, limits
 * repeated notices and, for a proxy failure, drops the session and books a reconnect. A booking
 * goes through the scheduler to _run_booked_attempt, which checks the state again and starts a
 * connect through the recovery for broker accounts or the connector for others. _reconnect_next_ms
 * is shared by these steps: it holds the time of the latest booking, and 0 means none. The session
 * must be cleared before booking, because a live session makes the scheduling return at once.
 */
#include "trading/accounts/trade_monitor_errors.h"

#include "base/core/clock.h"
#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/live_gateway.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/commands/broker_gateway.h"

#include <QStringList>

namespace morvane {
namespace {

// Phrases in both lists must be lower case, as they are searched for in lowered text.
const QStringList PROXY_PHRASES = {"invalid session",
                                   "connection refused",
                                   "actively refused",
                                   "broken pipe",
                                   "empty response",
                                   "timed out",
                                   "connection reset",
                                   "forcibly closed",
                                   "no route to host",
                                   "network is unreachable",
                                   "refused it",
                                   "winerror 10061",
                                   "winerror 10054",
                                   "connection aborted",
                                   "proxy"};
const QStringList METATRADER_PHRASES = {"no connection",       "offline",
                                        "trade server",        "terminal is offline",
                                        "broker connection",   "network disconnected",
                                        "not connected",       "no ipc connection",
                                        "mt5_error",           "initialize failed",
                                        "ipc timeout",         "no ipc",
                                        "account_info failed", "terminal initialize"};

bool contains_any(const QString& text, const QStringList& phrases) {
    for (const QString& phrase : phrases)
        if (text.contains(phrase))
            return true;
    return false;
}

// Strips characters of the given set from both ends and leaves those inside the text alone.
QString trimmed_of(const QString& text, const QString& characters) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && characters.contains(text[begin]))
        ++begin;
    while (end > begin && characters.contains(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TradeMonitorErrorKind trade_monitor_error_kind(const QString& error) {
    const QString text = error.trimmed().toLower();
    // The proxy list is tried first, so "mt5_error: timed out" counts as a proxy failure, while
    // "ipc timeout" matches only the second list.
    if (contains_any(text, PROXY_PHRASES))
        return TradeMonitorErrorKind::Proxy;
    if (contains_any(text, METATRADER_PHRASES))
        return TradeMonitorErrorKind::MetaTrader;
    return TradeMonitorErrorKind::Other;
}

QString trade_monitor_error_kind_name(TradeMonitorErrorKind kind) {
    switch (kind) {
    case TradeMonitorErrorKind::Proxy:
        return "proxy";
    case TradeMonitorErrorKind::MetaTrader:
        return "mt5";
    case TradeMonitorErrorKind::Other:
        break;
    }
    return "other";
}

QString trade_monitor_notice_text(const QString& title, const QString& message) {
    const QString shown_title = title.trimmed().isEmpty() ? "Trade Monitor" : title.trimmed();
    // An empty message leaves "Trade Monitor: ", and the trim below takes off the dangling colon
    // and space.
    const QString text =
        shown_title + ": " + QString(message.trimmed()).replace('\n', QString(" \u2014 "));
    return trimmed_of(text, ": ").trimmed();
}

TradeMonitorErrors::TradeMonitorErrors(TradeMonitorErrorParts parts) : _parts(std::move(parts)) {}

void TradeMonitorErrors::handle_trade_monitor_error(const QString& error,
                                                    const MonitorAccountKey& /*key*/) {
    const QString text = error.trimmed();
    if (text.isEmpty())
        return;
    AccountSelection& selection = _parts.selection;
    const TradeMonitorErrorKind kind = trade_monitor_error_kind(text);
    const EpochMillis now = _parts.clock.now_ms();
    // The kind and the first 160 characters identify a failure; texts that differ only after that
    // count as the same one.
    const QString notice_key = trade_monitor_error_kind_name(kind) + ":" + text.left(160);

    if (kind == TradeMonitorErrorKind::Proxy) {
        selection.set_trade_connection_states(ServerStatus::Disconnected,
                                              ServerStatus::Disconnected);
    } else if (kind == TradeMonitorErrorKind::MetaTrader) {
        // A MetaTrader failure does not prove that the link to the proxy is gone, so the first
        // state follows whether a session exists. An error of kind Other changes neither state.
        const bool has_session = !selection.connection().session.trimmed().isEmpty();
        selection.set_trade_connection_states(has_session ? ServerStatus::Connected
                                                          : ServerStatus::Disconnected,
                                              ServerStatus::Disconnected);
    }

    const std::int64_t account_id = selection.local_account_id();
    // The stored status is touched only for an account that needs the proxy and has a positive
    // local id.
    if (selection.requires_proxy() && account_id > 0) {
        if (kind == TradeMonitorErrorKind::Proxy)
            selection.update_remote_account_runtime_status(account_id, "disconnected", "unknown",
                                                           REMOTE_CONTAINER_OFFLINE_TEXT);
        else if (kind == TradeMonitorErrorKind::MetaTrader)
            selection.update_remote_account_runtime_status(account_id, "connected", "not_connected",
                                                           REMOTE_METATRADER_NOT_CONNECTED_TEXT);
    }

    // The time is not moved on while a failure is held back: with the same error every 5 s,
    // notices come at 0 s and 15 s. Only proxy failures show one, but the other kinds also replace
    // the key, so a proxy failure that follows them is shown at once.
    if (notice_key != _last_notice_key || now - _last_notice_ms >= NOTICE_REPEAT_AFTER.count()) {
        if (kind == TradeMonitorErrorKind::Proxy)
            notify_trade_monitor_event(TRADE_MONITOR_PROXY_NOTICE_TITLE,
                                       TRADE_MONITOR_PROXY_NOTICE_MESSAGE, PROXY_NOTICE_DURATION);
        _last_notice_key = notice_key;
        _last_notice_ms = now;
    }
    if (kind != TradeMonitorErrorKind::Proxy)
        return;

    // The socket is closed while the session id is still at hand; the connection is then stored
    // again without it, so that the booking below does not take the session for alive.
    TradeConnectionContext dropped = selection.connection();
    if (is_broker_gateway_session(dropped.session) && _connector)
        _connector->close_broker_gateway_socket(dropped.session);
    dropped.session.clear();
    selection.set_connection(dropped);
    schedule_trade_proxy_reconnect(RECONNECT_DELAY);
}

void TradeMonitorErrors::notify_trade_monitor_event(const QString& title, const QString& message,
                                                    Millis timeout) {
    const QString text = trade_monitor_notice_text(title, message);
    if (text.isEmpty() || !_parts.toast)
        return;
    // A zero or negative timeout falls back to 8 s.
    _parts.toast(text, timeout > 0ms ? timeout : 8000ms);
}

// A gateway session counts as alive only while its socket is connected. For other sessions a
// non-empty id is enough.
bool TradeMonitorErrors::_session_alive() const {
    const TradeSessionId session = _parts.selection.connection().session.trimmed();
    if (session.isEmpty())
        return false;
    return !is_broker_gateway_session(session) || _parts.gateway.socket_connected(session);
}

// Either source may be unset, which counts as not busy.
bool TradeMonitorErrors::_gateway_busy() const {
    return (_connect_in_flight && _connect_in_flight()) ||
           (_recovery && _recovery->connect_in_flight());
}

void TradeMonitorErrors::schedule_trade_proxy_reconnect(Millis delay) {
    if (_session_alive() || !_parts.selection.requires_proxy())
        return;
    const EpochMillis now = _parts.clock.now_ms();
    if (_gateway_busy()) {
        // While a connect is running, only a later look is booked, at least 1200 ms away: a delay
        // of 900 becomes 1200, and 2500 stays. If a booking still lies ahead, no further timer is
        // added, so repeated errors do not pile up checks.
        const Millis busy = std::max(delay, BUSY_RECONNECT_DELAY);
        if (_reconnect_next_ms <= now) {
            _reconnect_next_ms = now + busy.count();
            _parts.scheduler.after(busy, this, [this, busy] {
                _reconnect_next_ms = 0;
                schedule_trade_proxy_reconnect(busy);
            });
        }
        return;
    }
    if (_parts.selection.local_account_id() <= 0)
        return;
    const Millis wait = std::max(delay, MIN_RECONNECT_DELAY);
    const EpochMillis target = now + wait.count();
    // A booking at or after the target stands. At time 10000 with a wait of 2500 the target is
    // 12500, so one at 13000 is kept, while one at 11000 is replaced by the later time.
    if (_reconnect_next_ms >= target)
        return;
    _reconnect_next_ms = target;
    _parts.scheduler.after(wait, this, [this, wait] { _run_booked_attempt(wait); });
}

// The account, session or gateway may have changed during the wait, so the conditions are checked
// anew rather than carried over from the booking. If a connect is running, the attempt goes back
// to the scheduling, which books another look.
void TradeMonitorErrors::_run_booked_attempt(Millis delay) {
    if (_session_alive()) {
        _reconnect_next_ms = 0;
        return;
    }
    if (_gateway_busy()) {
        _reconnect_next_ms = 0;
        schedule_trade_proxy_reconnect(delay);
        return;
    }
    _reconnect_next_ms = 0;
    AccountSelection& selection = _parts.selection;
    if (!selection.requires_proxy())
        return;
    const std::int64_t account_id = selection.local_account_id();
    if (account_id <= 0)
        return;
    const bool broker = selection.selection().is_broker();
    // An account whose refusal blocks reconnects gets no further attempt from here.
    if (broker && _parts.refusals.reconnect_blocked(account_id))
        return;
    const auto cached = broker ? _parts.accounts.get_broker_account_cache(account_id)
                               : _parts.accounts.get_remote_account_cache(account_id);
    // Two separate cases end the attempt: the lookup failed, or it succeeded without finding an
    // account.
    if (!cached || !cached->has_value())
        return;
    // Broker accounts return here even without a recovery set, so they never fall through to the
    // connector below.
    if (broker) {
        if (_recovery)
            _recovery->maybe_start_reconnect(account_id, _parts.chart_symbol ? _parts.chart_symbol()
                                                                             : QString("EURUSD"));
        return;
    }
    QString label = format_trade_account_label(**cached).trimmed();
    if (label.isEmpty())
        label = "Trade Account";
    if (_connector)
        _connector->connect_selected_trade_account_via_proxy(**cached, label);
}

// Forgetting the last notice lets the next proxy failure show at once, even within 12 s. A timer
// already handed to the scheduler is not cancelled here; when it fires, _run_booked_attempt stops
// if the session is alive.
void TradeMonitorErrors::reset() {
    _last_notice_key.clear();
    _last_notice_ms = 0;
    _reconnect_next_ms = 0;
}

} // namespace morvane
