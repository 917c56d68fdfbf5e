// The display plans (named chart grids) and what each of their slots shows. What a slot shows can
// be queued: a thread of the repository's own writes it, so that the window never waits for
// another writer of the store when a chart changes its symbol.
#pragma once

#include "base/core/result.h"

#include <QString>

#include <map>
#include <memory>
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
    explicit PlanRepository(Database& database);
    PlanRepository(const PlanRepository&) = delete;
    PlanRepository& operator=(const PlanRepository&) = delete;
    // Writes what is still queued.
    ~PlanRepository();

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

    // As `set_plan_chart`, written soon, in the order queued, on the repository's thread. Until it
    // is written `get_plan_charts` answers it. The other writes here wait for what was queued
    // before them, so none of them may be called inside a transaction. A failure is traced.
    void queue_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                          const QString& timeframe);
    // Returns once all that was queued has been written, or its write has failed.
    void wait_for_queued();

private:
    struct Queued;

    Result<> _write_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                               const QString& timeframe);

    Database& _database;
    std::unique_ptr<Queued> _queued;
};

} // namespace morvane
