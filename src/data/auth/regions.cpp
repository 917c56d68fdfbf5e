#include "data/auth/regions.h"

#include "base/core/files.h"
#include "base/core/json.h"
#include "base/core/trace.h"
#include "base/net/url.h"
#include "base/platform/assets.h"

#include <algorithm>

namespace morvane {
namespace {

Region region_from(const Json& record) {
    Region region{.id = first_text(record, {"id"}), .name = first_text(record, {"name", "id"})};
    for (const Json& candidate : field(record, "candidates"))
        if (const QString base = normalized_base(as_text(candidate)); is_http_url(QUrl(base)))
            region.candidates.append(base);
    return region;
}

Regions packaged_regions() {
    const auto file = read_file(asset_folders().packaged + "/regions.json");
    const auto regions = file ? parse_regions(*file) : fail(file.error());
    if (!succeeded_or_traced("read the regions", regions))
        return {{.id = "default", .name = "Default"}};
    return *regions;
}

} // namespace

Regions load_regions() {
    Regions regions = packaged_regions();
    const QString site_base = normalized_base(qEnvironmentVariable("MORVANE_SITE_BASE_OVERRIDE"));
    if (!site_base.isEmpty())
        for (Region& region : regions)
            region.candidates = {site_base};
    return regions;
}

Result<Regions> parse_regions(const QByteArray& json) {
    const auto document = parse_json(json);
    if (!document)
        return fail(document.error());
    Regions regions;
    for (const Json& record : field(*document, "regions"))
        if (Region region = region_from(record); !region.id.isEmpty())
            regions.push_back(std::move(region));
    if (regions.empty())
        return fail("No region is listed.");
    return regions;
}

const Region& region_or_default(const Regions& regions, const QString& id) {
    const auto found = std::ranges::find(regions, id, &Region::id);
    return found == regions.end() ? regions.front() : *found;
}

} // namespace morvane
