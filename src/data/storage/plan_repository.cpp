#include "data/storage/plan_repository.h"

#include "data/market/symbol.h"
#include "data/market/timeframe.h"
#include "data/storage/database.h"

#include <algorithm>

namespace morvane {
namespace {

DisplayPlan plan_from(const SqlRow& row) {
    return {.id = row.int64(0),
            .name = row.text(1),
            .layout_code = row.text(2),
            .priority = row.integer(3)};
}

std::vector<DisplayPlan> ordered_plans(Sql& sql) {
    return sql.rows("SELECT id, name, layout_code, priority FROM plans ORDER BY priority, id",
                    plan_from);
}

void renumber(Sql& sql, const std::vector<DisplayPlan>& plans) {
    int priority = 0;
    for (const DisplayPlan& plan : plans)
        sql.execute("UPDATE plans SET priority = ? WHERE id = ?", ++priority, plan.id);
}

Result<> check_plan_fields(const QString& name, const QString& layout_code) {
    if (name.trimmed().isEmpty() || layout_code.trimmed().isEmpty())
        return fail("A plan needs a name and a layout.");
    return {};
}

} // namespace

Result<std::vector<DisplayPlan>> PlanRepository::get_plans() {
    return _database.read(ordered_plans);
}

Result<std::int64_t> PlanRepository::create_plan(const QString& name, const QString& layout_code) {
    if (const Result<> checked = check_plan_fields(name, layout_code); !checked)
        return fail(checked.error());
    return _database.write([&](Sql& sql) {
        sql.execute("INSERT INTO plans (name, layout_code, priority)"
                    " SELECT ?, ?, coalesce(max(priority), 0) + 1 FROM plans",
                    name.trimmed(), layout_code.trimmed());
        return sql.last_insert_id();
    });
}

Result<> PlanRepository::update_plan(std::int64_t id, const QString& name,
                                     const QString& layout_code) {
    if (const Result<> checked = check_plan_fields(name, layout_code); !checked)
        return checked;
    return _database.write([&](Sql& sql) {
        sql.execute("UPDATE plans SET name = ?, layout_code = ? WHERE id = ?", name.trimmed(),
                    layout_code.trimmed(), id);
    });
}

Result<> PlanRepository::delete_plan(std::int64_t id) {
    return _database.write([&](Sql& sql) { sql.execute("DELETE FROM plans WHERE id = ?", id); });
}

Result<> PlanRepository::move_plan(std::int64_t id, int direction) {
    return _database.write([&](Sql& sql) {
        std::vector<DisplayPlan> plans = ordered_plans(sql);
        const auto plan = std::ranges::find(plans, id, &DisplayPlan::id);
        if (plan == plans.end())
            return;
        const bool up = direction < 0;
        if (plan == (up ? plans.begin() : plans.end() - 1))
            return;
        std::iter_swap(plan, up ? plan - 1 : plan + 1);
        renumber(sql, plans);
    });
}

Result<> PlanRepository::normalize_plan_priorities() {
    return _database.write([](Sql& sql) { renumber(sql, ordered_plans(sql)); });
}

Result<std::map<int, PlanChart>> PlanRepository::get_plan_charts(std::int64_t plan_id) {
    return _database.read([&](Sql& sql) {
        SqlStatement row =
            sql.prepare("SELECT slot, symbol, tf FROM plan_charts WHERE plan_id = ?");
        row.bind(plan_id);
        std::map<int, PlanChart> charts;
        while (row.next())
            charts[row.integer(0)] = {.symbol = row.text(1), .tf = row.text(2)};
        return charts;
    });
}

Result<> PlanRepository::set_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                                        const QString& timeframe) {
    if (normalized_symbol(symbol).isEmpty())
        return {};
    return _database.write([&](Sql& sql) {
        sql.execute("REPLACE INTO plan_charts (plan_id, slot, symbol, tf) VALUES (?, ?, ?, ?)",
                    plan_id, slot, normalized_symbol(symbol), normalized_timeframe(timeframe));
    });
}

} // namespace morvane
