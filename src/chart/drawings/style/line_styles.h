// Dash patterns and the named line styles that the trader picks from.
#pragma once

#include "base/core/json_fwd.h"
#include "chart/drawings/model/shape_style.h"

#include <QList>
#include <QString>

namespace morvane::drawings {

// Dash and gap lengths in turn, in multiples of the pen's width. Empty is a solid line.
using DashPattern = QList<qreal>;

struct LineStylePreset {
    QString id;
    QString label;
    DashPattern pattern;
};

// In the order in which they are offered.
const QList<LineStylePreset>& line_style_presets();

// Reads every stored form: true, a preset's id, or a list of lengths.
DashPattern normalize_dash_pattern(const Json& value);
DashPattern style_dash(const ShapeStyle& style);
// A solid line is written as null, which takes the key away when the style is used as a patch.
void set_dash(ShapeStyle& style, const DashPattern& pattern);

// A pattern that is no preset shows as "dash", and an id that is no preset is solid.
QString line_style_id_for_dash(const DashPattern& pattern);
DashPattern dash_pattern_for_line_style_id(const QString& id);

} // namespace morvane::drawings
