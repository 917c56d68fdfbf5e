/*
 * Keeps, for each account and ticket, the events of a trade's stop loss and take profit, and
 * renders them as a line of marks, a change count and a tool tip. Live polls and the results of
 * modifications both pass through _ensure, which finds or makes the trace, and _append, which adds
 * an event and has _sync_summary clean the list and renew the stored summary. The document is held
 * in _cache once it has been read; changed traces are noted in _touched, and _save hands just
 * those to the writer. A stored trace is summed up when _find first reaches it, not at loading.
 * After a modification, the pending fields keep polls that still report the old level from being
 * recorded.
 */
#include "trading/history/level_traces.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/state_repository.h"
#include "trading/history/level_traces_writer.h"
#include "trading/model/row_readers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace morvane {
namespace {

const QString NO_LEVELS = "No recorded levels.";
const QString OLDER_TRADE = "Saved histogram is not available for this older trade yet.";

// The words of the events, kept as shared texts so that reading and rendering a trace's events
// makes no copy of them.
const QString SET = "set";
// Not a word that gets stored by this code: _append and with_directions both drop a matching level
// before they ask for a direction.
const QString SAME = "same";
const QString BETTER = "better";
const QString WORSE = "worse";
const QString REMOVED = "removed";
const QString LIVE = "live";
const QString MODIFY = "modify";
const QString MARK_BETTER = QString::fromUtf8("↑");
const QString MARK_WORSE = QString::fromUtf8("↓");
const QString MARK_REMOVED = "*";
const QString MARK_SET = QString::fromUtf8("–");
const QString LABEL_BETTER = "Better";
const QString LABEL_WORSE = "Worse";
const QString LABEL_REMOVED = "Removed";
const QString LABEL_SET = "Set";

// Builds the names of a trace's fields, so that one routine serves both levels: StopLoss with
// "_events" gives "sl_events", and an empty `what` gives plain "sl".
std::string kind_key(LevelKind kind, std::string_view what) {
    return std::string(kind == LevelKind::StopLoss ? "sl" : "tp") + std::string(what);
}

std::string ticket_key(Ticket ticket) {
    return std::to_string(ticket);
}

Json level_json(std::optional<double> value) {
    return value ? Json(*value) : Json(nullptr);
}

// The defaults are the summary of a trace without events: empty text, count 0 and the tool tip
// that says so. _sync_summary stores them as they are, while histogram_cell shows "(0)" or the
// row's own count instead.
struct Rendered {
    std::vector<TradeLevelEvent> events;
    QString text;
    int count = 0;
    QString tooltip = NO_LEVELS;
};

Json event_json(const TradeLevelEvent& event) {
    return {{"time_msc", event.time_msc},
            {"value", level_json(event.value)},
            {"direction", event.direction},
            {"source", event.source}};
}

// A stored word trimmed and in lower case; one of the events' own words is the shared text.
QString stored_word(const Json& value) {
    if (const auto* text = value.get_ptr<const std::string*>()) {
        for (const QString* word : {&SET, &BETTER, &WORSE, &REMOVED, &LIVE, &MODIFY}) {
            if (text->size() == std::size_t(word->size()) &&
                std::equal(text->begin(), text->end(), word->begin(),
                           [](char c, QChar w) { return w.unicode() == uchar(c); }))
                return *word;
        }
    }
    // Reached for a word in other case or with spaces around it, for an unknown word, and for a
    // value that is no string.
    return as_text(value).trimmed().toLower();
}

// Whether a stored value is the JSON text of `text`, as writing `text` over it would find.
bool is_stored_text(const Json& stored, const QString& text) {
    const auto* bytes = stored.get_ptr<const std::string*>();
    if (!bytes)
        return false;
    // Stored text in plain ASCII is compared in place: it is the UTF-8 of only the same
    // characters. Any other is compared as UTF-8.
    if (std::ranges::all_of(*bytes, [](char c) { return uchar(c) < 0x80; }))
        return bytes->size() == std::size_t(text.size()) &&
               std::equal(bytes->begin(), bytes->end(), text.begin(),
                          [](char c, QChar t) { return t.unicode() == uchar(c); });
    return *bytes == text.toStdString();
}

// Whether a stored value reads as the same text as `text`, an absent one as empty.
bool reads_as_text(const Json& stored, const QString& text) {
    // A string is compared in place, without building a QString; only other kinds go through
    // as_text. An absent text therefore equals an empty one, and _sync_summary does not write it.
    return stored.is_string() ? is_stored_text(stored, text) : as_text(stored) == text;
}

// Whether a stored event is the JSON of `event`, field by field in its order.
bool is_stored_event(const Json& stored, const TradeLevelEvent& event) {
    const auto* fields = stored.get_ptr<const Json::object_t*>();
    if (!fields || fields->size() != 4)
        return false;
    // Fields are compared by position, in the order in which event_json writes them. An event with
    // the same values in another order counts as different and is written anew, so a change to
    // event_json's fields or their order has to be made here too.
    const auto field_at = fields->begin();
    const auto& [time_key, time] = field_at[0];
    const auto& [value_key, value] = field_at[1];
    const auto& [direction_key, direction] = field_at[2];
    const auto& [source_key, source] = field_at[3];
    return time_key == "time_msc" && time == Json(event.time_msc) && value_key == "value" &&
           value == level_json(event.value) && direction_key == "direction" &&
           is_stored_text(direction, event.direction) && source_key == "source" &&
           is_stored_text(source, event.source);
}

bool are_stored_events(const Json& stored, const std::vector<TradeLevelEvent>& events) {
    return stored.is_array() && stored.size() == events.size() &&
           std::equal(stored.begin(), stored.end(), events.begin(), is_stored_event);
}

// Reads the events leniently: entries that are no objects are skipped, an unreadable time becomes
// 0, which the tool tip words as unknown, and a missing source counts as "live".
std::vector<TradeLevelEvent> stored_events(const Json& trace, LevelKind kind) {
    std::vector<TradeLevelEvent> events;
    const Json& list = field(trace, kind_key(kind, "_events"));
    if (!list.is_array())
        return events;
    for (const Json& item : list) {
        if (!item.is_object())
            continue;
        TradeLevelEvent event{.time_msc = as_integer(field(item, "time_msc")).value_or(0),
                              .value = trade_trace_level(field(item, "value")),
                              .direction = stored_word(field(item, "direction")),
                              .source = text_or(stored_word(field(item, "source")), LIVE)};
        // A removal never carries a level, whatever was stored with it, and any other event is
        // worthless without one. with_directions relies on this: past this point an event without
        // a value is a removal.
        if (event.direction == "removed")
            event.value.reset();
        else if (!event.value)
            continue;
        events.push_back(std::move(event));
    }
    return events;
}

// A modification, the old level once more from a slow broker, then the new one again: only the
// modification stays.
std::vector<TradeLevelEvent> without_bounces(const std::vector<TradeLevelEvent>& events) {
    std::vector<TradeLevelEvent> kept;
    // The distance in unsigned arithmetic, which holds it for any two stored times.
    const auto near = [](const TradeLevelEvent& a, const TradeLevelEvent& b) {
        // The times are put in order first, since the unsigned difference is only right when the
        // later one comes first. A signed subtraction could overflow for extreme stored times.
        const auto [early, late] = std::minmax(a.time_msc, b.time_msc);
        return static_cast<std::uint64_t>(late) - static_cast<std::uint64_t>(early) <=
               static_cast<std::uint64_t>(LevelTraces::BOUNCE_WINDOW.count());
    };
    for (std::size_t i = 0; i < events.size();) {
        const TradeLevelEvent& e0 = events[i];
        // Three events are needed to tell a bounce: "modify" 1.12, "live" 1.10, then 1.12 again,
        // each within the window of the one before. All three are consumed and the first is kept.
        // The third may have any source, and a pair at the end of the list stays until a third
        // event arrives.
        if (i + 2 < events.size()) {
            const TradeLevelEvent& e1 = events[i + 1];
            const TradeLevelEvent& e2 = events[i + 2];
            if (e0.source == "modify" && e1.source == "live" &&
                trade_trace_levels_match(e0.value, e2.value) &&
                !trade_trace_levels_match(e0.value, e1.value) && near(e0, e1) && near(e1, e2)) {
                kept.push_back(e0);
                i += 3;
                continue;
            }
        }
        kept.push_back(e0);
        ++i;
    }
    return kept;
}

// Words each event anew from its neighbours, as dropping bounces or learning the side can make the
// stored directions wrong. For a buy, 1.10, 1.12, 1.12, removed, 1.11 become set, better, removed,
// set: the repeated 1.12 is dropped, and the level after a removal has nothing to be compared
// with.
std::vector<TradeLevelEvent> with_directions(std::vector<TradeLevelEvent> events,
                                             const QString& side) {
    std::vector<TradeLevelEvent> kept;
    std::optional<double> previous;
    for (TradeLevelEvent& event : events) {
        if (event.direction == "removed") {
            // There is nothing to remove before the first level or straight after another removal,
            // so a kept list never starts with a removal or holds two in a row.
            if (!previous)
                continue;
            event.value.reset();
            previous.reset();
        } else {
            if (previous && trade_trace_levels_match(previous, event.value))
                continue;
            event.direction = trade_level_change_direction(side, previous, event.value);
            previous = event.value;
        }
        kept.push_back(std::move(event));
    }
    return kept;
}

// How the histogram's marks and its tool tip word an event of this direction.
struct Wording {
    // References avoid a copy for each event. They may be bound only to the constants above, which
    // outlive every Wording; a temporary string here would dangle.
    const QString& mark;
    const QString& label;
};

Wording wording_of(const QString& direction) {
    if (direction == BETTER)
        return {MARK_BETTER, LABEL_BETTER};
    if (direction == WORSE)
        return {MARK_WORSE, LABEL_WORSE};
    return direction == REMOVED ? Wording{MARK_REMOVED, LABEL_REMOVED}
                                : Wording{MARK_SET, LABEL_SET};
}

// Works from the stored events alone and changes nothing in the trace, so that _sync_summary can
// compare the result with what is stored and histogram_cell can use it for display.
Rendered render(const Json& trace, LevelKind kind, const LevelTraces::TimeText& time_text) {
    Rendered rendered;
    const QString side = as_text(field(trace, "side")).trimmed().toLower();
    rendered.events = with_directions(without_bounces(stored_events(trace, kind)), side);
    if (rendered.events.empty())
        return rendered;
    // The marks joined by spaces, and one line of the tool tip for each event.
    QString marks;
    QString tooltip;
    int number = 0;
    for (const TradeLevelEvent& event : rendered.events) {
        if (number > 0) {
            marks += u' ';
            tooltip += u'\n';
        }
        const Wording wording = wording_of(event.direction);
        marks += wording.mark;
        tooltip += QString::number(++number);
        tooltip += u". ";
        tooltip += wording.label;
        tooltip += u' ';
        if (event.time_msc > 0) {
            const QString time = time_text(event.time_msc);
            // When the time function gives no text, the raw milliseconds are shown, so the line
            // still tells events apart.
            tooltip += time.isEmpty() ? QString::number(event.time_msc) : time;
        } else {
            tooltip += u"unknown time";
        }
        if (event.value) {
            tooltip += u" -> ";
            tooltip += QString::asprintf("%g", *event.value);
        }
    }
    // The first event sets the level and is no change. The four events set, better, removed, set
    // count as 3 and give the text "– ↑ * – (3)".
    rendered.count = std::max(0, static_cast<int>(rendered.events.size()) - 1);
    marks += u" (";
    marks += QString::number(rendered.count);
    marks += u')';
    rendered.text = std::move(marks);
    rendered.tooltip = std::move(tooltip);
    return rendered;
}

// Writes the value unless the stored one, read as its kind, is the same.
template <class T>
bool store_if_changed(Json& trace, const std::string& key, const T& value, const T& stored) {
    if (value == stored)
        return false;
    trace[key] = value;
    return true;
}

// Recorded events win. Without them a positive count from the row itself is shown with an
// ellipsis, 3 as "… (3)", and a tool tip saying that the details are not there; otherwise the cell
// reads "(0)".
LevelHistogramCell histogram_cell(const Json& trace, LevelKind kind, int fallback_count,
                                  const LevelTraces::TimeText& time_text) {
    const Rendered rendered = render(trace, kind, time_text);
    if (!rendered.events.empty())
        return {text_or(rendered.text, "(0)"), rendered.count, rendered.tooltip};
    if (fallback_count > 0)
        return {QString::fromUtf8("… (%1)").arg(fallback_count), fallback_count, OLDER_TRADE};
    return {"(0)", 0, NO_LEVELS};
}

Json new_trace(Ticket ticket) {
    return {{"id", ticket},
            {"symbol", ""},
            {"side", ""},
            {"open_time", 0},
            {"open_time_msc", 0},
            {"updated_ms", 0},
            {"last_seen_ms", 0},
            {"last_live_sl", nullptr},
            {"last_live_tp", nullptr},
            {"sl_events", Json::array()},
            {"tp_events", Json::array()}};
}

// An unknown side gives an empty text, which _ensure does not store, so a later poll that knows
// the side can still fill it in.
QString side_text(const PositionRow& row) {
    const std::optional<Side> side = known_side(row);
    return side ? side_name(*side) : QString();
}

} // namespace

