/*
 * Parses JSON text into values and reads fields from them leniently. Parsing first checks the
 * nesting, then lets the library's event parser drive a builder that assembles the tree. The
 * readers look keys up through `field`, which answers a shared null for a missing key or a record
 * that is no object, so callers need no check of their own. Conversions give an empty optional or
 * empty text for what they cannot read, and the readers of several keys take the first acceptable
 * value in the order given.
 */
#include "base/core/json.h"

#include "base/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace morvane {
namespace {

constexpr int MAX_NESTING = 128;

// One static null, so that lookups can return a reference that stays good when nothing is found.
const Json& null_value() {
    static const Json value;
    return value;
}

// Counts open brackets outside strings: 128 levels pass and the 129th fails. This bounds the depth
// of functions that recurse over a parsed value, such as with_sorted_keys. Whether brackets match
// is left to the parser.
bool nests_too_deep(const QByteArray& text) {
    int depth = 0;
    bool in_string = false;
    for (const char *at = text.constData(), *end = at + text.size(); at < end; ++at) {
        if (*at == '"') {
            in_string = !in_string;
        } else if (in_string) {
            // Steps over the escaped character, so that `\"` does not seem to end the string.
            if (*at == '\\' && at + 1 < end)
                ++at;
        } else if (*at == '[' || *at == '{') {
            if (++depth > MAX_NESTING)
                return true;
        } else if (*at == ']' || *at == '}') {
            --depth;
        }
    }
    return false;
}

// Builds the value as the library's own parser does, a later value of a repeated key taking the
// first one's place, but finds the keys of a large object through an index: the object keeps its
// keys in order and searches them from the front, so a document of many keys took time in the
// square of their number.
class OrderedBuilder {
public:
    Json take() { return std::move(_root); }

    bool null() { return _put(nullptr); }
    bool boolean(bool value) { return _put(value); }
    bool number_integer(Json::number_integer_t value) { return _put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return _put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return _put(value); }
    bool string(Json::string_t& value) { return _put(std::move(value)); }
    bool binary(Json::binary_t& value) { return _put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return _open(Json::object()); }
    bool start_array(std::size_t) { return _open(Json::array()); }
    bool end_object() { return _close(); }
    bool end_array() { return _close(); }
    // Returning false makes the parse as a whole fail; the details are dropped.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    // Finds or adds the member that the next value goes to, and leaves its address in `_member`.
    // For {"a":1,"b":2,"a":3} the second "a" is found at position 0, so 3 overwrites 1 and the
    // order stays a, b.
    bool key(Json::string_t& name) {
        Open& open = _open_values.back();
        auto& members = open.value->get_ref<Json::object_t&>();
        // The index is built once, when a key arrives at an object that already holds 64 members.
        // It maps names to positions, which stay right because members are only appended.
        if (open.index.empty() && members.size() >= INDEXED_FROM)
            for (std::size_t at = 0; at < members.size(); ++at)
                open.index.emplace((members.begin() + static_cast<std::ptrdiff_t>(at))->first, at);
        std::optional<std::size_t> found;
        if (!open.index.empty()) {
            if (const auto known = open.index.find(name); known != open.index.end())
                found = known->second;
        } else {
            for (std::size_t at = 0; at < members.size() && !found; ++at)
                if ((members.begin() + static_cast<std::ptrdiff_t>(at))->first == name)
                    found = at;
        }
        if (!found) {
            found = members.size();
            // Must come before the append, which moves `name` away.
            if (!open.index.empty())
                open.index.emplace(name, *found);
            // Appends to the vector underneath, because the map's own insertion would search every
            // key again. The null is a placeholder until the value arrives.
            members.Container::emplace_back(std::move(name), Json());
        }
        _member = &(members.begin() + static_cast<std::ptrdiff_t>(*found))->second;
        return true;
    }

private:
    static constexpr std::size_t INDEXED_FROM = 64;
    struct Open {
        // Points into the parent's storage. That cannot move while this value is open, since the
        // parent grows only after its child is closed.
        Json* value;
        std::unordered_map<std::string, std::size_t> index; // Of a large object's keys.
    };

    template <class Value>
    Json* _place(Value&& value) {
        // With nothing open the value is the root; in an array it is appended; in an object it
        // fills the member that `key` has just chosen.
        if (_open_values.empty()) {
            _root = Json(std::forward<Value>(value));
            return &_root;
        }
        Json& parent = *_open_values.back().value;
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *_member = Json(std::forward<Value>(value));
        return _member;
    }
    template <class Value>
    bool _put(Value&& value) {
        _place(std::forward<Value>(value));
        return true;
    }
    bool _open(Json empty) {
        // The container is placed while its parent is still last in `_open_values`, and only then
        // becomes the open one itself.
        _open_values.push_back({_place(std::move(empty)), {}});
        return true;
    }
    bool _close() {
        _open_values.pop_back();
        return true;
    }

    Json _root;
    std::vector<Open> _open_values;
    Json* _member = nullptr;
};

enum class Zero { Counts, IsSkipped };

// Reads the keys in order until one converts. For {"a":0,"b":2.5} and the keys a, b, `Counts`
// gives 0 and `IsSkipped` gives 2.5. If zeros are skipped and nothing else is found, the result is
// empty, not 0.
template <class Reader>
auto first_read(const Json& record, JsonKeys keys, Reader read, Zero zero) {
    for (const std::string_view key : keys) {
        const auto value = read(field(record, key));
        if (value && (zero == Zero::Counts || *value != 0))
            return value;
    }
    return read(null_value());
}

} // namespace

