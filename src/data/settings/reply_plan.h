// A replay plan: a named set of charts, and where in history the practice on them starts.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/time_units.h"
#include "data/storage/plan_repository.h"

#include <QString>
#include <optional>
#include <vector>

namespace morvane {

inline constexpr int MAX_REPLY_PLAN_NAME_LENGTH = 100;
inline constexpr char REPLY_DATETIME_FORMAT[] = "yyyy-MM-dd HH:mm";

enum class ReplyStartMode { AllData, DateTime, DaysBefore, WeeksBefore, MonthsBefore };

struct ReplyStart {
    ReplyStartMode mode = ReplyStartMode::DaysBefore;
    QString datetime; // In local time, for the mode of that name.
    int n = 1;        // The days, weeks or months.

    // "3 week(s) before"
    QString description() const;

    bool operator==(const ReplyStart&) const = default;
};

// What the user edits.
struct ReplyPlanSetup {
    QString name;
    // The display plan as it was at the time of the save; it may be gone by now.
    std::optional<std::int64_t> zell_plan_id;
    QString zell_plan_name;
    QString zell_layout_code;
    std::optional<int> chart_count;
    std::vector<PlanChart> charts;
    ReplyStart start;

    static ReplyPlanSetup from_json(const Json& record);
    Json to_json() const;

    bool operator==(const ReplyPlanSetup&) const = default;
};

struct ReplyPlan {
    std::int64_t id = 0;
    EpochSeconds updated_at = 0;
    ReplyPlanSetup setup;
};

} // namespace morvane