// Zero, negative, infinite and non-numeric values all mean that there is no level. Callers can
// thus pass a 0 for an unset level straight through.
std::optional<double> trade_trace_level(const Json& value) {
    if (!value.is_number())
        return std::nullopt;
    const double level = value.get<double>();
    return std::isfinite(level) && level > 0 ? std::optional(level) : std::nullopt;
}

bool trade_trace_levels_match(std::optional<double> a, std::optional<double> b) {
    if (!a || !b)
        return !a && !b;
    // The tolerance grows with the price, as a fixed one would be too strict for large values:
    // about 1.1e-8 at 1.10, but 2e-4 at 20000. The 1.0 keeps it from shrinking further for prices
    // below 1.
    const double tolerance = std::max(1e-9, std::max({std::abs(*a), std::abs(*b), 1.0}) * 1e-8);
    return std::abs(*a - *b) <= tolerance;
}

QString trade_level_change_direction(const QString& side, std::optional<double> previous,
                                     std::optional<double> current) {
    if (!previous || !current)
        return SET;
    if (trade_trace_levels_match(previous, current))
        return SAME;
    const bool higher = *current > *previous;
    // The same rule holds for both kinds of level: higher is better for a buy, lower for a sell.
    // Any side other than "sell", an empty one included, is treated as a buy, which is why the
    // events are worded again once _ensure learns the side.
    const bool better = side.trimmed().toLower() == "sell" ? !higher : higher;
    return better ? BETTER : WORSE;
}

