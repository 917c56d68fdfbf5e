/*
 * Copy-on-write: a change builds a new object and repoints this record alone, so other copies keep
 * the old content.
 */
#include "chart/drawings/model/shared_record.h"

#include "base/core/json.h"

namespace morvane::drawings {

SharedRecord::SharedRecord(Json object) {
    // An empty object is stored as no pointer, which is what `is_empty` tests.
    if (object.is_object() && !object.empty())
        _object = std::make_shared<const Json>(std::move(object));
}

const Json& SharedRecord::json() const {
    static const Json empty = Json::object();
    return _object ? *_object : empty;
}

const Json& SharedRecord::at(std::string_view key) const {
    return field(json(), key);
}

void SharedRecord::set(std::string_view key, Json value) {
    Json changed = json();
    changed[std::string(key)] = std::move(value);
    *this = SharedRecord(std::move(changed));
}

void SharedRecord::remove(std::string_view key) {
    Json changed = json();
    // Removing an absent key keeps the shared pointer, so comparison with other copies stays
    // quick.
    if (changed.erase(std::string(key)) > 0)
        *this = SharedRecord(std::move(changed));
}

bool SharedRecord::operator==(const SharedRecord& other) const {
    if (_object == other._object || json() == other.json())
        return true;
    // Sorting comes last, for records of equal size that differ at least in order.
    return json().size() == other.json().size() &&
           with_sorted_keys(json()) == with_sorted_keys(other.json());
}

} // namespace morvane::drawings
