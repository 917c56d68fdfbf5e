// What the stand-in can be told on its command line or by a test.
#pragma once

#include "base/core/result.h"
#include "standin/market/market.h"
#include "standin/update_routes.h"

#include <QStringList>
#include <map>

namespace morvane::standin {

struct Options {
    // 0 takes a free port.
    quint16 port = 0;
    QString token = "demo";
    MarketOptions market;
    // The file of recorded minutes that takes the place of a symbol's synthetic ones.
    std::map<QString, QString> recorded_bars;
    // Published at start, for trying the updater by hand.
    std::optional<PublishedUpdate> update;
    QStringList public_messages;
    // With both, a broker gateway is served over TLS on a port of its own.
    QString gateway_cert;
    QString gateway_key;
};

// Reads the program's arguments, its own name first. A failure's message ends with the usage.
Result<Options> parse_options(const QStringList& arguments);

} // namespace morvane::standin