LevelTraces::LevelTraces(StateRepository& state, const Clock& clock, TimeText time_text)
    : _state(state),
      _clock(clock),
      _time_text(std::move(time_text)),
      _writer(std::make_unique<LevelTracesWriter>(state, STATE_KEY)) {
    // The first poll then finds the document read, however long the history.
    try {
        // The task captures the repository and not this object, so it touches no member and a move
        // of the object while it runs does not disturb it. The repository has to outlive the read.
        _early_read = std::async(std::launch::async, [&state] { return _read(state); });
    } catch (const std::system_error&) {
        // Read on first use instead.
    }
}

LevelTraces::LevelTraces(LevelTraces&&) noexcept = default;

LevelTraces::~LevelTraces() {
    // A moved-from object has no writer and nothing to save. Otherwise this hands over what was
    // touched without being saved, such as a new last_seen_ms.
    if (_writer)
        _save();
}

void LevelTraces::flush() {
    if (_writer)
        _writer->flush();
}

std::optional<LevelTraces::Stored> LevelTraces::_read(StateRepository& state) {
    const Result<QString> stored = state.get_state(STATE_KEY, "{}");
    // A failed read gives no value, which lets _document try again later. Text that does not parse
    // is a successful read of an empty document.
    if (!succeeded_or_traced("reading the level traces", stored))
        return std::nullopt;
    return Stored{*stored, parse_json_text(*stored).value_or(Json::object())};
}

