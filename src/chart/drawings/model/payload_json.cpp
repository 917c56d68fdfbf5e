/*
 * Reads and writes the drawings document around the per-shape conversion. Keys that reading does
 * not know are kept in the payload and return in the stored form, whereas the chart form leaves
 * them out.
 */
#include "chart/drawings/model/payload_json.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "chart/drawings/model/shape_json.h"

namespace morvane::drawings {

Result<DrawingsPayload> parse_drawings_payload(const QString& text, ShapeHome home) {
    if (text.trimmed().isEmpty())
        return DrawingsPayload{};
    Result<Json> document = parse_json_text(text);
    if (!document)
        return fail(document.error());
    // A document without "shapes", or with null there, is valid and has no drawings. Another type
    // in that place is a failure.
    const Json& shapes = field(*document, "shapes");
    if (!document->is_object() || !(shapes.is_array() || shapes.is_null()))
        return fail("not a drawings document");

    DrawingsPayload payload;
    for (const Json& entry : shapes) {
        if (auto shape = shape_from_json(entry, home))
            payload.shapes.append(std::move(*shape));
    }
    if (const auto version = first_non_zero_integer(*document, {"v"}))
        payload.version = saturate_to_int(*version);
    // A time stamp that is present but unreadable becomes 0 rather than none, so the key is
    // written again.
    if (document->contains("ts"))
        payload.timestamp_ms = as_integer(field(*document, "ts")).value_or(0);
    // These must go before the rest is kept. `update` overwrites equal keys when dumping, so an
    // old "shapes" left here would replace the current drawings.
    for (const char* known : {"v", "shapes", "ts"})
        document->erase(known);
    payload.other_fields = SharedRecord(std::move(*document));
    return payload;
}

Result<QString> dump_drawings_payload(const DrawingsPayload& payload, PayloadForm form) {
    Json shapes = Json::array();
    for (const DrawingShape& shape : payload.shapes) {
        Result<Json> record = shape_to_json(shape);
        // One shape that cannot be written fails the whole dump, so no text comes out that
        // silently lacks a drawing.
        if (!record)
            return fail(record.error());
        shapes.push_back(std::move(*record));
    }

    Json document = Json::object();
    document["v"] = payload.version;
    if (form == PayloadForm::Chart)
        document["engine"] = "native";
    document["shapes"] = std::move(shapes);
    if (form == PayloadForm::Chart)
        return json_text(document);

    if (payload.timestamp_ms)
        document["ts"] = *payload.timestamp_ms;
    document.update(payload.other_fields.json());
    return spaced_json_text(document);
}

} // namespace morvane::drawings
