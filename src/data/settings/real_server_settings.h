// Which lines of the broker's quote the charts show, and in which colours.
#pragma once

#include "base/core/result.h"

#include <QString>
#include <functional>

namespace morvane {

class StateRepository;

struct RealServerSettings {
    bool show_ask_line = true;
    bool show_bid_line_instead_of_price_line = true;
    QString ask_line_color = "#a855f7"; // #rrggbb
    QString bid_line_color = "#ef5350";
    bool apply_bid_line_color = false;

    bool operator==(const RealServerSettings&) const = default;
};

// The two show switches are on unless switched off, the colour switch off unless switched on;
// a colour that is none reads as the default. An unreadable store reads as the defaults.
RealServerSettings load_real_server_settings(StateRepository& state);
// Has the values written as one on the store's thread (`StateRepository::queue_states`); reads
// answer them at once, and `saved` is told how the write went, on any thread.
void save_real_server_settings(StateRepository& state, const RealServerSettings& settings,
                               std::function<void(const Result<>&)> saved = {});

} // namespace morvane
