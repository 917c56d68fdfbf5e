// A drawing's appearance and tags. It is an open record, read and written through typed keys (see
// style_keys.h): keys that only other features or versions know survive every edit and save.
#pragma once

#include "base/core/json_fwd.h"
#include "chart/drawings/model/shared_record.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace morvane::drawings {

// `T` is QString, double, int, std::int64_t or bool; or Json, for a value with a reader of its own.
template <class T>
struct StyleKey {
    std::string_view name;
};

class ShapeStyle {
public:
    ShapeStyle() = default;
    // Anything but an object gives the empty style.
    explicit ShapeStyle(Json object);

    const Json& json() const { return _record.json(); }
    bool is_empty() const { return _record.is_empty(); }

    // Nothing when the key is absent, null or does not read as its type.
    template <class T>
    std::optional<T> find(StyleKey<T> key) const;

    template <class T>
    T get(StyleKey<T> key, std::type_identity_t<T> fallback = {}) const {
        return find(key).value_or(std::move(fallback));
    }

    // For keys that name a choice: trimmed and in lower case, with the fallback for a blank.
    QString choice(StyleKey<QString> key, const QString& fallback = {}) const;

    const Json& raw(StyleKey<Json> key) const { return _record.at(key.name); }

    template <class T>
    ShapeStyle& set(StyleKey<T> key, const std::type_identity_t<T>& value);

    template <class T>
    ShapeStyle& remove(StyleKey<T> key) {
        _record.remove(key.name);
        return *this;
    }

    // This style with every entry of the patch written over it, nulls included.
    ShapeStyle merged(const ShapeStyle& patch) const;
    ShapeStyle without_nulls() const;

    bool operator==(const ShapeStyle&) const = default;

private:
    SharedRecord _record;
};

} // namespace morvane::drawings
