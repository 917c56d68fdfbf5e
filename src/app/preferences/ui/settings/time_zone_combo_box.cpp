#include "app/preferences/ui/settings/time_zone_combo_box.h"

#include "app/preferences/zone_labels.h"
#include "base/core/text.h"
#include "base/platform/time_zones.h"

namespace morvane {
namespace {

constexpr int VISIBLE_ROWS = 24;

} // namespace

TimeZoneComboBox::TimeZoneComboBox(EpochSeconds now, QWidget* parent)
    : QComboBox(parent), _now(now) {
    // Whoever shows it fixes its width, so the width of its longest entry, which the default
    // policy measures over every zone at each layout, would never be used. This policy keeps
    // room for an icon instead, and no zone has one.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setIconSize({0, 0});
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(VISIBLE_ROWS);

    QStringList others = get_all_iana_timezones();
    others.removeIf([](const QString& id) { return COMMON_ZONE_IDS.contains(id); });
    _add_zones({SYSTEM_ZONE_ID, UTC_ZONE_ID});
    _add_zones(COMMON_ZONE_IDS);
    _add_zones(others);
}

QString TimeZoneComboBox::zone_id() const {
    const QString listed = text_or(currentData().toString(), SYSTEM_ZONE_ID);
    return text_or(zone_id_from_text(currentText()), listed);
}

void TimeZoneComboBox::set_zone_id(const QString& zone_id) {
    const QString id = text_or(zone_id_from_text(zone_id), SYSTEM_ZONE_ID);
    setCurrentIndex(std::max(findData(id), 0));
    setEditText(zone_display_label(id, _now));
}

void TimeZoneComboBox::_add_zones(const QStringList& zone_ids) {
    if (count() > 0 && !zone_ids.isEmpty())
        insertSeparator(count());
    for (const QString& id : zone_ids)
        addItem(zone_display_label(id, _now), id);
}

} // namespace morvane
