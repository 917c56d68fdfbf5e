/*
 * Turns stored JSON values into the type that each key carries, and builds changed styles. Reads
 * pass through `find`, on which `get` and `choice` rest, so the rules for null and unreadable
 * values live there. `merged` and `without_nulls` work on a copy and leave their source as it was.
 */
#include "chart/drawings/model/shape_style.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"

namespace morvane::drawings {

ShapeStyle::ShapeStyle(Json object) : _record(std::move(object)) {}

template <class T>
std::optional<T> ShapeStyle::find(StyleKey<T> key) const {
    const Json& value = _record.at(key.name);
    if (value.is_null())
        return std::nullopt;
    if constexpr (std::is_same_v<T, QString>) {
        // An object or array has no reading as text and counts as not set.
        return value.is_structured() ? std::nullopt : std::optional(as_text(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return is_truthy(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return as_number(value);
    } else if constexpr (std::is_same_v<T, int>) {
        // Read at full width first, then clamped: 3000000000 gives 2147483647 instead of wrapping
        // to a negative number.
        const auto whole = as_integer(value);
        return whole ? std::optional(saturate_to_int(*whole)) : std::nullopt;
    } else {
        return as_integer(value);
    }
}

template <class T>
ShapeStyle& ShapeStyle::set(StyleKey<T> key, const std::type_identity_t<T>& value) {
    _record.set(key.name, Json(value));
    return *this;
}

QString ShapeStyle::choice(StyleKey<QString> key, const QString& fallback) const {
    return text_or(trimmed_lower(get(key)), fallback);
}

ShapeStyle ShapeStyle::merged(const ShapeStyle& patch) const {
    Json result = json();
    // Replaces whole top-level values: a nested object in the patch takes the place of the old one
    // and is not merged into it.
    result.update(patch.json());
    return ShapeStyle(std::move(result));
}

ShapeStyle ShapeStyle::without_nulls() const {
    Json result = Json::object();
    for (const auto& entry : json().items()) {
        if (!entry.value().is_null())
            result[entry.key()] = entry.value();
    }
    return ShapeStyle(std::move(result));
}

// The template bodies are visible only here, so a key of a new type needs its own line below or
// its callers fail to link. `find` has none for Json, which is read through `raw`.
template std::optional<QString> ShapeStyle::find(StyleKey<QString>) const;
template std::optional<bool> ShapeStyle::find(StyleKey<bool>) const;
template std::optional<double> ShapeStyle::find(StyleKey<double>) const;
template std::optional<int> ShapeStyle::find(StyleKey<int>) const;
template std::optional<std::int64_t> ShapeStyle::find(StyleKey<std::int64_t>) const;

template ShapeStyle& ShapeStyle::set(StyleKey<QString>, const QString&);
template ShapeStyle& ShapeStyle::set(StyleKey<bool>, const bool&);
template ShapeStyle& ShapeStyle::set(StyleKey<double>, const double&);
template ShapeStyle& ShapeStyle::set(StyleKey<int>, const int&);
template ShapeStyle& ShapeStyle::set(StyleKey<std::int64_t>, const std::int64_t&);
template ShapeStyle& ShapeStyle::set(StyleKey<Json>, const Json&);

} // namespace morvane::drawings