// Gives the document in its one current form, {"accounts": {account: {ticket: trace}}}, or null
// when it cannot be read. After a failure nothing is cached and nothing goes to the writer, so the
// stored document is not replaced by an empty one and the next call reads again.
Json* LevelTraces::_document() {
    if (_cache)
        return &*_cache;
    std::optional<Stored> read;
    // Taking the result waits for the early read if it is still running and leaves the future
    // invalid, so this branch runs once. If that read failed, a second one follows at once on this
    // thread.
    if (_early_read.valid())
        read = _early_read.get();
    if (!read)
        read = _read(_state);
    if (!read)
        return nullptr;
    const QString& stored = read->text;
    Json& document = read->document;
    if (!document.is_object())
        document = Json::object();
    bool changed = false;
    // Only a document with "accounts" as its single key already has the current form. Any further
    // key is left out of the cache, so the document is then written anew.
    const bool wrapped = document.size() == 1 && field(document, "accounts").is_object();
    // Moved, not copied: the document can hold every trace the installation ever had.
    Json accounts;
    if (const auto found = document.find("accounts");
        found != document.end() && found->is_object()) {
        accounts = std::move(*found);
    } else {
        // Without an "accounts" object the top level itself is taken as the map of accounts,
        // provided that each value is an object: {"A": {"5": {…}}} becomes {"accounts": {"A":
        // {"5": {…}}}}. With one value of another kind, none of it is taken over.
        const bool all_objects =
            std::ranges::all_of(document, [](const Json& value) { return value.is_object(); });
        accounts = all_objects ? std::move(document) : Json::object();
        changed = !all_objects || !accounts.empty();
    }
    for (auto& [key, traces] : accounts.items()) {
        if (!traces.is_object()) {
            traces = Json::object();
            changed = true;
            continue;
        }
        // Entries that are no objects are dropped before _index is built, since erasing moves the
        // later traces to other positions.
        for (auto it = traces.begin(); it != traces.end();) {
            if (!it->is_object()) {
                it = traces.erase(it);
                changed = true;
                continue;
            }
            ++it;
        }
    }
    _cache = Json::object();
    (*_cache)["accounts"] = std::move(accounts);
    // A document that stands as it was stored reaches the writer as its text, which the writer
    // parses on its own thread rather than have it copied here.
    if (changed || !wrapped)
        _writer->replace(*_cache, true);
    else
        _writer->replace_stored(stored);
    return &*_cache;
}

