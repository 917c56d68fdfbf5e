// The answer of a trade command. It converts to and from a plain Result.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"

#include <expected>

namespace morvane {

// What is known of a failed command's fate. Sending it again is safe unless this is Unknown.
enum class Delivery {
    Unknown, // It may have been carried out.
    NotSent,
    Refused, // The far side answered that it did not carry it out.
};

struct TradeError : Error {
    TradeError(Error error, Delivery fate = Delivery::Unknown, Json details = {})
        : Error(std::move(error)), delivery(fate), data(std::move(details)) {}

    Delivery delivery;
    Json data; // The failed reply or order result, where there is one. Never shown or traced.
};

template <class T>
using TradeEngineResult = std::expected<T, TradeError>;

// A failure that was found before anything went out.
inline std::unexpected<TradeError> not_sent(QString message) {
    return std::unexpected(TradeError({std::move(message), {}}, Delivery::NotSent));
}

} // namespace morvane
