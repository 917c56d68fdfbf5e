// An ordered JSON object whose copies share their content. Undo steps, synced charts and the writer
// thread all hold copies of the same drawings, so copying and comparing them has to be cheap.
#pragma once

#include "base/core/json_fwd.h"

#include <memory>
#include <string_view>

namespace morvane::drawings {

class SharedRecord {
public:
    SharedRecord() = default;
    // Anything but an object gives the empty record.
    explicit SharedRecord(Json object);

    const Json& json() const;
    bool is_empty() const { return !_object; }

    // Null when the key is absent.
    const Json& at(std::string_view key) const;
    void set(std::string_view key, Json value);
    void remove(std::string_view key);

    // The order of the keys does not count: it changes on the way through the database.
    bool operator==(const SharedRecord& other) const;

private:
    std::shared_ptr<const Json> _object;
};

} // namespace morvane::drawings
