/*
 * Joins two sources of control reports, one HTTP request and a socket that reconnects. start sets
 * both going at once, so either may answer first. What the socket says is passed on directly and
 * also gathered, so that a late HTTP answer can be completed from it.
 */
#include "data/feeds/dp_control_session.h"

#include "data/feeds/control/control_protocol.h"

namespace morvane {

DpControlSession::DpControlSession(TokenProvider token, const Clock& clock, Scheduler& scheduler)
    : ControlReports(clock),
      _access(std::move(token)),
      _socket(scheduler, [this] { return control_request(_access); }) {
    connect(&_socket, &ReconnectingSocket::message_received, this, &DpControlSession::_on_message);
}

void DpControlSession::set_api_base_url(const QString& api_base) {
    if (!_access.set_api_base_url(api_base))
        return;
    // start returns at once while _running is set, so stop must come first for the new base to be
    // used.
    stop();
    start();
}

void DpControlSession::start() {
    if (_running || !_access.has_base())
        return;
    _running = true;
    _heard_on_socket = {};
    _http.send(report_request(_access),
               [this](const HttpResult& result) { _on_seed(read_report(result)); });
    _socket.open();
}

void DpControlSession::stop() {
    _running = false;
    _http.cancel_all();
    _socket.close();
}

void DpControlSession::_on_message(const QByteArray& utf8) {
    const ControlSnapshot report = read_control_message(utf8);
    _heard_on_socket.merge(report);
    _report(report);
}

// The seed says less than the socket, so a slow one must not replace what the socket has said.
void DpControlSession::_on_seed(ControlSnapshot seed) {
    seed.merge(_heard_on_socket);
    // Equality means that the seed added nothing to what was already reported.
    if (seed != _heard_on_socket)
        _report(seed);
}

void DpControlSession::_report(const ControlSnapshot& report) {
    if (report != ControlSnapshot{})
        apply_report(report);
}

} // namespace morvane
