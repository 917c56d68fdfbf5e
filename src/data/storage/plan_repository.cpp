/*
 * Keeps the plans and their slots in the store, with a side path for slot changes that must not
 * hold up the caller. A queued slot goes into a map under a mutex and to a job thread; the job
 * writes it, then takes it out of the map. Reading a plan's charts lays the map over the stored
 * rows, so a queued value shows at once. The other writes first let the queue drain, before their
 * own database work begins, so that an older queued value can't land after them.
 */
#include "data/storage/plan_repository.h"

#include "base/core/job_thread.h"
#include "base/core/trace.h"
#include "data/market/symbol.h"
#include "data/market/timeframe.h"
#include "data/storage/database.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace morvane {
namespace {

// Reads by position, so the order must match the SELECT in `ordered_plans`.
DisplayPlan plan_from(const SqlRow& row) {
    return {.id = row.int64(0),
            .name = row.text(1),
            .layout_code = row.text(2),
            .priority = row.integer(3)};
}

// The id settles ties in priority, so that moving and renumbering start from the same order that
// `get_plans` answers.
std::vector<DisplayPlan> ordered_plans(Sql& sql) {
    return sql.rows("SELECT id, name, layout_code, priority FROM plans ORDER BY priority, id",
                    plan_from);
}

// Gives 1, 2, 3 and so on in list order: priorities 2, 2, 7 become 1, 2, 3. Callers run it in the
// same write that read the list, or a plan added in between would be missed.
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

// The slots queued and not yet written, and the thread that writes them.
struct PlanRepository::Queued {
    using Slot = std::pair<std::int64_t, int>;
    struct Entry {
        PlanChart chart;
        std::uint64_t number = 0;
    };

    std::map<Slot, Entry> entries_of(std::int64_t plan_id) {
        const std::scoped_lock lock(mutex);
        // Keys sort by plan and then by slot, so these two bounds enclose the whole of one plan,
        // whatever its slot numbers.
        return {entries.lower_bound({plan_id, INT_MIN}), entries.upper_bound({plan_id, INT_MAX})};
    }
    // Unless a later value has taken its place.
    void remove(const Slot& slot, std::uint64_t number) {
        // A slot queued as number 5 and again as 6 has one entry, numbered 6. When the first job
        // ends it asks to remove 5, and the entry stays until the second job is done.
        const std::scoped_lock lock(mutex);
        const auto found = entries.find(slot);
        if (found != entries.end() && found->second.number == number)
            entries.erase(found);
    }

    std::mutex mutex;
    std::map<Slot, Entry> entries;
    std::uint64_t numbered = 0;
    JobThreadOnDemand writer{"plan charts"}; // last, so that it ends before the rest
};

PlanRepository::PlanRepository(Database& database)
    : _database(database), _queued(std::make_unique<Queued>()) {}

PlanRepository::~PlanRepository() {
    // While all that the jobs touch is still there.
    _queued->writer.wait();
}

void PlanRepository::queue_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                                      const QString& timeframe) {
    if (normalized_symbol(symbol).isEmpty())
        return;
    const Queued::Slot key{plan_id, slot};
    // Normalized already here, as `get_plan_charts` answers this entry in place of the stored row.
    const PlanChart chart{.symbol = normalized_symbol(symbol),
                          .tf = normalized_timeframe(timeframe)};
    std::uint64_t number = 0;
    {
        // The entry has to be in place before the job starts: a job that finished first would find
        // nothing to remove, and the entry would then go on hiding the stored row.
        const std::scoped_lock lock(_queued->mutex);
        number = ++_queued->numbered;
        _queued->entries[key] = {chart, number};
    }
    const bool queued = _queued->writer.start([this, key, chart, number] {
        succeeded_or_traced("save a plan's chart",
                            _write_plan_chart(key.first, key.second, chart.symbol, chart.tf));
        // Also after a failure, as a direct write would not be tried again.
        _queued->remove(key, number);
    });
    if (!queued) {
        // Without a thread of its own each slot is written by the caller.
        succeeded_or_traced("save a plan's chart",
                            _write_plan_chart(plan_id, slot, chart.symbol, chart.tf));
        _queued->remove(key, number);
    }
}

