// JSON written out in a test, and a check of the fields that the test cares about.
#pragma once

#include "base/core/json.h"
#include "support/testing.h"

namespace morvane {

// Strings go in single quotes.
inline Json json_literal(QString text) {
    return parse_json_text(text.replace('\'', '"')).value();
}

// The record has each of the wanted fields. A wanted null stands for a field that is absent or
// null.
inline testing::AssertionResult has_fields(const Json& record, const QString& wanted_literal) {
    const Json wanted = json_literal(wanted_literal);
    for (const auto& [key, value] : wanted.items()) {
        if (field(record, key) != value)
            return testing::AssertionFailure() << key << " is not " << value << " in " << record;
    }
    return testing::AssertionSuccess();
}

} // namespace morvane
