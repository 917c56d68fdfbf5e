// The boundary at which an exception stops: a failed action must never take the window down.
#pragma once

#include "base/core/result.h"

#include <functional>

namespace morvane {

// Runs `action`. What it throws is written to the failure trace under `what`, and returned.
Result<> guarded_call(const char* what, const std::function<void()>& action);

} // namespace morvane
