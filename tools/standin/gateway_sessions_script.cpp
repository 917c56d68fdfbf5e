// The gateway's sessions as tests script them: refused opens and resumes, the state it reports,
// what a subscribe leaves out, kills and restarts, and what it holds at any moment.
#include "standin/gateway_service.h"
#include "standin/server.h"
#include "standin/trade_desk.h"

#include <QWebSocket>
#include <algorithm>

namespace morvane::standin {

void GatewayService::_watch_requests() {
    connect(&_server, &Server::request_received, this, [this](const Request& request) {
        if (request.path == OPEN_PATH || request.path == RECONNECT_PATH) {
            ++_opens_in_progress;
            _max_opens_in_progress = std::max(_max_opens_in_progress, _opens_in_progress);
        }
    });
}

Json GatewayService::_status() const {
    return _broker_status.empty() ? Json{{"session", "live"}, {"line", "BRG"}} : _broker_status;
}

void GatewayService::_count_request(const QString& login) {
    ++_requests_by_login[login];
}

int GatewayService::requests_for(const QString& login) const {
    const auto found = _requests_by_login.find(login);
    return found == _requests_by_login.end() ? 0 : found->second;
}

void GatewayService::add_login(const QString& login, const QString& password) {
    _logins[login] = password;
}

bool GatewayService::_login_accepted(const QString& login, const QString& password) const {
    if (login == TradeDesk::ACCOUNT_NUMBER)
        return password == PASSWORD;
    const auto found = _logins.find(login);
    return found != _logins.end() && found->second == password;
}

void GatewayService::refuse_opens(int status, const QString& reason, const QString& message,
                                  int times) {
    _open_refusal = {.status = status, .reason = reason, .message = message, .times = times};
}

void GatewayService::refuse_resumes(const QString& code, int times) {
    _resume_refusal = {.status = code == "SESSION_NOT_FOUND" ? 404 : 409,
                       .reason = code,
                       .message = code.toLower().replace('_', ' '),
                       .times = times};
}

namespace {

std::optional<Json> take_refusal(auto& scripted, int& status) {
    if (scripted.times == 0)
        return std::nullopt;
    if (scripted.times > 0)
        --scripted.times;
    status = scripted.status;
    return Json{{"ok", false},
                {"error", {{"code", scripted.reason}, {"message", scripted.message}}}};
}

} // namespace

std::optional<Json> GatewayService::_scripted_open_refusal(int& status) {
    return take_refusal(_open_refusal, status);
}

std::optional<Json> GatewayService::_scripted_resume_refusal(int& status) {
    return take_refusal(_resume_refusal, status);
}

void GatewayService::stall_sockets(bool command) {
    for (const auto& [socket, id, is_command] : _session_sockets)
        if (socket && is_command == command)
            _stalled.push_back(socket);
}

int GatewayService::stalled_open_sockets() const {
    return static_cast<int>(std::ranges::count_if(_stalled, [](const auto& socket) {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    }));
}

bool GatewayService::_is_stalled(const QWebSocket* socket) const {
    return std::ranges::any_of(
        _stalled, [socket](const auto& stalled) { return stalled && stalled.data() == socket; });
}

void GatewayService::hold_traffic(bool command) {
    for (const auto& [socket, id, is_command] : _session_sockets)
        if (socket && is_command == command)
            _holding_sockets.push_back(socket);
}

void GatewayService::release_held_traffic() {
    _holding_sockets.clear();
    std::vector<std::function<void()>> held;
    held.swap(_held_traffic);
    for (const auto& work : held)
        work();
}

bool GatewayService::_holds_back(const QWebSocket* socket, std::function<void()> work) {
    const bool holds = std::ranges::any_of(
        _holding_sockets, [socket](const auto& held) { return held && held.data() == socket; });
    if (holds)
        _held_traffic.push_back(std::move(work));
    return holds;
}

void GatewayService::close_positions_beyond(std::size_t keep) {
    const std::map<std::int64_t, Json>& open = _desk.position_rows();
    if (open.size() <= keep)
        return;
    std::vector<std::int64_t> oldest;
    for (const auto& [ticket, row] : open)
        if (oldest.size() < open.size() - keep)
            oldest.push_back(ticket);
    for (const std::int64_t ticket : oldest)
        (void)_desk.answer("position.close", {{"position", ticket}});
    _broadcast_changes({});
}

void GatewayService::kill() {
    for (const auto& [socket, id, command] : _session_sockets)
        if (socket)
            socket->abort();
    _server.shut_down();
    _opens_in_progress = 0;
}

Result<> GatewayService::restart(bool keep_sessions) {
    if (!keep_sessions)
        forget_sessions();
    return _server.listen(_server.port());
}

std::vector<GatewayService::SessionReport> GatewayService::session_report() const {
    std::vector<SessionReport> report;
    for (const auto& [id, session] : _sessions) {
        SessionReport entry{.id = id, .trading_account = session.trading_account};
        for (const auto& [socket, owner, command] : _session_sockets) {
            if (owner != id || !socket || socket->state() != QAbstractSocket::ConnectedState)
                continue;
            ++(command ? entry.command_sockets : entry.stream_sockets);
        }
        report.push_back(entry);
    }
    return report;
}

} // namespace morvane::standin
