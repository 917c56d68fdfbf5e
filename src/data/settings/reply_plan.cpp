#include "data/settings/reply_plan.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane {
namespace {

struct ModeName {
    ReplyStartMode mode;
    const char* name;
    const char* unit; // Only for the modes that count back.
};

constexpr ModeName MODE_NAMES[] = {
    {ReplyStartMode::AllData, "all_data", nullptr},
    {ReplyStartMode::DateTime, "datetime", nullptr},
    {ReplyStartMode::DaysBefore, "days_before", "day(s)"},
    {ReplyStartMode::WeeksBefore, "weeks_before", "week(s)"},
    {ReplyStartMode::MonthsBefore, "months_before", "month(s)"},
};

const ModeName& name_of(ReplyStartMode mode) {
    return *std::ranges::find(MODE_NAMES, mode, &ModeName::mode);
}

ReplyStart start_from_json(const Json& record) {
    ReplyStart start{.datetime = first_text(record, {"datetime"}),
                     .n = saturate_to_int(first_non_zero_integer(record, {"n"}).value_or(1))};
    for (const ModeName& entry : MODE_NAMES) {
        if (first_text(record, {"mode"}) == entry.name)
            start.mode = entry.mode;
    }
    return start;
}

Json start_to_json(const ReplyStart& start) {
    Json record{{"mode", name_of(start.mode).name}};
    if (start.mode == ReplyStartMode::DateTime)
        record["datetime"] = start.datetime;
    else if (start.mode != ReplyStartMode::AllData)
        record["n"] = start.n;
    return record;
}

} // namespace

QString ReplyStart::description() const {
    if (mode == ReplyStartMode::AllData)
        return "All server data";
    if (mode == ReplyStartMode::DateTime)
        return "From " + text_or(datetime, "a specific time");
    return format_text("{} {} before", n, name_of(mode).unit);
}

ReplyPlanSetup ReplyPlanSetup::from_json(const Json& record) {
    ReplyPlanSetup setup{.name = as_text(field(record, "name")),
                         .zell_plan_id = as_integer(field(record, "zell_plan_id")),
                         .zell_plan_name = as_text(field(record, "zell_plan_name")),
                         .zell_layout_code = first_text(record, {"zell_layout_code"}).toUpper(),
                         .start = start_from_json(field(record, "start"))};
    if (const auto count = first_non_zero_integer(record, {"chart_count"}))
        setup.chart_count = saturate_to_int(*count);
    if (const Json& charts = field(record, "charts"); charts.is_array()) {
        for (const Json& chart : charts) {
            setup.charts.push_back({first_text(chart, {"symbol"}).toUpper(),
                                    normalized_timeframe(first_text(chart, {"tf"}))});
        }
    }
    return setup;
}

Json ReplyPlanSetup::to_json() const {
    Json chart_list = Json::array();
    for (const PlanChart& chart : charts)
        chart_list.push_back({{"symbol", chart.symbol}, {"tf", chart.tf}});
    return {{"name", name},
            {"zell_plan_id", zell_plan_id ? Json(*zell_plan_id) : Json()},
            {"zell_plan_name", zell_plan_name},
            {"zell_layout_code", zell_layout_code},
            {"chart_count", chart_count.value_or(static_cast<int>(charts.size()))},
            {"charts", chart_list},
            {"start", start_to_json(start)}};
}

} // namespace morvane
