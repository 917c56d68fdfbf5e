/*
 * Turns alert conditions into texts and back, the way back comparing with the texts of the way
 * out.
 */
#include "data/storage/price_alert_records.h"

#include "base/core/text.h"

namespace morvane {

QString alert_condition_name(AlertCondition condition) {
    switch (condition) {
    case AlertCondition::cross_up:
        return "cross_up";
    case AlertCondition::cross_down:
        return "cross_down";
    case AlertCondition::cross:
        break;
    }
    return "cross";
}

AlertCondition alert_condition_from_name(const QString& name) {
    const QString wanted = trimmed_lower(name);
    // A condition added to the enum has to be listed here too, or its name reads back as a cross.
    for (const AlertCondition condition : {AlertCondition::cross_up, AlertCondition::cross_down}) {
        if (wanted == alert_condition_name(condition))
            return condition;
    }
    return AlertCondition::cross;
}

} // namespace morvane
