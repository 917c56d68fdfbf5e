/*
 * Calls the action inside a try block and turns a std::exception into a traced error that carries
 * its message, read as UTF-8.
 */
#include "base/core/guarded_call.h"

#include "base/core/trace.h"

#include <exception>

namespace morvane {

Result<> guarded_call(const char* what, const std::function<void()>& action) {
    try {
        action();
        return {};
    } catch (const std::exception& exception) {
        const Error error{QString::fromUtf8(exception.what())};
        trace_failure(what, error);
        return fail(error);
    }
}

} // namespace morvane
