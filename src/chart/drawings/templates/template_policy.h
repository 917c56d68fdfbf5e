// Naming and applying templates, and remembering which drawing carries which.
#pragma once

#include "chart/drawings/edit/update_policy.h"
#include "chart/drawings/model/payload.h"
#include "chart/drawings/templates/drawing_template.h"

#include <QHash>
#include <QList>

namespace morvane::drawings {

// Such as "Trend Line Template 3": the first number whose name is free, whatever the case.
QString suggest_drawing_template_name(ShapeKind kind, const QList<DrawingTemplate>& templates);

// A template replaces the whole style. One that is no longer listed gives the empty update.
ShapeUpdate apply_drawing_template_plan(TemplateId id, const QList<DrawingTemplate>& templates,
                                        const ShapeStyle& default_settings);

// The template that each drawing of a chart carries. Kept in memory only.
class TemplateSelections {
public:
    TemplateId selected_drawing_template_id(const QString& shape_id) const;
    void select(const QString& shape_id, TemplateId id) { _by_shape_id[shape_id] = id; }
    // Puts the drawing back on the default if it carried that template.
    void template_deleted(const QString& shape_id, TemplateId deleted_id);

    // Forgets the drawings that are gone.
    void prune(const DrawingsPayload& payload);
    void clear() { _by_shape_id.clear(); }

private:
    QHash<QString, TemplateId> _by_shape_id;
};

} // namespace morvane::drawings
