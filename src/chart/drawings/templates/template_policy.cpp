/*
 * Picks free template names, turns a chosen template into a style update, and tracks the choice
 * per drawing. The update only describes the change: it carries the id to select, but nothing here
 * records it until select is called. A drawing without an entry counts as carrying the default.
 */
#include "chart/drawings/templates/template_policy.h"

#include "base/core/text.h"
#include "chart/drawings/kinds/kind_spec.h"

#include <QSet>
#include <algorithm>

namespace morvane::drawings {

QString suggest_drawing_template_name(ShapeKind kind, const QList<DrawingTemplate>& templates) {
    QSet<QString> taken;
    for (const DrawingTemplate& entry : templates)
        taken.insert(entry.name.trimmed().toCaseFolded());
    // Ends at the latest one past the number of templates, since each can block only one number.
    for (int number = 1;; ++number) {
        QString name = format_text("{} Template {}", kind_spec(kind).title, number);
        if (!taken.contains(name.toCaseFolded()))
            return name;
    }
}

ShapeUpdate apply_drawing_template_plan(TemplateId id, const QList<DrawingTemplate>& templates,
                                        const ShapeStyle& default_settings) {
    if (id <= DEFAULT_TEMPLATE_ID)
        return {.style_patch = default_settings,
                .replace_style = true,
                .selected_template_id = DEFAULT_TEMPLATE_ID};
    const auto found = std::ranges::find(templates, id, &DrawingTemplate::id);
    // Replacing with an empty style here would wipe the drawing, so nothing is asked for instead.
    if (found == templates.end())
        return {};
    return {.style_patch = found->settings, .replace_style = true, .selected_template_id = id};
}

TemplateId TemplateSelections::selected_drawing_template_id(const QString& shape_id) const {
    return _by_shape_id.value(shape_id, DEFAULT_TEMPLATE_ID);
}

void TemplateSelections::template_deleted(const QString& shape_id, TemplateId deleted_id) {
    if (selected_drawing_template_id(shape_id) == deleted_id)
        _by_shape_id.remove(shape_id);
}

void TemplateSelections::prune(const DrawingsPayload& payload) {
    // A drawing that returns after a prune starts on the default again, as its entry is gone.
    _by_shape_id.removeIf([&](const auto& entry) { return !payload.find(entry.key()); });
}

} // namespace morvane::drawings
