// The broker gateway: session open and reconnect over HTTPS, and per session a command and a
// stream socket behind single-use tickets, all in the compact wire form. Orders are carried out
// by the trade desk, each command id at most once. Tests script its faults.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "base/core/time_units.h"

#include <QSslConfiguration>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

class QWebSocket;

namespace morvane::standin {

class Server;
class TradeDesk;

// A server's TLS from a PEM certificate (chain) and its key.
Result<QSslConfiguration> gateway_tls_from_files(const QString& cert_file, const QString& key_file);

class GatewayService : public QObject {
    Q_OBJECT

public:
    static inline const QString BROKER_SLUG = "tarnix-finance";
    static inline const QString EMAIL = "trader@example.com";
    static inline const QString PASSWORD = "broker-pass";
    static inline const QString OPEN_PATH = "/api/v1/sessions/open/";
    static inline const QString RECONNECT_PATH = "/api/v1/sessions/reconnect/";
    static inline const QString COMMAND_PATH = "/ws/command";
    static inline const QString STREAM_PATH = "/ws/stream";

    // How the gateway answers one command. The default acknowledges and answers at once.
    struct CommandPlan {
        Millis ack_delay{0};
        bool acknowledge = true;
        Millis result_delay{0};
        bool answer = true;
        bool carry_out = true;
        bool drop_before = false; // Cuts the command socket before reading the command.
        bool drop_after = false;  // Cuts it after carrying the command out.
        Json status;              // Sent as `broker_status` with the acknowledgement.
        Json reply_error;         // Refuses the command with this error.
        QString reply_text;       // Sent as it stands in place of the answer: a bad frame.
        QString answer_id;        // Acknowledges and answers under this id instead.
    };
    using Planner = std::function<CommandPlan(const Json& command)>;

    // The routes take the server's token as the desktop token.
    GatewayService(Server& server, TradeDesk& desk);

    void set_planner(Planner planner) { _planner = std::move(planner); }
    // Sent in the hellos in place of the session's own values, to play a foreign gateway.
    void set_hello_override(Json fields) { _hello_override = std::move(fields); }
    // Makes every session unknown, as after a restart of the gateway.
    void forget_sessions() { _sessions.clear(); }
    void refuse_reconnects(bool refuse) { _refuse_reconnects = refuse; }
    // Answers a reconnect with a new session, as a gateway that lost the old one might.
    void renew_on_reconnect(bool renew) { _renew_on_reconnect = renew; }
    // Leaves status probes unanswered, as a gateway that hangs.
    void answer_probes(bool answer) { _answer_probes = answer; }
    // Pushes a message to every open stream.
    void broadcast(const Json& message);
    // Sends the text as it is, to play a gateway that writes bad frames.
    void broadcast_text(const QString& text);
    void send_quote(const QString& symbol);

    // How often each command id was carried out, and every frame the command sockets read.
    const std::map<QString, int>& executions() const { return _executions; }
    const std::vector<Json>& commands() const { return _commands; }
    // Beside each of those frames, the login that its socket's hello named.
    const std::vector<QString>& command_logins() const { return _command_logins; }
    // The answer given to each command id that changes the book and was carried out or refused
    // by the desk. Queries are answered afresh each time and not kept.
    const std::map<QString, Json>& answers() const { return _answers; }
    // When each of those frames came, in ms of a clock that only moves forward.
    const std::vector<qint64>& command_times() const { return _command_times; }
    int open_command_sockets() const;

    // The book and stream scripts of the trading tests.
    // Stamps each stream event with `updated_at_ms` on the gateway's own clock, this far off.
    void set_stamp_skew(Millis skew) { _stamp_skew = skew; }
    // Sends each stream event this many times more.
    void set_event_repeats(int repeats) { _event_repeats = repeats; }
    // Holds stream events back; released, they go out newest first.
    void hold_events(bool hold);
    // The whole book as one authoritative, account-wide snapshot, to every stream.
    void send_book();
    // A quote of the symbol with the broker's time. Positions whose stop-loss or take-profit it
    // crosses are closed at it, as the client's reducer judges them.
    void push_quote(const QString& symbol, double bid, double ask);
    // How often each changing command was carried out, by what it asks for whatever its id.
    const std::map<QString, int>& fingerprint_executions() const { return _fingerprints; }
    // Cuts every stream socket; the command sockets stay.
    void drop_streams();
    // Sends this many quotes on each new stream right after its hello, before any subscribe.
    void set_stream_greeting(int quotes) { _stream_greeting = quotes; }
    // Sessions: scripted refusals and states, kills and restarts, and what the gateway holds.
    struct SessionReport {
        QString id;
        QString trading_account;
        int command_sockets = 0; // Open ones.
        int stream_sockets = 0;
    };
    struct Withheld {
        bool snapshot = false;
        bool broker_time = false;
        bool tick = false;
    };
    // A broker login accepted beside the desk's own.
    void add_login(const QString& login, const QString& password);
    // The next `times` opens (UNTIL_CLEARED for all) are refused with this status and reason.
    void refuse_opens(int status, const QString& reason, const QString& message = "refused",
                      int times = 1);
    // The next resumes are refused with this code, such as "SESSION_NOT_FOUND".
    void refuse_resumes(const QString& code, int times = 1);
    // Sent as `broker_status` in the hellos and status replies, e.g. a session state and a line.
    void set_broker_status(Json status) { _broker_status = std::move(status); }
    // Left out of what a subscribe answers.
    void withhold(Withheld withheld) { _withheld = withheld; }
    // The open command or stream sockets stay open and say nothing from now on: a command
    // socket reads and answers nothing, a stream sends nothing.
    void stall_sockets(bool command);
    // Stalled sockets that the client has not closed yet.
    int stalled_open_sockets() const;
    // The stalled sockets speak again; what they read and wrote meanwhile stays lost.
    void end_stall() { _stalled.clear(); }
    // Holds back what the open command or stream sockets read and write, as a network that
    // stalls: nothing is lost, and `release_held_traffic` delivers it all in the order it came.
    void hold_traffic(bool command);
    void release_held_traffic();
    // Reads and writes held back so far.
    int held_traffic() const { return static_cast<int>(_held_traffic.size()); }
    // Closes the oldest positions beyond `keep` at the market and streams it, as a broker's
    // stop-out would.
    void close_positions_beyond(std::size_t keep);
    // Goes away like a crashed gateway; `restart` listens on the same port again.
    void kill();
    Result<> restart(bool keep_sessions);
    std::vector<SessionReport> session_report() const;
    // Opens, resumes and socket connects that named the login.
    int requests_for(const QString& login) const;
    // Opens and resumes received and not yet answered, now and at most.
    int opens_in_progress() const { return _opens_in_progress; }
    int max_opens_in_progress() const { return _max_opens_in_progress; }

