// A bug report as the site takes it.
#pragma once

#include "base/core/result.h"

#include <QString>
#include <QUrl>
#include <stop_token>

namespace morvane {

inline constexpr qsizetype BUG_REPORT_MAX_CHARACTERS = 5000;

struct BugReportPayload {
    QString title;
    QString text;
};

// Empty without a site base.
QUrl bug_report_url(const QString& site_base);

// The checks before anything is sent: the text of the first that fails.
std::optional<QString> bug_report_refusal(const BugReportPayload& payload);

// What to tell the user once the site has taken the report.
Result<QString> send_bug_report(const QString& site_base, const QString& token,
                                const BugReportPayload& payload, const std::stop_token& stop = {});

// The answer to a reply of the site, which refuses only with "ok": false.
Result<QString> read_bug_report_reply(const QByteArray& body);

} // namespace morvane
