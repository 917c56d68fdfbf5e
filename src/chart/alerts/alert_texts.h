// How alerts are worded for the trader. All texts are plain.
#pragma once

#include "data/storage/price_alert_records.h"

namespace morvane {

QString alert_condition_label(AlertCondition condition);

struct AlertNotice {
    QString title;
    QString message; // two lines, or three with the alert's note

    QString one_line() const;
};

AlertNotice alert_notice(const PriceAlertRecord& alert, double hit_price);

} // namespace morvane
