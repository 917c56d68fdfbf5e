// What one of the small status badges on a chart says.
#pragma once

#include "data/feeds/feed_stats.h"

#include <QString>
#include <optional>
#include <vector>

namespace morvane {

enum class BadgeKind { Idle, Live, Warning, Error };

struct BadgePart {
    QString text;
    // Starts with O, H, L or C, which is shown in a colour of its own.
    bool is_price = false;

    bool operator==(const BadgePart&) const = default;
};

inline const QString BADGE_SEPARATOR = " | ";

// A badge without parts is hidden.
struct BadgeContent {
    BadgeKind kind = BadgeKind::Idle;
    std::vector<BadgePart> parts;
    std::optional<LiveLineState> dot;

    QString text() const {
        QString joined;
        for (const BadgePart& part : parts)
            joined += joined.isEmpty() ? part.text : BADGE_SEPARATOR + part.text;
        return joined;
    }

    bool operator==(const BadgeContent&) const = default;
};

} // namespace morvane
