/*
 * Converts one drawing to and from its JSON object. Reading takes each understood key out of the
 * object, and what remains becomes the shape's other fields, so the order of the steps matters.
 * Writing puts the understood fields first and then adds the remaining ones where their key is
 * still free.
 */
#include "chart/drawings/model/shape_json.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/geometry_json.h"

#include <QRandomGenerator>
#include <algorithm>
#include <limits>

namespace morvane::drawings {
namespace {

constexpr char BOX_BASE_FIRST[] = "_boxBaseT1";
constexpr char BOX_BASE_SECOND[] = "_boxBaseT2";
// An exclusive bound: the random part runs from 0 to 999999999999999999, at most 18 digits, which
// also fits a signed 64-bit integer.
constexpr quint64 STORED_ID_RANGE = 1'000'000'000'000'000'000;
// A slot's chart id is the slot plus one, and has to be a number as well: a drawing that it cannot
// be stored with would hold up every later save of its symbol.
constexpr int MAX_OWNER_SLOT = std::numeric_limits<int>::max() - 1;

// A missing key gives null, which the callers turn into their own defaults.
Json take(Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end())
        return {};
    Json value = std::move(*found);
    record.erase(found);
    return value;
}

int owner_slot_from(const Json& value, int fallback) {
    // A fractional number is cut, but a text must spell a whole number.
    const auto slot = value.is_string() ? parse_integer(as_text(value)) : as_integer(value);
    // The number 2.7 gives slot 2, the text "3" gives 3, and the text "2.7" gives the fallback, as
    // does a missing value.
    return slot ? std::min(saturate_to_int(*slot), MAX_OWNER_SLOT) : fallback;
}

// Both keys leave the record before the check, so one without the other is dropped and not kept
// among the other fields.
std::optional<BoxBaseTimes> take_box_base(Json& record) {
    const auto first = as_integer(take(record, BOX_BASE_FIRST));
    const auto second = as_integer(take(record, BOX_BASE_SECOND));
    if (!first || !second)
        return std::nullopt;
    return BoxBaseTimes{*first, *second};
}

QString generate_stored_id(const DrawingShape& shape) {
    return format_text("{}-{}", shape_type_name(shape),
                       QRandomGenerator::global()->bounded(STORED_ID_RANGE));
}

} // namespace

std::optional<DrawingShape> shape_from_json(Json value, ShapeHome home) {
    if (!value.is_object())
        return std::nullopt;

    DrawingShape shape;
    shape.id = as_text(take(value, "id")).trimmed();
    shape.kind = kind_from_name(as_text(field(value, "type")));
    // An unknown type stays in the record, so that it is saved again and can still name the shape.
    if (shape.kind != ShapeKind::Unknown)
        value.erase("type");
    shape.owner_slot = owner_slot_from(take(value, "src"), home.panel_slot);
    shape.locked = is_truthy(take(value, "locked"));
    shape.style = ShapeStyle(take(value, "style"));
    // Needs the kind, which decides the form to look for. If the geometry is refused, its keys
    // stay in `value` and are kept with the other fields.
    shape.geometry = take_geometry(value, kind_spec(shape.kind).form);
    if (shape.kind == ShapeKind::Text)
        shape.text = as_text(take(value, "text"));
    if (shape.kind == ShapeKind::Box)
        shape.box_base = take_box_base(value);
    shape.other_fields = SharedRecord(std::move(value));

    // Comes after the other fields are set, because the id of an unknown kind takes its type from
    // them, and before `normalize_shape`, which would give an empty id the "native-" form.
    if (shape.id.isEmpty())
        shape.id = generate_stored_id(shape);
    return normalize_shape(std::move(shape), home);
}

Result<Json> shape_to_json(const DrawingShape& shape) {
    if (!is_finite(shape.geometry))
        return fail(format_text("drawing {} has a coordinate that is not finite", shape.id));

    Json record = Json::object();
    record["id"] = shape.id;
    if (shape.kind != ShapeKind::Unknown)
        record["type"] = kind_name(shape.kind);
    record["src"] = shape.owner_slot;
    record["locked"] = shape.locked;
    record["style"] = shape.style.json();
    write_geometry(record, shape.geometry);
    if (shape.kind == ShapeKind::Text)
        record["text"] = shape.text;
    if (shape.box_base) {
        record[BOX_BASE_FIRST] = shape.box_base->first;
        record[BOX_BASE_SECOND] = shape.box_base->second;
    }
    // `emplace` leaves an existing key alone, so a current value wins over a kept one. Refused
    // geometry keys return here until the shape gets a geometry that writes them itself.
    for (const auto& entry : shape.other_fields.json().items())
        record.emplace(entry.key(), Json(entry.value()));
    return Result<Json>(std::in_place, std::move(record));
}

} // namespace morvane::drawings
