// The trade relay, on both of its roads: an HTTP route of the server, and a TCP port of its own.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"

#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace morvane::standin {

class Server;
class TradeDesk;

class Relay {
public:
    static inline const QString HTTP_PATH = "/relay/";
    static inline const QString SESSION = "standin-session";

    // Sent as it is, in place of a reply. Over TCP the connection may be left open afterwards.
    struct ScriptedReply {
        QByteArray bytes;
        bool closes = true;
    };

    // Both roads take the server's token.
    Relay(Server& server, TradeDesk& desk);

    Result<> listen();
    quint16 tcp_port() const { return _listener.serverPort(); }
    QString http_url() const;

    // Answers the next request that has no earlier script, which is then not carried out.
    void script(ScriptedReply reply) { _script.push_back(std::move(reply)); }
    // Over TCP the replies to a command, by name, go out late: after the delay, or, while the
    // command is stalled, once released. The command itself is carried out when it comes in.
    void delay(const QString& command, std::chrono::milliseconds delay) {
        _delays[command] = delay;
    }
    void stall(const QString& command) { _stalled.insert(command); }
    // Sends the held replies and stalls nothing more; the delays stay.
    void release();
    int held() const { return static_cast<int>(_held.size()); }
    // All that came in, oldest first.
    const std::vector<Json>& requests() const { return _requests; }

private:
    void _serve(QTcpSocket& connection);
    ScriptedReply _reply_to(const QByteArray& request_bytes);
    Result<Json> _answer(const Json& request);

    Server& _server;
    TradeDesk& _desk;
    std::deque<ScriptedReply> _script;
    std::map<QString, std::chrono::milliseconds> _delays;
    QSet<QString> _stalled;
    std::vector<std::pair<QPointer<QTcpSocket>, ScriptedReply>> _held;
    std::vector<Json> _requests;
    QTcpServer _listener;
};

} // namespace morvane::standin
