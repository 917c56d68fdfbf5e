// The regions that a user can sign in to, each with the site bases that may serve it.
#pragma once

#include "base/core/result.h"

#include <QStringList>
#include <vector>

namespace morvane {

struct Region {
    QString id;
    QString name;
    QStringList candidates; // In the order in which they are probed.
};

using Regions = std::vector<Region>;

// The regions of the packaged `regions.json`. When that cannot be read there is one without
// candidates. MORVANE_SITE_BASE_OVERRIDE replaces the candidates of every region.
Regions load_regions();

// Fails unless the text holds at least one region with an id.
Result<Regions> parse_regions(const QByteArray& json);

// The first region stands in for an id that is unknown. `regions` must not be empty.
const Region& region_or_default(const Regions& regions, const QString& id);

} // namespace morvane
