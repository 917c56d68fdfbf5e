// What the stand-in can be told on its command line or by a test.
#pragma once

#include "base/core/result.h"

#include <QStringList>

namespace morvane::standin {

struct Options {
    // 0 takes a free port.
    quint16 port = 0;
    QString token = "demo";
};

// Reads the program's arguments, its own name first. A failure's message ends with the usage.
Result<Options> parse_options(const QStringList& arguments);

} // namespace morvane::standin
