// The site's public messages: where they are asked for, which of a reply are current, and how the
// banner shows them.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <stop_token>

namespace morvane {

// Empty without a site base.
QUrl public_messages_url(const QString& site_base, std::int64_t cursor = 0);

// The list that a reply holds, whatever its shape; an empty list for none.
Json public_message_list(const Json& reply);

// The rich text for the banner, or empty when no message is current at `now`.
QString public_messages_banner(const Json& messages, const QDateTime& now);

bool looks_like_html(const QString& text);
// Escapes the text and makes each http or https address in it a link.
QString linkify_plain_text(const QString& text);

// The message list, after a second try at the older path when the first answers 404.
Result<Json> fetch_public_messages(const QUrl& url, const QString& token,
                                   const std::stop_token& stop = {});

// Appends the failure to `public_messages.log` while diagnostic traces are on.
void log_public_messages_failure(const QString& text);

} // namespace morvane
