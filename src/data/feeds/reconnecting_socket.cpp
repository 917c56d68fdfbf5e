#include "data/feeds/reconnecting_socket.h"

#include "base/core/trace.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr Millis FIRST_RETRY_DELAY = 500ms;
constexpr Millis LONGEST_RETRY_DELAY = 15s;
// A closed market sends nothing, so only unanswered pings tell that a connection has died.
constexpr Millis PING_INTERVAL = 5s;
constexpr Millis SILENCE_TIMEOUT = 15s;

} // namespace

ReconnectingSocket::ReconnectingSocket(Scheduler& scheduler, RequestFactory make_request)
    : _make_request(std::move(make_request)), _retry(scheduler) {
    connect(&_socket, &WebSocketClient::opened, this, [this] { _got_through = true; });
    connect(&_socket, &WebSocketClient::closed, this, &ReconnectingSocket::_on_closed);
    connect(&_socket, &WebSocketClient::text_received, this, [this](const QString& text) {
        // Not on opening: a server that accepts and then hangs up must be backed off from too.
        _retry_delay = FIRST_RETRY_DELAY;
        Q_EMIT message_received(text.toUtf8());
    });
}

void ReconnectingSocket::open() {
    _retry.stop();
    _retry_delay = FIRST_RETRY_DELAY;
    _attempt();
}

void ReconnectingSocket::close() {
    _retry.stop();
    _socket.close();
}

void ReconnectingSocket::_attempt() {
    WebSocketRequest request = _make_request();
    request.ping_interval = PING_INTERVAL;
    request.silence_timeout = SILENCE_TIMEOUT;
    _got_through = false;
    _socket.open(request);
}

void ReconnectingSocket::_on_closed(const NetError& error) {
    trace_failure("data proxy socket", {error.message, error.reason_code()});
    _retry.start(_retry_delay, [this] { _attempt(); });
    _retry_delay = std::min(2 * _retry_delay, LONGEST_RETRY_DELAY);
    if (!_got_through)
        Q_EMIT connect_failed();
}

} // namespace morvane