Result<Json> parse_json(const QByteArray& utf8) {
    if (nests_too_deep(utf8))
        return fail("JSON is nested too deeply");
    // The parser's own message quotes the input, which may hold a secret.
    OrderedBuilder builder;
    if (!Json::sax_parse(utf8.cbegin(), utf8.cend(), &builder))
        return fail("not valid JSON");
    return Result<Json>(std::in_place, builder.take());
}

Result<Json> parse_json_text(const QString& text) {
    return parse_json(text.toUtf8());
}

QByteArray json_bytes(const Json& value, int indent) {
    // With `replace`, invalid UTF-8 in a string becomes the replacement character; the library's
    // default would throw.
    return QByteArray::fromStdString(
        value.dump(indent, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace));
}

QString json_text(const Json& value, int indent) {
    return QString::fromUtf8(json_bytes(value, indent));
}

// An indent of 0 puts each item on its own line without leading spaces. Breaks after commas become
// spaces and the others vanish, so the result reads {"a": [1, 2]}.
QString spaced_json_text(const Json& value) {
    // A line break inside a string is written escaped, so each raw one belongs to the layout.
    return QString::fromUtf8(json_bytes(value, 0).replace(",\n", ", ").replace("\n", ""));
}

// Sorts objects at every depth, while arrays keep the order of their items.
Json with_sorted_keys(const Json& value) {
    if (value.is_array()) {
        Json items = Json::array();
        for (const Json& item : value)
            items.push_back(with_sorted_keys(item));
        return items;
    }
    if (!value.is_object())
        return value;

    std::vector<std::string> keys;
    for (const auto& item : value.items())
        keys.push_back(item.key());
    // Compared byte by byte, so "B" comes before "a". The new object keeps the order in which its
    // keys are inserted.
    std::ranges::sort(keys);
    Json sorted = Json::object();
    for (const std::string& key : keys)
        sorted[key] = with_sorted_keys(value.at(key));
    return sorted;
}

// The reference may lead into `record`, so the record must outlive it.
const Json& field(const Json& record, std::string_view key) {
    if (const auto* object = record.get_ptr<const Json::object_t*>()) {
        // Keys of one length often differ in their first letter: that is told without a call.
        for (const auto& [name, value] : *object) {
            // The test for an empty key comes first because `key[0]` may not be read then.
            if (name.size() == key.size() &&
                (key.empty() ||
                 (name[0] == key[0] && std::memcmp(name.data(), key.data(), key.size()) == 0)))
                return value;
        }
    }
    return null_value();
}

// Passes over null as if the key were missing, but accepts false, 0 and empty text, which
// first_truthy skips.
const Json& first_present(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const Json& value = field(record, key); !value.is_null())
            return value;
    }
    return null_value();
}

const Json& first_truthy(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const Json& value = field(record, key); is_truthy(value))
            return value;
    }
    return null_value();
}

// Text counts by its length alone, so "0" and "false" are true. Null, like an empty array or
// object, is false.
bool is_truthy(const Json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

// Booleans read as 1 or 0 and text is parsed; null, arrays and objects give nothing, as do
// infinities and NaN.
std::optional<double> as_number(const Json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string())
        return parse_number(as_text(value));
    return std::nullopt;
}

std::optional<std::int64_t> as_integer(const Json& value) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    // Tested before the general integer case, which is also true for unsigned values and would
    // wrap one above the signed maximum to a negative number.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        return whole <= largest ? std::optional(static_cast<std::int64_t>(whole)) : std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Text is tried as an integer first, because a double holds whole numbers exactly only up to
    // 2^53: 9007199254740993 would come out as 9007199254740992.
    if (value.is_string()) {
        if (const auto whole = parse_integer(as_text(value)))
            return whole;
    }
    const auto number = as_number(value);
    // As a double the largest integer rounds up to 2^63, which no longer fits, hence `>=` and not
    // `>`.
    if (!number || std::abs(*number) >= static_cast<double>(largest))
        return std::nullopt;
    return truncate_to_int(*number);
}

QString as_text(const Json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return value.is_number() || value.is_boolean() ? json_text(value) : QString();
}

std::optional<double> first_number(const Json& record, JsonKeys keys) {
    return first_read(record, keys, as_number, Zero::Counts);
}

std::optional<double> first_non_zero(const Json& record, JsonKeys keys) {
    return first_read(record, keys, as_number, Zero::IsSkipped);
}

std::optional<std::int64_t> first_integer(const Json& record, JsonKeys keys) {
    return first_read(record, keys, as_integer, Zero::Counts);
}

std::optional<std::int64_t> first_non_zero_integer(const Json& record, JsonKeys keys) {
    return first_read(record, keys, as_integer, Zero::IsSkipped);
}

// Text of nothing but spaces is skipped, and the answer comes back trimmed. A number 0 is
// accepted, since it reads as "0".
QString first_text(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const QString text = as_text(field(record, key)).trimmed(); !text.isEmpty())
            return text;
    }
    return {};
}

} // namespace morvane
