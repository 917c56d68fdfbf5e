// The display plans (named chart grids) and what each of their slots shows.
#pragma once

#include "base/core/result.h"

#include <QString>

#include <map>
#include <vector>

namespace morvane {

class Database;

struct DisplayPlan {
    std::int64_t id = 0; // never reused
    QString name;
    QString layout_code;
    int priority = 0;

    friend bool operator==(const DisplayPlan&, const DisplayPlan&) = default;
};

struct PlanChart {
    QString symbol;
    QString tf;

    friend bool operator==(const PlanChart&, const PlanChart&) = default;
};

class PlanRepository {
public:
    explicit PlanRepository(Database& database) : _database(database) {}

    // By priority, then id.
    Result<std::vector<DisplayPlan>> get_plans();

    // Both fail for a blank name or code, and with DATABASE_CONSTRAINT when another plan has the
    // name. A new plan comes last; its id is the answer.
    Result<std::int64_t> create_plan(const QString& name, const QString& layout_code);
    Result<> update_plan(std::int64_t id, const QString& name, const QString& layout_code);
    Result<> delete_plan(std::int64_t id);

    // Swaps the plan with the one above it for a direction below 0, else with the one below.
    Result<> move_plan(std::int64_t id, int direction);
    Result<> normalize_plan_priorities();

    // Keyed by slot.
    Result<std::map<int, PlanChart>> get_plan_charts(std::int64_t plan_id);
    // Does nothing for a blank symbol.
    Result<> set_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                            const QString& timeframe);

private:
    Database& _database;
};

} // namespace morvane
