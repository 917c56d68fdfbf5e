// Reading text that a peer or a file claims is UTF-8.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace morvane {

// The bytes as UTF-8, leaving out what is not (and with it any replacement character sent).
QString utf8_dropping_invalid(QByteArrayView bytes);

} // namespace morvane
