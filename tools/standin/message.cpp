#include "standin/message.h"

namespace morvane::standin {

Response json_response(const Json& body, int status) {
    return {.status = status,
            .headers = {{"Content-Type", "application/json"}},
            .body = json_bytes(body)};
}

Response error_response(int status, const QString& reason_code, const QString& message) {
    return json_response({{"ok", false}, {"reason_code", reason_code}, {"message", message}},
                         status);
}

} // namespace morvane::standin
