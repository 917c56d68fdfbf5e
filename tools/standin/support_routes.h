// The site's public messages and its bug report desk.
#pragma once

#include "base/core/json.h"
#include "standin/message.h"

#include <optional>
#include <vector>

namespace morvane::standin {

class Server;

struct FiledBugReport {
    QString title;
    QString text;
    HttpHeaders headers;
};

// Publishes no message and files every report until told otherwise.
class SupportDesk {
public:
    explicit SupportDesk(Server& server);

    // The reply's list under "results".
    void set_public_messages(Json messages) { _messages = std::move(messages); }
    // The whole reply, whatever its shape.
    void set_public_messages_reply(QByteArray body) { _messages_reply = std::move(body); }
    // In place of {"ok": true, "id": N}.
    void set_bug_report_reply(std::optional<Response> reply) { _bug_reply = std::move(reply); }
    const std::vector<FiledBugReport>& bug_reports() const { return _reports; }

private:
    Response _public_messages() const;
    Response _file(const Request& request);

    Json _messages = Json::array();
    std::optional<QByteArray> _messages_reply;
    std::optional<Response> _bug_reply;
    std::vector<FiledBugReport> _reports;
};

} // namespace morvane::standin
