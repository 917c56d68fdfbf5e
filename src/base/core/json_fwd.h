// Declares the JSON type, for headers that only pass it by reference.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace morvane {

// Keeps the order of keys, and tells 1 from 1.0.
using Json = nlohmann::ordered_json;

} // namespace morvane
