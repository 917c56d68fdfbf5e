/*
 * Translates between kinds and stored names through the kind specs. The search covers
 * `DRAWING_KINDS`, which omits `Unknown`, so a name without a match gives that.
 */
#include "chart/drawings/model/shape_kind.h"

#include "base/core/text.h"
#include "chart/drawings/kinds/kind_spec.h"

namespace morvane::drawings {

QString kind_name(ShapeKind kind) {
    return kind_spec(kind).name;
}

ShapeKind kind_from_name(const QString& name) {
    const QString wanted = trimmed_lower(name);
    for (const ShapeKind kind : DRAWING_KINDS) {
        if (kind_spec(kind).name == wanted)
            return kind;
    }
    return ShapeKind::Unknown;
}

} // namespace morvane::drawings
