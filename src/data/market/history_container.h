// The container that holds bars in a day file and in the data proxy's history answers.
//
//   magic    "MVNDAY01" (a day file or day page) or "MVNBOOT01" (a bootstrap answer)
//   version  32 bits, little-endian, always 1
//   length   32 bits, little-endian: the bytes of the stream that follows
//   stream   zlib-compressed JSON object, whose "bars" are the rows of `bars_to_rows`
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "data/market/bar_json.h"

#include <QByteArray>

namespace morvane {

enum class ContainerKind { day, bootstrap };

inline constexpr qsizetype MAX_CONTAINER_BODY_BYTES = 16 * 1024 * 1024;

QByteArray encode_container(ContainerKind kind, const Json& body);

// Fails for anything but one whole container of that kind that holds a JSON object. Inflating
// stops at `max_body_bytes`, so a small hostile input cannot claim much memory.
Result<Json> decode_container(ContainerKind kind, const QByteArray& bytes,
                              qsizetype max_body_bytes = MAX_CONTAINER_BODY_BYTES);

// A container's fields but its "bars", and the bars of those rows, each labelled with `source`.
struct ContainerBars {
    Json fields;
    BarRows bars;
};

// Fails as `decode_container` does. The rows are read straight into bars where they hold only
// numbers: a day's thousand rows cost several times as much as a document.
Result<ContainerBars> decode_bars_container(ContainerKind kind, const QByteArray& bytes,
                                            const QString& source = {},
                                            qsizetype max_body_bytes = MAX_CONTAINER_BODY_BYTES);

} // namespace morvane
