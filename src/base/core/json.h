// JSON in and out, and the lenient readers through which outside data becomes typed values.
// None of these functions throws, whatever the shape of the value.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Lets a QString be assigned to a Json. Read one back with `as_text`.
template <>
struct nlohmann::adl_serializer<QString> {
    static void to_json(morvane::Json& json, const QString& text) { json = text.toStdString(); }
};

namespace morvane {

// Refuses nesting so deep that copying or writing the value could exhaust the stack.
Result<Json> parse_json(const QByteArray& utf8);
Result<Json> parse_json_text(const QString& text);

// Compact unless an indent is given. Characters outside ASCII are written as they are.
QByteArray json_bytes(const Json& value, int indent = -1);
QString json_text(const Json& value, int indent = -1);
// On one line, with a blank after each comma and colon.
QString spaced_json_text(const Json& value);

Json with_sorted_keys(const Json& value);

// Finding a field. Each gives a null value when `record` is no object or no key qualifies.
using JsonKeys = std::initializer_list<std::string_view>;
const Json& field(const Json& record, std::string_view key);
const Json& first_present(const Json& record, JsonKeys keys); // The first that is not null.
const Json& first_truthy(const Json& record, JsonKeys keys);

// False for null, false, zero, and an empty text, list or object. The text "false" is truthy.
bool is_truthy(const Json& value);

// A finite number, from a number, a boolean or a numeric text.
std::optional<double> as_number(const Json& value);
// Likewise, cut toward zero. Whole numbers keep all of their 64 bits.
std::optional<std::int64_t> as_integer(const Json& value);
// A text as it is, a number or boolean as its JSON text, and anything else as empty.
QString as_text(const Json& value);

// The first of several alias keys that reads as wanted.
std::optional<double> first_number(const Json& record, JsonKeys keys);
std::optional<double> first_non_zero(const Json& record, JsonKeys keys);
std::optional<std::int64_t> first_integer(const Json& record, JsonKeys keys);
std::optional<std::int64_t> first_non_zero_integer(const Json& record, JsonKeys keys);
QString first_text(const Json& record, JsonKeys keys); // Trimmed; the first that is not blank.

} // namespace morvane
