// Fetches the site's public messages on a worker and says what the banner is to show.
#pragma once

#include "base/core/json_fwd.h"

#include <QObject>
#include <functional>

namespace morvane {

class Clock;
class Workers;

class PublicMessagesCheck : public QObject {
    Q_OBJECT

public:
    using TokenSource = std::function<QString()>;

    PublicMessagesCheck(QString site_base, TokenSource token, Workers& workers, const Clock& clock);

    // Does nothing while a fetch runs; hides the banner without a token.
    void check_public_messages();

    void show_messages(const Json& messages);

Q_SIGNALS:
    // Rich text; empty hides the banner.
    void banner_changed(const QString& html);

private:
    QString _site_base;
    TokenSource _token;
    Workers& _workers;
    const Clock& _clock;
    bool _fetching = false;
};

} // namespace morvane
