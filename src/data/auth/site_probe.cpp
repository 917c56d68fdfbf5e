#include "data/auth/site_probe.h"

#include "base/core/text.h"
#include "base/net/http_client.h"
#include "base/net/url.h"

namespace morvane {

Result<Site> probe_candidates(const QStringList& candidates, const std::stop_token& stop,
                              Millis timeout_each) {
    Error last_failure{"no server is configured", "NO_SERVER"};
    for (const QString& candidate : candidates) {
        const HttpRequest probe{.url = join_url(candidate, "api/health/"),
                                .headers = make_desktop_headers({}),
                                .timeout = timeout_each};
        const HttpResult answer = http_call(probe, stop);
        if (!answer)
            last_failure = answer.error().to_error();
        else if (answer->status >= 500)
            last_failure = {format_text("HTTP {}", answer->status), "SERVER_ERROR"};
        else
            return Site(candidate);
    }
    return fail(last_failure);
}

} // namespace morvane
