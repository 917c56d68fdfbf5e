// The drawings document as text, for the key/value table and for export.
#pragma once

#include "base/core/result.h"
#include "chart/drawings/model/payload.h"

namespace morvane::drawings {

inline constexpr char EMPTY_DRAWINGS_JSON[] = R"({"v":2,"shapes":[]})";

// Blank text is the empty document, and entries that are no shapes are skipped. Text that is no
// document is a failure: taken for an empty one, it would delete every drawing at the next save.
Result<DrawingsPayload> parse_drawings_payload(const QString& text, ShapeHome home);

enum class PayloadForm {
    Stored, // "v", "shapes", "ts" and any other keys that were read.
    Chart,  // "v", "engine" and "shapes".
};

Result<QString> dump_drawings_payload(const DrawingsPayload& payload,
                                      PayloadForm form = PayloadForm::Stored);

} // namespace morvane::drawings
