// Exchanges one line for one line over a TCP connection of its own.
#pragma once

#include "base/core/time_units.h"
#include "base/net/net_error.h"

#include <QByteArray>

#include <stop_token>

namespace morvane {

struct LineRequest {
    QString host;
    quint16 port = 0;
    // Without its line feed.
    QByteArray line;
    Millis connect_timeout = 5s;
    // For the whole reply, so that a peer that trickles bytes cannot hold the caller.
    Millis reply_timeout = 10s;
    qint64 max_reply_bytes = qint64{8} * 1024 * 1024;
};

// The bytes before the first line feed, or all that came (possibly none) when the peer closes
// without one. It blocks, so it is not for the GUI thread; a stop request ends it as Cancelled.
NetResult<QByteArray> line_call(const LineRequest& request, const std::stop_token& stop = {});

} // namespace morvane
