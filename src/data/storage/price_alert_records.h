// A price alert, and the record of one having fired.
#pragma once

#include "base/core/time_units.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace morvane {

enum class AlertCondition { cross, cross_up, cross_down };

// "cross", "cross_up" or "cross_down".
QString alert_condition_name(AlertCondition condition);
// Any other text reads as a plain cross.
AlertCondition alert_condition_from_name(const QString& name);

struct PriceAlertRecord {
    std::int64_t id = 0;
    QString symbol;
    double price = 0.0;
    AlertCondition condition = AlertCondition::cross;
    bool is_active = true;
    bool is_one_shot = true;
    QString note;
    int owner_chart_id = 1;
    bool sync_all_charts = false;
    std::optional<EpochSeconds> triggered_at;
    EpochSeconds created_at = 0;
    EpochSeconds updated_at = 0;

    friend bool operator==(const PriceAlertRecord&, const PriceAlertRecord&) = default;
};

// The fields to change; absent ones stay.
struct PriceAlertChanges {
    std::optional<double> price;
    std::optional<AlertCondition> condition;
    std::optional<bool> is_active;
    std::optional<bool> is_one_shot;
    std::optional<QString> note;
    std::optional<bool> sync_all_charts;

    friend bool operator==(const PriceAlertChanges&, const PriceAlertChanges&) = default;
};

struct PriceAlertEventRecord {
    std::int64_t id = 0;
    QString symbol;
    std::optional<std::int64_t> alert_id;
    AlertCondition condition = AlertCondition::cross;
    double threshold = 0.0;
    double hit_price = 0.0;
    QString note;
    std::optional<EpochSeconds> triggered_at{}; // absent means now; a stored event always has it
    EpochSeconds created_at = 0;
};

} // namespace morvane