// Hands the writer the touched traces as serialized bytes, so the cache can go on changing while
// they are being written. It does nothing when no trace was touched, which lets trace call it each
// time.
void LevelTraces::_save() {
    if (!_cache || _touched.empty())
        return;
    std::vector<LevelTracesWriter::Change> changes;
    changes.reserve(_touched.size());
    // The lookup adds nothing to _touched while the loop runs over it: a touched trace has already
    // been through _find, so it is not summed up again, and its key stays in _touched_keys until
    // the loop is done.
    for (const auto& [account, ticket] : _touched)
        if (const Json* trace = _find(*_cache, account, ticket, false))
            changes.push_back({account, ticket, json_bytes(*trace)});
    _touched.clear();
    _touched_keys.clear();
    _writer->update(std::move(changes));
}

// Brings a stored trace's summary up to date the first time it is looked up. The stored tool tip
// contains formatted times, so a different time text is enough to make it outdated. The trace is
// marked before the work, and only a real change has it saved.
void LevelTraces::_sum_up_once(const std::string& account, const std::string& ticket, Json& trace) {
    if (!_summed.emplace(account, ticket).second)
        return;
    if (_sync_summary(trace))
        _touch(account, ticket);
}

void LevelTraces::_touch(const std::string& account, const std::string& ticket) {
    // The set keeps a trace from being listed twice, while the vector keeps the order in which the
    // traces were first touched.
    if (_touched_keys.emplace(account, ticket).second)
        _touched.emplace_back(account, ticket);
}

// Returns a pointer into the document, or null for an unknown trace unless `create` is set. A new
// trace is still a null value, which _ensure recognises and fills. Creating one can move the
// others in memory, so a pointer must not be kept past the next creation.
Json* LevelTraces::_find(Json& document, const std::string& account, const std::string& ticket,
                         bool create) {
    Json& accounts = document["accounts"];
    Json* traces = nullptr;
    if (create) {
        traces = &accounts[account];
        if (!traces->is_object())
            *traces = Json::object();
    } else {
        const auto found = accounts.find(account);
        if (found == accounts.end() || !found->is_object())
            return nullptr;
        traces = &*found;
    }
    auto& object = traces->get_ref<Json::object_t&>();
    auto& index = _index[account];
    // The index holds each ticket's position in the object, and a differing size is the only sign
    // that it is out of date. Once it is built, traces may only be appended: a reordering, or a
    // removal paired with an addition, would keep the size and lead to the wrong trace.
    if (index.size() != object.size()) {
        index.clear();
        for (std::size_t i = 0; i < object.size(); ++i)
            index.try_emplace((object.begin() + static_cast<std::ptrdiff_t>(i))->first, i);
    }
    if (const auto found = index.find(ticket); found != index.end()) {
        Json& trace = (object.begin() + static_cast<std::ptrdiff_t>(found->second))->second;
        _sum_up_once(account, ticket, trace);
        return &trace;
    }
    if (!create)
        return nullptr;
    // Appended without the object's own search, which the index has just done.
    index.emplace(ticket, object.size());
    object.Container::emplace_back(ticket, Json());
    _summed.emplace(account, ticket); // a new trace is summed up as it is made
    return &object.back().second;
}

