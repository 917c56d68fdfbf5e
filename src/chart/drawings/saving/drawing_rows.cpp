/*
 * Splits a drawing's JSON record over the columns of a database row, and merges them into a record
 * again to read it back. Both directions go through the same JSON form of a shape, so this code
 * knows keys but not what their values mean.
 */
#include "chart/drawings/saving/drawing_rows.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "chart/drawings/model/shape_json.h"

#include <algorithm>
#include <array>

namespace morvane::drawings {
namespace {

using namespace std::string_view_literals;

constexpr std::array OWN_COLUMN_KEYS{"id"sv, "src"sv, "type"sv};
constexpr std::array GEOMETRY_KEYS{"l"sv,  "p"sv,  "t"sv,  "l1"sv,  "l2"sv,    "p1"sv,
                                   "p2"sv, "t1"sv, "t2"sv, "pts"sv, "points"sv};

bool is_among(const auto& keys, std::string_view key) {
    return std::ranges::find(keys, key) != keys.end();
}

} // namespace

Result<DrawingRow> split_shape_for_db(const DrawingShape& shape, const QString& symbol) {
    Result<Json> record = shape_to_json(shape);
    if (!record)
        return fail(record.error());

    // Starts as an object and not as null, so a shape without such keys still gives a column that
    // can be read back.
    Json points = Json::object();
    Json props = Json::object();
    for (const auto& entry : record->items()) {
        if (is_among(OWN_COLUMN_KEYS, entry.key()))
            continue;
        // A key that is not listed as geometry lands among the props, so an unfamiliar one is kept
        // too.
        Json& column = is_among(GEOMETRY_KEYS, entry.key()) ? points : props;
        column[entry.key()] = std::move(entry.value());
    }
    return DrawingRow{.drawing_id = shape.id,
                      .symbol = symbol,
                      .type = shape_type_name(shape),
                      .owner_chart_id = chart_id_of_slot(shape.owner_slot),
                      .points_json = json_text(points),
                      .props_json = json_text(props)};
}

Result<DrawingShape> shape_from_db_parts(const DrawingRow& row) {
    if (row.drawing_id.trimmed().isEmpty())
        return fail("a stored drawing has no id");

    Json record = Json::object();
    for (const QString& column : {row.points_json, row.props_json}) {
        const Result<Json> part = parse_json_text(column);
        if (!part || !part->is_object())
            return fail(format_text("the stored drawing {} cannot be read", row.drawing_id));
        record.update(*part);
    }
    // Set after the merge, so that the row's own columns win over keys of the same name in the
    // JSON.
    record["id"] = row.drawing_id;
    record["type"] = trimmed_lower(row.type);
    // Undoes the step from slot to chart id: chart 3 is slot 2. An id of 0 or less falls to slot
    // 0.
    record["src"] = std::max(0, row.owner_chart_id - 1);
    return *shape_from_json(std::move(record), {});
}

} // namespace morvane::drawings
