// Expected failure as a value.
#pragma once

#include <QString>
#include <expected>
#include <utility>

namespace morvane {

struct Error {
    QString message; // Fit to be shown or traced, so it never holds a secret.
    QString code;    // A reason such as "NETWORK_TIMEOUT", where callers tell failures apart.

    bool operator==(const Error&) const = default;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(QString message, QString code = {}) {
    return std::unexpected(Error{std::move(message), std::move(code)});
}

// Passes on the error of another result: `if (!row) return fail(row.error());`
inline std::unexpected<Error> fail(Error error) {
    return std::unexpected(std::move(error));
}

} // namespace morvane
