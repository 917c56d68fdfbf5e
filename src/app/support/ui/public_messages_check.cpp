#include "app/support/ui/public_messages_check.h"

#include "app/support/public_messages.h"
#include "base/core/clock.h"
#include "base/core/json.h"
#include "base/core/workers.h"

namespace morvane {

PublicMessagesCheck::PublicMessagesCheck(QString site_base, TokenSource token, Workers& workers,
                                         const Clock& clock)
    : _site_base(std::move(site_base)),
      _token(std::move(token)),
      _workers(workers),
      _clock(clock) {}

void PublicMessagesCheck::check_public_messages() {
    const QString token = _token().trimmed();
    if (token.isEmpty()) {
        Q_EMIT banner_changed({});
        return;
    }
    if (_fetching)
        return;
    const QUrl url = public_messages_url(_site_base);
    if (url.isEmpty())
        return;
    _fetching = true;
    _workers.run(
        this,
        [url, token](const std::stop_token& stop) {
            return fetch_public_messages(url, token, stop);
        },
        [this](const Result<Json>& messages) {
            _fetching = false;
            if (!messages) {
                log_public_messages_failure(messages.error().message);
                return;
            }
            show_messages(*messages);
        });
}

void PublicMessagesCheck::show_messages(const Json& messages) {
    Q_EMIT banner_changed(messages.is_array()
                              ? public_messages_banner(messages, QDateTime::fromMSecsSinceEpoch(
                                                                     _clock.now_ms(), Qt::UTC))
                              : QString());
}

} // namespace morvane
