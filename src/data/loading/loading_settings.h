// The limits within which charts load. The program runs with the defaults.
#pragma once

#include "base/core/time_units.h"

#include <QString>

namespace morvane {

struct LoadingSettings {
    int seed_count = 300;           // the fewest bars that a pair asks the server for
    int min_local_usable_bars = 60; // unbroken newest bars that the chart cache needs to be shown
    int bootstrap_limit = 2;        // preloads and recoveries in flight, over all charts
    int lazy_limit = 1;             // requests for older bars in flight, over all charts
    Millis bootstrap_timeout = 12s;
    int bootstrap_max_attempts = 2;
    Millis lazy_timeout = 12s;
    int lazy_page_size = 300;

    // M1 to H4 charts begin with their day files; without this the chart cache comes first.
    bool phase1_enabled = true;
    int phase1_max_bars = 10'000; // the most bars in a picture that is built from day files
    QString history_root;         // `cache/hist` in the data folder when empty

    // False loads as if the coordinator could not be built.
    bool use_coordinator = true;

    // A zero takes the default, and a value below its minimum is raised to that.
    LoadingSettings normalized() const;
};

} // namespace morvane