// Finds or makes the trace, marks it for saving and fills in what is still unknown about the
// trade. Values already there are kept, so an empty identity does no harm. The result is null for
// a blank account or a ticket that is not positive.
Json* LevelTraces::_ensure(Json& document, const MonitorAccountKey& account, Ticket ticket,
                           const Identity& identity) {
    const QString key = account.trimmed();
    if (key.isEmpty() || ticket <= 0)
        return nullptr;
    const std::string account_key = key.toStdString();
    Json& trace = *_find(document, account_key, ticket_key(ticket), true);
    _touch(account_key, ticket_key(ticket));
    // Every trace was summed up as it was read, and each change of its events sums it up again.
    // What is left to change the summary is a new trace and the side, which words its changes.
    bool resummed = !trace.is_object();
    if (resummed)
        trace = new_trace(ticket);
    const auto fill_text = [&](const char* name, const QString& value) {
        // The first known value stays. The result tells whether the field was filled, which
        // matters for the side, as the wording of the events depends on it; the symbol does not
        // enter the summary.
        if (as_text(field(trace, name)).isEmpty() && !value.isEmpty()) {
            trace[name] = value;
            return true;
        }
        return false;
    };
    fill_text("symbol", trimmed_upper(identity.symbol));
    resummed |= fill_text("side", identity.side.trimmed().toLower());
    if (identity.open_time_msc > 0) {
        if (as_integer(field(trace, "open_time")).value_or(0) <= 0)
            trace["open_time"] = identity.open_time_msc / 1000;
        if (as_integer(field(trace, "open_time_msc")).value_or(0) <= 0)
            trace["open_time_msc"] = identity.open_time_msc;
    }
    if (resummed)
        _sync_summary(trace);
    return &trace;
}

// Adds an event if the level differs from the last live one, and returns whether the trace changed
// in a way worth saving. A missing value is a removal only when `removal` is set; from a poll it
// just clears the last live level.
bool LevelTraces::_append(Json& trace, LevelKind kind, std::optional<double> value,
                          EpochMillis time, const QString& source, bool removal) {
    const std::string last_key = kind_key(kind, "");
    const std::string live_key = "last_live_" + last_key;
    const std::string events_key = kind_key(kind, "_events");
    const std::optional<double> previous = trade_trace_level(field(trace, live_key));
    Json& events = trace[events_key];
    if (!events.is_array())
        events = Json::array();
    const auto push = [&](Json event) {
        events.push_back(std::move(event));
        if (events.size() > MAX_EVENTS)
            events.erase(events.begin(), events.end() - MAX_EVENTS);
        // `events` refers into the trace's own storage, and adding a key can move that storage.
        // The list is therefore finished before these fields are written.
        trace[live_key] = level_json(value);
        trace["updated_ms"] = time;
        _sync_summary(trace);
        return true;
    };
    if (!value && removal) {
        // The last live level may have been cleared by a poll, so an earlier event with a level
        // also proves that there was something to remove.
        const bool existed =
            previous || std::ranges::any_of(events, [](const Json& event) {
                return event.is_object() && trade_trace_level(field(event, "value"));
            });
        if (!existed)
            return false;
        // A removal that is already the last event is not recorded again when the same
        // modification is repeated.
        if (!events.empty() && field(events.back(), "direction") == "removed" &&
            field(events.back(), "value").is_null())
            return false;
        return push(
            {{"time_msc", time}, {"value", nullptr}, {"direction", "removed"}, {"source", source}});
    }
    if (!value) {
        // A poll without a level records no event. If 1.10 vanishes and returns, the return is
        // appended as "set", and _sync_summary then drops it as a repeat of the last recorded
        // 1.10.
        if (!previous)
            return false;
        trace[live_key] = nullptr;
        trace["updated_ms"] = time;
        return true;
    }
    if (previous && trade_trace_levels_match(previous, value))
        return false;
    const QString side = as_text(field(trace, "side"));
    return push({{"time_msc", time},
                 {"value", *value},
                 {"direction", trade_level_change_direction(side, previous, value)},
                 {"source", source}});
}

