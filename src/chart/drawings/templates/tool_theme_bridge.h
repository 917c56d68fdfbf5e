// The store of each tool's named templates and last settings, kept apart for the two themes.
#pragma once

#include "base/core/result.h"
#include "base/theming/theme_mode.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/templates/drawing_template.h"

#include <QList>
#include <memory>

namespace morvane {
class Database;
}

namespace morvane::drawings {

// The code of a failure for a blank name, an unknown tool or an id that no saved template can have.
inline constexpr char TEMPLATE_INVALID[] = "invalid";

class ToolThemeBridge {
public:
    // It has a connection of its own, so that a long write of the main store holds up no read here.
    static Result<std::unique_ptr<ToolThemeBridge>> open(const QString& database_path);
    explicit ToolThemeBridge(std::unique_ptr<Database> database);
    ~ToolThemeBridge();

    // By name, capitals first. Settings that cannot be read come back empty.
    Result<QList<DrawingTemplate>> listTemplates(ShapeKind tool, ThemeMode mode);
    // A name that exists letter for letter keeps its id and takes the new settings.
    Result<TemplateId> saveTemplate(ShapeKind tool, ThemeMode mode, const QString& name,
                                    const ShapeStyle& settings);
    // These two succeed also when the template is gone.
    Result<> updateTemplate(TemplateId id, const ShapeStyle& settings);
    Result<> deleteTemplate(TemplateId id);

    // Empty when there are none or they cannot be read: a drawing then starts from the defaults.
    ShapeStyle getLastSettings(ShapeKind tool, ThemeMode mode);
    Result<> setLastSettings(ShapeKind tool, ThemeMode mode, const ShapeStyle& settings);
    Result<> clearLastSettings(ShapeKind tool, ThemeMode mode);

    // The style that a new drawing of the tool starts with.
    ShapeStyle new_drawing_style(ShapeKind tool, ThemeMode mode);
    // After a restyle: rewrites the template that the drawing carries, or else the last settings.
    Result<> persist_style(const DrawingShape& shape, ThemeMode mode, TemplateId carried);

private:
    std::unique_ptr<Database> _database;
};

} // namespace morvane::drawings
