/*
 * Answers two paths for public messages from one list and keeps the bug reports posted to a third,
 * with optional replies that replace the usual ones.
 */
#include "standin/support_routes.h"

#include "standin/server.h"

namespace morvane::standin {

SupportDesk::SupportDesk(Server& server) {
    for (const QString path : {"/api/desktop/public-messages/", "/sa/api/public-messages/"}) {
        server.route("GET", path, Access::Token,
                     [this](const Request&) { return _public_messages(); });
    }
    server.route("POST", "/api/public/bug-report/", Access::Token,
                 [this](const Request& request) { return _file(request); });
}

Response SupportDesk::_public_messages() const {
    if (_messages_reply)
        return Response{.headers = {{"Content-Type", "application/json"}},
                        .body = *_messages_reply};
    return json_response({{"results", _messages}});
}

Response SupportDesk::_file(const Request& request) {
    const auto body = parse_json(request.body);
    const Json report = body ? *body : Json();
    // Kept before the reply is chosen, so a replaced reply still leaves the report in
    // `bug_reports()`. A body that doesn't parse is filed too.
    _reports.push_back(
        {as_text(field(report, "title")), as_text(field(report, "text")), request.headers});
    if (_bug_reply)
        return *_bug_reply;
    return json_response({{"ok", true}, {"id", static_cast<int>(_reports.size())}});
}

} // namespace morvane::standin
