/*
 * Searches the constant LAYOUTS table for a trimmed, upper-cased code; a pointer it returns leads
 * into that table, so nobody has to free it.
 */
#include "data/market/plan_layout.h"

#include "base/core/text.h"

namespace morvane {

const PlanLayout* find_layout(const QString& code) {
    const QString wanted = trimmed_upper(code);
    for (const PlanLayout& layout : LAYOUTS) {
        if (wanted == QLatin1String(layout.code))
            return &layout;
    }
    return nullptr;
}

LayoutGrid layout_slots(const QString& code) {
    const PlanLayout* layout = find_layout(code);
    return layout ? layout->grid : LayoutGrid{};
}

} // namespace morvane
