/*
 * Parses a text, makes one to three random changes in its tree of values and writes it back. The
 * seed fixes the random sequence, so the same input and seed give the same result. Text that is
 * not JSON gives nothing.
 */
#include "json_mutator.h"

#include "base/core/json.h"

#include <QRandomGenerator>
#include <vector>

namespace morvane::fuzz {
namespace {

constexpr int MAX_CHANGES = 3;
constexpr char AWKWARD_VALUES[] = R"([
    0, -1, 1, 0.5, 1e-9, 1e-300, 5e-324, 1e5, 1e9, 1e12, 1e15, -1e15, 1e18, 1e30, -1e30, 1e300,
    1.7e308, -1.7e308, 2147483647, -2147483648, 4294967296, 253402300799, 9223372036854775807,
    -9223372036854775808, 18446744073709551615, "nan", "inf", "1e999", "12", "", " ", "\u0000",
    "<b>%1{}\n\u202e", null, true, false, [], {}, [[]], [0, 0], {"value": 1e308}])";

void collect(Json& value, std::vector<Json*>& values) {
    values.push_back(&value);
    if (value.is_structured()) {
        for (Json& child : value)
            collect(child, values);
    }
}

void change_one_value(Json& document, QRandomGenerator& random) {
    static const Json awkward = parse_json(AWKWARD_VALUES).value();
    const auto below = [&](std::size_t count) { return random.bounded(quint32(count)); };

    std::vector<Json*> values;
    // Collected anew for each change, as an erase or an assignment leaves older pointers dangling.
    collect(document, values);
    Json& value = *values[below(values.size())];
    if (value.is_structured() && !value.empty() && below(2) == 0)
        value.erase(std::next(value.begin(), below(value.size())));
    else if (below(5) == 0)
        value = Json(*values[below(values.size())]);
    else
        value = awkward[below(awkward.size())];
}

} // namespace

std::optional<QByteArray> mutate_json(const QByteArray& input, unsigned seed) {
    Result<Json> document = parse_json(input);
    if (!document)
        return std::nullopt;
    QRandomGenerator random(seed);
    // bounded(3) gives 0 to 2 and the loop still runs at 0, so there are one to three changes.
    for (int left = random.bounded(MAX_CHANGES); left >= 0; --left)
        change_one_value(*document, random);
    return json_bytes(*document);
}

} // namespace morvane::fuzz
