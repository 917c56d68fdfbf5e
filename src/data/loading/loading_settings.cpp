/*
 * Works on a copy of the settings, so the original keeps its zeros and low values.
 */
#include "data/loading/loading_settings.h"

#include "base/platform/data_folder.h"

#include <algorithm>

namespace morvane {

LoadingSettings LoadingSettings::normalized() const {
    const LoadingSettings defaults;
    LoadingSettings result = *this;
    // Zero is tested before the minimum: a seed_count of 0 becomes 300, while 20 and -5 both
    // become 60. type_identity_t keeps the minimum out of type deduction, which lets 2s convert to
    // Millis.
    const auto limit = [&]<class T>(T LoadingSettings::* value, std::type_identity_t<T> minimum) {
        result.*value = this->*value == T{} ? defaults.*value : std::max(this->*value, minimum);
    };
    limit(&LoadingSettings::seed_count, 60);
    limit(&LoadingSettings::min_local_usable_bars, 1);
    limit(&LoadingSettings::bootstrap_limit, 1);
    limit(&LoadingSettings::lazy_limit, 1);
    limit(&LoadingSettings::bootstrap_timeout, 2s);
    limit(&LoadingSettings::bootstrap_max_attempts, 1);
    limit(&LoadingSettings::lazy_timeout, 2s);
    limit(&LoadingSettings::lazy_page_size, 50);
    limit(&LoadingSettings::phase1_max_bars, 1);
    if (history_root.isEmpty())
        result.history_root = data_path("cache/hist");
    return result;
}

} // namespace morvane
