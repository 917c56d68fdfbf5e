/*
 * Stores styles as JSON text in two database tables, one for named templates and one for the last
 * settings of a tool. Rows are keyed by the names of the kind and the theme, so changing such a
 * name cuts off the rows saved under the old one. A restyle goes through persist_style to one
 * table or the other, and new_drawing_style reads the last settings back for the next drawing.
 * Writes report their failures, while reading the last settings falls back to an empty style.
 */
#include "chart/drawings/templates/tool_theme_bridge.h"

#include "base/core/json.h"
#include "base/core/trace.h"
#include "chart/drawings/style/default_style.h"
#include "data/storage/database.h"

namespace morvane::drawings {
namespace {

// Text that does not parse gives an empty style, so one damaged row does not make the whole list
// fail.
ShapeStyle read_settings(const QString& text) {
    Result<Json> settings = parse_json_text(text);
    return settings ? ShapeStyle(std::move(*settings)) : ShapeStyle();
}

DrawingTemplate read_template(const SqlRow& row) {
    // The indexes follow the column order of the SELECT in listTemplates; change both together.
    return {row.int64(0), row.text(1), read_settings(row.text(2))};
}

std::unexpected<Error> unknown_tool() {
    return fail("The drawing is of no known tool", TEMPLATE_INVALID);
}

} // namespace

Result<std::unique_ptr<ToolThemeBridge>> ToolThemeBridge::open(const QString& database_path) {
    auto database = Database::open(database_path);
    if (!database)
        return fail(database.error());
    return std::make_unique<ToolThemeBridge>(std::move(*database));
}

// Takes ownership. The pointer must not be null, as the methods use it without a check.
ToolThemeBridge::ToolThemeBridge(std::unique_ptr<Database> database)
    : _database(std::move(database)) {}

// Defined here because deleting the Database needs its full type, which the header only declares.
ToolThemeBridge::~ToolThemeBridge() = default;

Result<QList<DrawingTemplate>> ToolThemeBridge::listTemplates(ShapeKind tool, ThemeMode mode) {
    return _database->read([&](Sql& sql) {
        const auto rows = sql.rows("SELECT id, name, settings_json FROM tool_templates "
                                   "WHERE tool = ? AND mode = ? ORDER BY name, id",
                                   read_template, kind_name(tool), theme_mode_name(mode));
        return QList<DrawingTemplate>(rows.begin(), rows.end());
    });
}

Result<TemplateId> ToolThemeBridge::saveTemplate(ShapeKind tool, ThemeMode mode,
                                                 const QString& name, const ShapeStyle& settings) {
    if (tool == ShapeKind::Unknown)
        return unknown_tool();
    if (name.trimmed().isEmpty())
        return fail("A template needs a name", TEMPLATE_INVALID);
    return _database->write([&](Sql& sql) {
        // The conflict clause needs a unique key on tool, mode and name. Updating the old row, not
        // skipping it, lets RETURNING give its id: saving "Swing" twice yields the same id both
        // times. The name is trimmed first, so " Swing " lands on that row too.
        return sql
            .scalar("INSERT INTO tool_templates (tool, mode, name, settings_json) "
                    "VALUES (?, ?, ?, ?) ON CONFLICT (tool, mode, name) "
                    "DO UPDATE SET settings_json = excluded.settings_json RETURNING id",
                    kind_name(tool), theme_mode_name(mode), name.trimmed(),
                    json_text(settings.json()))
            .value_or(DEFAULT_TEMPLATE_ID);
    });
}

Result<> ToolThemeBridge::updateTemplate(TemplateId id, const ShapeStyle& settings) {
    if (id <= DEFAULT_TEMPLATE_ID)
        return fail("Only a saved template can be changed", TEMPLATE_INVALID);
    return _database->write([&](Sql& sql) {
        // The tool, theme and name stay as they were; only the settings change.
        sql.execute("UPDATE tool_templates SET settings_json = ? WHERE id = ?",
                    json_text(settings.json()), id);
    });
}

Result<> ToolThemeBridge::deleteTemplate(TemplateId id) {
    // Needs no check of the id: saved ones count from 1, so 0 matches no row.
    return _database->write(
        [&](Sql& sql) { sql.execute("DELETE FROM tool_templates WHERE id = ?", id); });
}

ShapeStyle ToolThemeBridge::getLastSettings(ShapeKind tool, ThemeMode mode) {
    // A tool without a row gives a blank text and not a failure. Unknown needs no check here,
    // since setLastSettings writes no row for it.
    const Result<QString> text = _database->read([&](Sql& sql) {
        return sql
            .row("SELECT settings_json FROM tool_last_settings WHERE tool = ? AND mode = ?",
                 text_column, kind_name(tool), theme_mode_name(mode))
            .value_or(QString());
    });
    return succeeded_or_traced("reading a tool's last settings", text) ? read_settings(*text)
                                                                       : ShapeStyle();
}

Result<> ToolThemeBridge::setLastSettings(ShapeKind tool, ThemeMode mode,
                                          const ShapeStyle& settings) {
    if (tool == ShapeKind::Unknown)
        return unknown_tool();
    return _database->write([&](Sql& sql) {
        // Replaces the whole text and merges nothing, so keys absent from the new settings are
        // gone. It needs a unique key on tool and mode, or rows would pile up.
        sql.execute("REPLACE INTO tool_last_settings (tool, mode, settings_json) VALUES (?, ?, ?)",
                    kind_name(tool), theme_mode_name(mode), json_text(settings.json()));
    });
}

Result<> ToolThemeBridge::clearLastSettings(ShapeKind tool, ThemeMode mode) {
    if (tool == ShapeKind::Unknown)
        return unknown_tool();
    return _database->write([&](Sql& sql) {
        sql.execute("DELETE FROM tool_last_settings WHERE tool = ? AND mode = ?", kind_name(tool),
                    theme_mode_name(mode));
    });
}

ShapeStyle ToolThemeBridge::new_drawing_style(ShapeKind tool, ThemeMode mode) {
    // The same theme must choose both the remembered settings and the built-in colours under them.
    return default_shape_style(tool, mode, getLastSettings(tool, mode));
}

Result<> ToolThemeBridge::persist_style(const DrawingShape& shape, ThemeMode mode,
                                        TemplateId carried) {
    // A restyle under a template leaves the last settings alone, so new drawings do not pick it
    // up. An update of a deleted template succeeds without storing anything, so the caller must
    // drop such an id first, as TemplateSelections::template_deleted does.
    return carried > DEFAULT_TEMPLATE_ID ? updateTemplate(carried, shape.style)
                                         : setLastSettings(shape.kind, mode, shape.style);
}

} // namespace morvane::drawings
