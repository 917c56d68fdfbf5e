// Changes values inside a JSON text. Changed bytes mostly break the syntax, and reach only the
// parser.
#pragma once

#include <QByteArray>
#include <optional>

namespace morvane::fuzz {

// Nothing unless the input is JSON.
std::optional<QByteArray> mutate_json(const QByteArray& input, unsigned seed);

} // namespace morvane::fuzz