    static constexpr int UNTIL_CLEARED = -1;

private:
    struct Session {
        QString id;
        QString uuid;
        QString epoch;
        QString client_instance_id;
        QString reconnect_token;
        QString command_ticket;
        QString stream_ticket;
        QString trading_account;
    };
    void _watch_requests();
    void _answer_subscribe(QWebSocket* stream, const QString& symbol);
    // What the gateway says of the session: live on the broker's line, unless scripted.
    Json _status() const;
    void _count_request(const QString& login);
    // A scripted refusal of an open or resume, when one is due.
    std::optional<Json> _scripted_open_refusal(int& status);
    std::optional<Json> _scripted_resume_refusal(int& status);
    bool _login_accepted(const QString& login, const QString& password) const;

    Json _open(const Json& body, int& status);
    Json _reconnect(const Json& body, int& status);
    Json _session_reply(Session& session);
    void _accept(QWebSocket& socket, const QString& ticket, bool command);
    Json _hello(const Session& session, bool command) const;
    void _on_command(QWebSocket& socket, const Session& session, const Json& frame);
    void _send(QWebSocket* socket, const Json& message);
    Json _snapshot(const QString& symbol, const QString& command_id = {});
    // After a command, its changes as events that name it.
    void _broadcast_changes(const QString& command_id);
    Json _stamped(Json message) const;
    // The account's values after a command, as the gateway streams them.
    void _broadcast_account_state(const QString& command_id);
    // Every open position, as the gateway lists them after a close.
    void _broadcast_positions_snapshot(const QString& command_id);
    static bool _changes_book(const QString& cmd);
    static QString _fingerprint(const Json& command);

    Server& _server;
    TradeDesk& _desk;
    Planner _planner;
    Json _hello_override = Json::object();
    bool _refuse_reconnects = false;
    bool _renew_on_reconnect = false;
    bool _answer_probes = true;
    std::map<QString, Session> _sessions;
    std::map<QString, Json> _answers;
    std::map<QString, int> _executions;
    std::vector<Json> _commands;
    std::vector<QString> _command_logins;
    std::vector<qint64> _command_times;
    QElapsedTimer _since_start;
    std::vector<QPointer<QWebSocket>> _command_sockets;
    std::vector<std::pair<QPointer<QWebSocket>, QString>> _streams;
    // The desk's rows as the streams last heard of them.
    std::map<std::int64_t, Json> _known_positions;
    std::map<std::int64_t, Json> _known_orders;
    int _last_session = 0;
    std::optional<Millis> _stamp_skew;
    int _event_repeats = 0;
    int _stream_greeting = 0;
    bool _holding = false;
    std::vector<Json> _held;
    std::map<QString, int> _fingerprints;

    std::map<QString, QString> _logins;
    struct ScriptedRefusal {
        int status = 0;
        QString reason;
        QString message;
        int times = 0;
    };
    ScriptedRefusal _open_refusal;
    ScriptedRefusal _resume_refusal;
    Json _broker_status = Json::object();
    Withheld _withheld;
    std::map<QString, int> _requests_by_login;
    std::vector<std::tuple<QPointer<QWebSocket>, QString, bool>> _session_sockets;
    int _opens_in_progress = 0;
    int _max_opens_in_progress = 0;
    std::vector<QPointer<QWebSocket>> _stalled;
    bool _is_stalled(const QWebSocket* socket) const;
    std::vector<QPointer<QWebSocket>> _holding_sockets;
    std::vector<std::function<void()>> _held_traffic;
    // Keeps the work for later while the socket's traffic is held.
    bool _holds_back(const QWebSocket* socket, std::function<void()> work);
};

} // namespace morvane::standin
