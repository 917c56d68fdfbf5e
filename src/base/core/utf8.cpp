#include "base/core/utf8.h"

namespace morvane {

QString utf8_dropping_invalid(QByteArrayView bytes) {
    return QString::fromUtf8(bytes).remove(QChar::ReplacementCharacter);
}

} // namespace morvane
