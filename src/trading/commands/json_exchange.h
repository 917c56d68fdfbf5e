// One JSON object out and one back over HTTP, as the relay and the trade manager both speak it.
#pragma once

#include "base/net/http_message.h"
#include "trading/model/trade_result.h"

#include <stop_token>

namespace morvane {

inline const QString INVALID_JSON_RESPONSE = "invalid JSON response";

struct JsonCall {
    QByteArray method;
    QUrl url;
    QString token;
    QByteArray token_header; // Carries the token besides "Authorization".
    Json body;
    Millis timeout{0};
    qint64 max_answer_bytes = 0;
};

// Answers the object of a 2xx answer. Another status fails with the message or code of the body's
// "error" record, else as "HTTP <status>", and carries the body as the failure's data.
TradeEngineResult<Json> exchange_json(const JsonCall& call, const std::stop_token& stop);

std::unexpected<TradeError> network_failure(const NetError& error);

// Nothing unless the bytes are a JSON object. Invalid UTF-8 in them is replaced.
std::optional<Json> parse_reply_object(const QByteArray& bytes);

} // namespace morvane