void PlanRepository::wait_for_queued() {
    _queued->writer.wait();
}

Result<std::vector<DisplayPlan>> PlanRepository::get_plans() {
    return _database.read_apart(ordered_plans);
}

Result<std::int64_t> PlanRepository::create_plan(const QString& name, const QString& layout_code) {
    wait_for_queued();
    if (const Result<> checked = check_plan_fields(name, layout_code); !checked)
        return fail(checked.error());
    return _database.write([&](Sql& sql) {
        // max over an empty table still gives one row, holding NULL, so the first plan gets 0 + 1
        // = 1; with priorities 1 and 4 the next gets 5.
        sql.execute("INSERT INTO plans (name, layout_code, priority)"
                    " SELECT ?, ?, coalesce(max(priority), 0) + 1 FROM plans",
                    name.trimmed(), layout_code.trimmed());
        return sql.last_insert_id();
    });
}

Result<> PlanRepository::update_plan(std::int64_t id, const QString& name,
                                     const QString& layout_code) {
    wait_for_queued();
    if (const Result<> checked = check_plan_fields(name, layout_code); !checked)
        return checked;
    return _database.write([&](Sql& sql) {
        sql.execute("UPDATE plans SET name = ?, layout_code = ? WHERE id = ?", name.trimmed(),
                    layout_code.trimmed(), id);
    });
}

// Waits first, or a queued slot could be written after its plan is gone. The priorities of the
// rest keep the gap, which doesn't alter their order.
Result<> PlanRepository::delete_plan(std::int64_t id) {
    wait_for_queued();
    return _database.write([&](Sql& sql) { sql.execute("DELETE FROM plans WHERE id = ?", id); });
}

Result<> PlanRepository::move_plan(std::int64_t id, int direction) {
    wait_for_queued();
    return _database.write([&](Sql& sql) {
        std::vector<DisplayPlan> plans = ordered_plans(sql);
        const auto plan = std::ranges::find(plans, id, &DisplayPlan::id);
        if (plan == plans.end())
            return;
        const bool up = direction < 0;
        // The list holds at least the plan found, so `end() - 1` exists, and past this test the
        // neighbour does too.
        if (plan == (up ? plans.begin() : plans.end() - 1))
            return;
        std::iter_swap(plan, up ? plan - 1 : plan + 1);
        // All are renumbered, as exchanging two equal priorities would move nothing.
        renumber(sql, plans);
    });
}

Result<> PlanRepository::normalize_plan_priorities() {
    wait_for_queued();
    return _database.write([](Sql& sql) { renumber(sql, ordered_plans(sql)); });
}

Result<std::map<int, PlanChart>> PlanRepository::get_plan_charts(std::int64_t plan_id) {
    // Taken before the read: a slot that is no longer queued has been written by then.
    const std::map<Queued::Slot, Queued::Entry> queued = _queued->entries_of(plan_id);
    auto charts = _database.read_apart([&](Sql& sql) {
        SqlStatement row =
            sql.prepare("SELECT slot, symbol, tf FROM plan_charts WHERE plan_id = ?");
        row.bind(plan_id);
        std::map<int, PlanChart> stored;
        while (row.next())
            stored[row.integer(0)] = {.symbol = row.text(1), .tf = row.text(2)};
        return stored;
    });
    if (charts) {
        for (const auto& [slot, entry] : queued)
            (*charts)[slot.second] = entry.chart;
    }
    return charts;
}

Result<> PlanRepository::set_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                                        const QString& timeframe) {
    wait_for_queued();
    return _write_plan_chart(plan_id, slot, symbol, timeframe);
}

// Doesn't wait for the queue, as it also runs on the queue's own thread, which would then wait for
// itself.
Result<> PlanRepository::_write_plan_chart(std::int64_t plan_id, int slot, const QString& symbol,
                                           const QString& timeframe) {
    if (normalized_symbol(symbol).isEmpty())
        return {};
    return _database.write([&](Sql& sql) {
        sql.execute("REPLACE INTO plan_charts (plan_id, slot, symbol, tf) VALUES (?, ?, ?, ?)",
                    plan_id, slot, normalized_symbol(symbol), normalized_timeframe(timeframe));
    });
}

} // namespace morvane
