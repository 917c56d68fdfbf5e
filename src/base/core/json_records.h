// Reading stored records, in which whatever is missing or damaged stands for its default.
#pragma once

#include "base/core/json.h"

namespace morvane {

inline Json object_or_empty(const Json& value) {
    return value.is_object() ? value : Json::object();
}

// A switch that is on unless the record says otherwise. A null says otherwise.
inline bool flag_or_true(const Json& record, const char* key) {
    return !record.contains(key) || is_truthy(field(record, key));
}

// A list of exactly two values.
inline bool is_pair(const Json& value) {
    return value.is_array() && value.size() == 2;
}

} // namespace morvane
