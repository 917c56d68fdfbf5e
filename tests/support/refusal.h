// Lets a test compare an outcome with the text that it should have been refused with.
#pragma once

#include <QString>
#include <expected>

namespace morvane {

template <class T, class Failure>
QString refusal(const std::expected<T, Failure>& result) {
    return result ? "(accepted)" : result.error().message;
}

} // namespace morvane