// Replaces the stored events by the cleaned ones and renews the text, count and tool tip of both
// levels, writing only what differs. The result says whether anything was written, which decides
// on the first lookup if the trace needs saving.
bool LevelTraces::_sync_summary(Json& trace) const {
    if (!trace.is_object())
        return false;
    bool changed = false;
    for (const LevelKind kind : {LevelKind::StopLoss, LevelKind::TakeProfit}) {
        const Rendered rendered = render(trace, kind, _time_text);
        // The rendered events are most often those stored, which is told without writing them
        // out first.
        const std::string events_key = kind_key(kind, "_events");
        const Json& stored = field(trace, events_key);
        // A missing list with no events to show counts as equal, so an empty array is not written
        // just for that.
        if (!are_stored_events(stored, rendered.events) &&
            !(stored.is_null() && rendered.events.empty())) {
            Json events = Json::array();
            for (const TradeLevelEvent& event : rendered.events)
                events.push_back(event_json(event));
            trace[events_key] = std::move(events);
            changed = true;
        }
        const auto store_text = [&](const std::string& key, const QString& text) {
            if (reads_as_text(field(trace, key), text))
                return false;
            trace[key] = text;
            return true;
        };
        changed |= store_text(kind_key(kind, "_histogram_text"), rendered.text);
        changed |= store_if_changed(
            trace, kind_key(kind, "_change_count"), static_cast<std::int64_t>(rendered.count),
            as_integer(field(trace, kind_key(kind, "_change_count"))).value_or(0));
        changed |= store_text(kind_key(kind, "_histogram_tooltip"), rendered.tooltip);
    }
    return changed;
}

void LevelTraces::track(const MonitorAccountKey& account, std::span<const PositionRow> positions) {
    if (account.trimmed().isEmpty())
        return;
    Json* document = _document();
    if (!document)
        return;
    const EpochMillis now = _clock.now_ms();
    bool changed = false;
    for (const PositionRow& position : positions) {
        const Ticket ticket = position.ticket;
        Json* trace = _ensure(*document, account, ticket,
                              {position.symbol, side_text(position), position.time_msc});
        if (!trace)
            continue;
        (*trace)["last_seen_ms"] = now;
        for (const auto& [kind, level] : {std::pair{LevelKind::StopLoss, position.sl},
                                          std::pair{LevelKind::TakeProfit, position.tp}}) {
            // A position without a level reports 0, which is turned into no value here.
            const std::optional<double> live = level > 0 ? std::optional(level) : std::nullopt;
            const std::string name = kind_key(kind, "");
            const std::string value_key = "pending_" + name + "_value";
            const std::string until_key = "pending_" + name + "_until_ms";
            const std::string removed_key = "pending_" + name + "_removed";
            const std::optional<double> pending = trade_trace_level(field(*trace, value_key));
            const EpochMillis until = as_integer(field(*trace, until_key)).value_or(0);
            const bool removed = is_truthy(field(*trace, removed_key));
            const auto clear_pending = [&] {
                bool any = false;
                for (const std::string& key : {value_key, until_key, removed_key})
                    any |= trace->erase(key) > 0;
                return any;
            };
            bool tracks = true;
            std::optional<double> effective = live;
            if (pending || until > 0 || removed) {
                // The limit itself still counts as waiting. A pending entry without a time limit
                // is never waited for and is cleared below.
                const bool waiting = until > 0 && now <= until;
                // The removed flag is looked at before the value. While the poll still shows a
                // level, it is taken for the old one and ignored; once the level is gone, the wait
                // is over.
                if (waiting && removed) {
                    tracks = !live;
                    effective.reset();
                    if (tracks)
                        changed |= clear_pending();
                } else if (waiting && pending) {
                    // After a change from 1.10 to 1.12, a poll that still says 1.10 is skipped, as
                    // recording it would add a false move back and another forward. The first poll
                    // that says 1.12 ends the wait and adds no event, since 1.12 is already the
                    // last live level.
                    tracks = trade_trace_levels_match(live, pending);
                    if (tracks)
                        changed |= clear_pending();
                    else
                        effective = pending;
                } else {
                    // The wait has run out, so the live level is recorded as reported, even if it
                    // is not the one asked for.
                    changed |= clear_pending();
                }
            }
            if (tracks)
                changed |= _append(*trace, kind, effective, now, "live", false);
        }
    }
    // A new last_seen_ms alone does not cause a save, which spares a write on each poll. The trace
    // stays in _touched and goes out with the next _save.
    if (changed)
        _save();
}

