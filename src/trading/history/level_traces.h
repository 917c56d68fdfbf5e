// The history of each position's stop-loss and take-profit: every time a level is set, moved or
// removed. It outlives the position, so that the trade history can show how its levels moved, and
// is kept in the store as one document per installation, of every account.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvane {

class Clock;
class LevelTracesWriter;
class StateRepository;

enum class LevelKind { StopLoss, TakeProfit };

// One recorded step. A removal has no value.
struct TradeLevelEvent {
    EpochMillis time_msc = 0;
    std::optional<double> value;
    QString direction; // "set", "better", "worse" or "removed"
    QString source;    // "live" or "modify"

    bool operator==(const TradeLevelEvent&) const = default;
};

// What a closed trade's cell shows of one level.
struct LevelHistogramCell {
    QString text;
    int count = 0;
    QString tooltip;

    bool operator==(const LevelHistogramCell&) const = default;
};

struct TradeLevelCells {
    LevelHistogramCell sl;
    LevelHistogramCell tp;
    std::vector<TradeLevelEvent> sl_trace;
    std::vector<TradeLevelEvent> tp_trace;
    bool operator==(const TradeLevelCells&) const = default;
};

// A level is a positive finite number; anything else is none.
std::optional<double> trade_trace_level(const Json& value);
bool trade_trace_levels_match(std::optional<double> a, std::optional<double> b);
// "set" when either is none, else "same", "better" or "worse" for a position of that side; the rule
// is the same for both levels.
QString trade_level_change_direction(const QString& side, std::optional<double> previous,
                                     std::optional<double> current);

// For the GUI thread. The document is read and parsed on a thread of its own as soon as this is
// made, taken on first use and then kept; every change writes it whole, on a thread of its own. A
// store that cannot be read is never taken for an empty one: nothing is written, and the next use
// reads again.
class LevelTraces {
public:
    static constexpr int MAX_EVENTS = 128;
    static constexpr Millis MODIFY_WINDOW = 7000ms;
    static constexpr Millis BOUNCE_WINDOW = 8000ms;
    static inline const QString STATE_KEY = "trade_history.level_traces.v1";

    // How the tool tips write an event's time.
    using TimeText = std::function<QString(EpochMillis)>;

    LevelTraces(StateRepository& state, const Clock& clock, TimeText time_text);
    LevelTraces(LevelTraces&&) noexcept;
    // Writes what has changed and not yet reached the store.
    ~LevelTraces();

    // Waits until every change has reached the store, or its write failed.
    void flush();

    // After every applied poll: the positions as they are now.
    void track(const MonitorAccountKey& account, std::span<const PositionRow> positions);
    // The positions that have disappeared. Records no event.
    void mark_closed(const MonitorAccountKey& account, const std::set<Ticket>& tickets);
    // After a modification succeeded, with the levels that the position has afterwards: none is
    // not recorded, a positive level is set, and any other value is a removal. `live` are the
    // positions last polled, which tell the position's side, symbol and opening.
    void record_trade_level_modify_result(const MonitorAccountKey& account,
                                          std::span<const PositionRow> live, Ticket ticket,
                                          std::optional<double> sl, std::optional<double> tp);

    // What the history shows of a closed trade's levels. A trade without a stored trace falls back
    // to the counts of its row.
    TradeLevelCells cells_for(const MonitorAccountKey& account, const ClosedTradeRow& row);

    // The stored trace of a position, null when there is none or the store cannot be read.
    Json trace(const MonitorAccountKey& account, Ticket ticket);

private:
    struct Identity {
        QString symbol;
        QString side;
        EpochMillis open_time_msc = 0;
    };

    // The stored text and what it parses to; nothing when the store could not be read.
    struct Stored {
        QString text;
        Json document;
    };
    static std::optional<Stored> _read(StateRepository& state);

    Json* _document();
    void _save();
    Json* _find(Json& document, const std::string& account, const std::string& ticket, bool create);
    Json* _ensure(Json& document, const MonitorAccountKey& account, Ticket ticket,
                  const Identity& identity);
    bool _append(Json& trace, LevelKind kind, std::optional<double> value, EpochMillis time,
                 const QString& source, bool removal);
    bool _sync_summary(Json& trace) const;
    void _sum_up_once(const std::string& account, const std::string& ticket, Json& trace);
    void _touch(const std::string& account, const std::string& ticket);

    StateRepository& _state;
    const Clock& _clock;
    TimeText _time_text;
    std::optional<Json> _cache;
    std::future<std::optional<Stored>> _early_read;
    // Where each account's traces sit in the document, by ticket key, since its objects keep
    // their order and are searched from the front.
    std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> _index;
    // The traces changed since the last save, by account and ticket key, in the order they were
    // first changed, which for a new trace is its place in the document.
    std::vector<std::pair<std::string, std::string>> _touched;
    std::set<std::pair<std::string, std::string>> _touched_keys;
    // The traces summed up since they were read. The rest are summed up on first use, so that the
    // first read of a long history does not sum up every trace at once.
    std::set<std::pair<std::string, std::string>> _summed;
    std::unique_ptr<LevelTracesWriter> _writer;
};

} // namespace morvane