// Ends the live state of trades that have closed and keeps their events. No removal is recorded,
// since the levels went with the position, and tickets without a trace are passed over rather than
// given one.
void LevelTraces::mark_closed(const MonitorAccountKey& account, const std::set<Ticket>& tickets) {
    if (tickets.empty())
        return;
    Json* document = _document();
    if (!document)
        return;
    const std::string account_key = account.trimmed().toStdString();
    const EpochMillis now = _clock.now_ms();
    bool changed = false;
    for (const Ticket ticket : tickets) {
        Json* found =
            ticket > 0 ? _find(*document, account_key, ticket_key(ticket), false) : nullptr;
        if (!found)
            continue;
        Json& trace = *found;
        _touch(account_key, ticket_key(ticket));
        trace["closed_seen_ms"] = now;
        trace["last_live_sl"] = nullptr;
        trace["last_live_tp"] = nullptr;
        for (const char* key : {"pending_sl_value", "pending_sl_removed", "pending_sl_until_ms",
                                "pending_tp_value", "pending_tp_removed", "pending_tp_until_ms"})
            trace.erase(key);
        trace["updated_ms"] = now;
        _sync_summary(trace);
        changed = true;
    }
    if (changed)
        _save();
}

void LevelTraces::record_trade_level_modify_result(const MonitorAccountKey& account,
                                                   std::span<const PositionRow> live, Ticket ticket,
                                                   std::optional<double> sl,
                                                   std::optional<double> tp) {
    if (account.trimmed().isEmpty() || ticket <= 0)
        return;
    Json* document = _document();
    if (!document)
        return;
    // If the position is not in the live list, the identity stays empty and a later track fills it
    // in.
    Identity identity;
    if (const auto found = std::ranges::find(live, ticket, &PositionRow::ticket);
        found != live.end())
        identity = {found->symbol, side_text(*found), found->time_msc};
    Json* trace = _ensure(*document, account, ticket, identity);
    if (!trace)
        return;
    const EpochMillis now = _clock.now_ms();
    const QString side = as_text(field(*trace, "side"));
    bool changed = false;
    for (const auto& [kind, given] :
         {std::pair{LevelKind::StopLoss, sl}, std::pair{LevelKind::TakeProfit, tp}}) {
        // No value means that this level was not part of the modification, whereas a 0 asks for
        // its removal.
        if (!given)
            continue;
        const std::optional<double> level = trade_trace_level(Json(*given));
        const std::string name = kind_key(kind, "");
        if (level) {
            (*trace)["pending_" + name + "_value"] = *level;
            // Value and removed flag exclude each other. A flag left from an earlier removal would
            // win in track and hide the new level until the window ended.
            trace->erase("pending_" + name + "_removed");
        } else {
            trace->erase("pending_" + name + "_value");
            (*trace)["pending_" + name + "_removed"] = true;
        }
        (*trace)["pending_" + name + "_until_ms"] = now + MODIFY_WINDOW.count();
        changed |= _append(*trace, kind, level, now, "modify", !level);
    }
    if (changed)
        _save();
}

TradeLevelCells LevelTraces::cells_for(const MonitorAccountKey& account,
                                       const ClosedTradeRow& row) {
    // Trades are traced under their position's ticket; the deal's own ticket stands in when the
    // row has no position.
    const Ticket ticket = row.position > 0 ? row.position : row.deal_ticket;
    const Json stored = trace(account, ticket);
    const Json& found = stored.is_object() ? stored : Json::object();
    const auto events_of = [&](LevelKind kind) {
        std::vector<TradeLevelEvent> events;
        const Json& list = field(found, kind_key(kind, "_events"));
        if (list.is_array()) {
            for (const Json& item : list) {
                if (item.is_object())
                    events.push_back({.time_msc = as_integer(field(item, "time_msc")).value_or(0),
                                      .value = trade_trace_level(field(item, "value")),
                                      .direction = as_text(field(item, "direction")),
                                      .source = as_text(field(item, "source"))});
            }
        }
        return events;
    };
    return {.sl = histogram_cell(found, LevelKind::StopLoss, row.sl_move_count, _time_text),
            .tp = histogram_cell(found, LevelKind::TakeProfit, row.tp_change_count, _time_text),
            .sl_trace = events_of(LevelKind::StopLoss),
            .tp_trace = events_of(LevelKind::TakeProfit)};
}

Json LevelTraces::trace(const MonitorAccountKey& account, Ticket ticket) {
    Json* document = ticket > 0 ? _document() : nullptr;
    const Json* found =
        document ? _find(*document, account.trimmed().toStdString(), ticket_key(ticket), false)
                 : nullptr;
    // Copied before the save, so the caller holds no pointer into the cache. An unknown trade
    // gives a JSON null, which cells_for treats as an empty trace.
    const Json copy = found ? *found : Json(nullptr);
    // A trace whose summary was out of date on the first read is written summed up.
    _save();
    return copy;
}

} // namespace morvane
