/*
 * Fetches the closed trades of the selected connection for a range of dates, and keeps them as
 * rows with their level cells. The range comes from a preset or from edited dates and is stored
 * per account scope. refresh() settles the range, checks the connection and starts one read at a
 * time on a worker; _apply() takes the answer, replaces the rows, signals the views and starts a
 * refresh that was asked for meanwhile. A signature of connection and range tells whether two
 * requests are the same, and a token tells whether an answer is still wanted.
 */
#include "trading/history/trade_history.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "base/core/workers.h"
#include "data/storage/state_repository.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/symbol_scope.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/demo/demo_engine.h"
#include "trading/history/closed_trades.h"

#include <QDateTime>

namespace morvane {
namespace {

const QString DATE_FORMAT = "yyyy-MM-dd";
const QString GLOBAL_SCOPE = "global";

// Text in another format gives an invalid date, which callers must test for with isValid().
QDate parse_date(const QString& text) {
    return QDate::fromString(text.trimmed(), DATE_FORMAT);
}

// Midnight in the local time zone, so a range over a clock change is an hour shorter or longer
// than its days times 24.
EpochSeconds local_midnight(QDate date) {
    return QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
}

// Zero means that the source is not held back; this holds for "manual", "auto" and an empty
// source.
Millis min_interval_of(const QString& source) {
    const QString normal = source.trimmed().toLower();
    if (normal == "connect")
        return TradeHistory::CONNECT_MIN_INTERVAL;
    return normal == "bootstrap" ? TradeHistory::BOOTSTRAP_MIN_INTERVAL : 0ms;
}

} // namespace

const std::vector<HistoryPreset>& trade_history_presets() {
    static const std::vector<HistoryPreset> PRESETS{
        {"today", "Today"},      {"yesterday", "Yesterday"},   {"7d", "Last 7 Days"},
        {"30d", "Last 30 Days"}, {"this_month", "This Month"}, {"prev_month", "Previous Month"},
        {"custom", "Custom"}};
    return PRESETS;
}

// Unknown or empty text becomes "today", so the result is a key from the list of presets.
QString normal_trade_history_preset(const QString& preset) {
    const QString key = preset.trimmed().toLower();
    const auto& presets = trade_history_presets();
    return std::ranges::any_of(presets, [&](const HistoryPreset& p) { return p.key == key; })
               ? key
               : QString("today");
}

// The presets whose end moves with the current day. _sync_dynamic_range() works out their dates
// again before each refresh, while the others keep the dates they were given.
bool trade_history_is_dynamic_preset(const QString& preset) {
    const QString key = preset.trimmed().toLower();
    return key == "today" || key == "7d" || key == "30d" || key == "this_month";
}

// The second date is the day after the last one shown. On the 15th, "7d" gives the 9th to the
// 16th, which is seven days with today among them. "custom" has no dates of its own and gives
// nothing, so callers that use value() must rule it out first.
std::optional<std::pair<QDate, QDate>> trade_history_dates_for_preset(const QString& preset,
                                                                      QDate today) {
    const QString key = normal_trade_history_preset(preset);
    const QDate first_of_month(today.year(), today.month(), 1);
    if (key == "custom")
        return std::nullopt;
    if (key == "yesterday")
        return std::pair{today.addDays(-1), today};
    if (key == "7d")
        return std::pair{today.addDays(-6), today.addDays(1)};
    if (key == "30d")
        return std::pair{today.addDays(-29), today.addDays(1)};
    if (key == "this_month")
        return std::pair{first_of_month, today.addDays(1)};
    // Stepping back from the first of the month also works in January, and the day never needs
    // shortening for a shorter month.
    if (key == "prev_month")
        return std::pair{first_of_month.addMonths(-1), first_of_month};
    return std::pair{today, today.addDays(1)};
}

TradeHistory::TradeHistory(Parts parts)
    : _parts(std::move(parts)),
      _auto_refresh(_parts.scheduler),
      _queued_refresh(_parts.scheduler) {}

QDate TradeHistory::_today() const {
    return QDateTime::fromMSecsSinceEpoch(_parts.clock.now_ms()).date();
}

// Preferences are kept per selected account. No selection and the data-only selection share one
// scope.
QString TradeHistory::_scope() const {
    const QString key = _parts.selection.selection().key.trimmed();
    return key.isEmpty() || key == MORVANE_DATA_ONLY_KEY ? GLOBAL_SCOPE : key;
}

QString TradeHistory::_pref_key(const char* name) const {
    return QString("trade_history_pref:%1:%2").arg(_scope(), name);
}

HistoryPrefs TradeHistory::_load_pref() const {
    HistoryPrefs prefs;
    const auto read = [&](const char* name, const QString& fallback) {
        // A failed read gives the same fallback as a missing value. Callers that must tell them
        // apart read the store themselves.
        return _parts.state.get_state(_pref_key(name), fallback).value_or(fallback);
    };
    prefs.preset = normal_trade_history_preset(read("preset", "today"));
    prefs.from = read("from", {});
    prefs.to = read("to", {});
    const auto candles = as_integer(Json(read("rr_candles", "3").trimmed().toStdString()));
    // A count that is not an integer becomes 3, and one below 1 becomes 1.
    prefs.rr_candles = candles ? static_cast<int>(std::max<std::int64_t>(1, *candles)) : 3;
    return prefs;
}

// Replaces the stored range of the current scope with a custom one of two days, today and
// tomorrow: the end date is the midnight at which the range stops. It shows nothing itself;
// apply_saved_pref() picks the values up.
void TradeHistory::apply_startup_pref() {
    const QDate today = _today();
    StateRepository& state = _parts.state;
    (void)state.set_state(_pref_key("preset"), "custom");
    (void)state.set_state(_pref_key("from"), today.toString(DATE_FORMAT));
    (void)state.set_state(_pref_key("to"), today.addDays(2).toString(DATE_FORMAT));
    // Written back only as it was read: a store that cannot be read keeps the count it has.
    const Result<QString> candles = state.get_state(_pref_key("rr_candles"), "3");
    if (candles) {
        const auto count = as_integer(Json(candles->trimmed().toStdString()));
        _rr_candles = count ? static_cast<int>(std::max<std::int64_t>(1, *count)) : 3;
        (void)state.set_state(_pref_key("rr_candles"), QString::number(_rr_candles));
    }
}

void TradeHistory::_save_pref() {
    if (!_has_window)
        return;
    // Queued: each change of the range in the history's bar writes them.
    StateRepository& state = _parts.state;
    state.queue_state(_pref_key("preset"), text_or(_preset.trimmed().toLower(), "today"));
    state.queue_state(_pref_key("from"), _shown_from.toString(DATE_FORMAT));
    state.queue_state(_pref_key("to"), _shown_to.toString(DATE_FORMAT));
    // _load_pref() would hide a failed read behind the default of 3, so the store is tried first.
    // While the count is unknown it is not written, and the stored one is not overwritten with a
    // default.
    if (!_rr_known && state.get_state(_pref_key("rr_candles"), "3")) {
        _rr_candles = _load_pref().rr_candles;
        _rr_known = true;
    }
    if (_rr_known)
        state.queue_state(_pref_key("rr_candles"), QString::number(std::max(1, _rr_candles)));
}

// The range to use while there is no window. A custom range that is invalid, empty or reversed
// gives way to today.
std::pair<QDate, QDate> TradeHistory::_saved_range_dates() const {
    const HistoryPrefs prefs = _load_pref();
    const QDate from = parse_date(prefs.from);
    const QDate to = parse_date(prefs.to);
    if (prefs.preset == "custom" && from.isValid() && to.isValid() && to > from)
        return {from, to};
    // "custom" is exchanged for "today" here, so there are always dates for value() to return.
    return trade_history_dates_for_preset(prefs.preset == "custom" ? "today" : prefs.preset,
                                          _today())
        .value();
}

QString TradeHistory::selected_preset() const {
    return _has_window ? _preset : QString("custom");
}

void TradeHistory::_set_shown(const QString& preset, QDate from, QDate to) {
    _preset = preset;
    _shown_from = from;
    _shown_to = to;
    // Emitted after all three fields are set, so that a receiver does not read a new preset with
    // old dates.
    Q_EMIT range_shown();
}

void TradeHistory::apply_saved_pref(bool refresh_now) {
    // Set first, because _save_pref() and _sync_dynamic_range() do nothing without it.
    _has_window = true;
    const Result<QString> stored_candles = _parts.state.get_state(_pref_key("rr_candles"), "3");
    const HistoryPrefs prefs = _load_pref();
    // Must be settled before the first _save_pref() below, which writes the count only if it is
    // known.
    _rr_known = stored_candles.has_value();
    _rr_candles = prefs.rr_candles;
    const QDate from = parse_date(prefs.from);
    const QDate to = parse_date(prefs.to);
    // The order of the dates is not tested here: a reversed range is shown as it was stored, and
    // current_range() corrects it for the fetch.
    if (prefs.preset == "custom" && from.isValid() && to.isValid()) {
        _set_shown("custom", from, to);
        _save_pref();
        if (refresh_now)
            refresh();
        return;
    }
    set_preset(prefs.preset == "custom" ? "today" : prefs.preset, refresh_now, false);
    _save_pref();
}

void TradeHistory::set_preset(const QString& preset, bool refresh_now, bool persist) {
    const QString key = normal_trade_history_preset(text_or(preset.trimmed(), "today"));
    // Choosing "custom" keeps the dates already on show as the starting point for editing.
    if (key == "custom")
        _set_shown(key, _shown_from, _shown_to);
    else {
        const auto dates = trade_history_dates_for_preset(key, _today()).value();
        _set_shown(key, dates.first, dates.second);
    }
    if (persist)
        _save_pref();
    if (refresh_now)
        refresh();
}

void TradeHistory::_sync_dynamic_range() {
    if (!_has_window || !trade_history_is_dynamic_preset(_preset))
        return;
    // The refresh flag must stay false: refresh() calls this method, and would otherwise call
    // itself without end.
    set_preset(_preset, false, false);
    _save_pref();
}

void TradeHistory::on_dates_edited(QDate from, QDate to) {
    _set_shown("custom", from, to);
    _save_pref();
}

void TradeHistory::on_refresh_clicked() {
    // If the day has changed since the preset was applied, the range becomes custom, so that a
    // manual refresh fetches the dates on screen. Left as "today", refresh() would move it to the
    // new day first.
    if (_preset != "custom") {
        const auto dates = trade_history_dates_for_preset(_preset, _today());
        if (dates && (dates->first != _shown_from || dates->second != _shown_to))
            _set_shown("custom", _shown_from, _shown_to);
    }
    _save_pref();
    refresh("manual");
}

void TradeHistory::set_rr_candles(int candles) {
    _rr_candles = std::max(1, candles);
    _rr_known = true;
    _save_pref();
}

// The range to fetch, from the first midnight to the last, and at least one day long. From the
// 10th to the 10th becomes the 10th to the 11th; a missing start becomes today before the end is
// compared with it.
std::pair<EpochSeconds, EpochSeconds> TradeHistory::current_range() {
    auto [from, to] = _has_window ? std::pair{_shown_from, _shown_to} : _saved_range_dates();
    if (!from.isValid())
        from = _today();
    if (!to.isValid() || to <= from)
        to = from.addDays(1);
    return {local_midnight(from), local_midnight(to)};
}

bool TradeHistory::is_connected() const {
    return _parts.selection.is_proxy_connected();
}

void TradeHistory::_clear_rows(const QString& error) {
    _rows.clear();
    _last_error = error;
    Q_EMIT rows_changed();
    Q_EMIT redraw_requested(true);
}

void TradeHistory::refresh(const QString& given_source) {
    // Comes before the signature is made, so that a dynamic preset is compared and fetched with
    // the current day's dates.
    _sync_dynamic_range();
    if (!is_connected()) {
        _last_update_ms = 0;
        Q_EMIT expanded_cleared();
        _clear_rows({});
        return;
    }
    const TradeConnectionContext connection = _parts.selection.connection();
    const bool demo = is_demo_session(connection.session);
    // A demo session is answered in the process and needs no host or port; any other connection
    // needs all three.
    if (connection.session.trimmed().isEmpty() ||
        (!demo && (connection.host.trimmed().isEmpty() || connection.port <= 0))) {
        _clear_rows(NOT_READY);
        return;
    }
    const auto [from, to] = current_range();
    const Signature signature{connection.session, connection.host, connection.port, from, to};
    const QString source = given_source.trimmed().toLower();

    // One fetch runs at a time. A request for another connection or range, or a manual one, is
    // remembered as a single flag, so several of them lead to one more fetch. The same request
    // again is covered by the answer on its way.
    if (_in_flight) {
        if (_in_flight_signature != signature || source == "manual")
            _refresh_pending = true;
        return;
    }
    const Millis interval = min_interval_of(source);
    // Only a successful answer sets the time and signature compared here, so a failed fetch does
    // not hold back the next attempt.
    if (interval > 0ms && _last_fetch_signature == signature &&
        _parts.clock.now_ms() - _last_fetch_ms < interval.count()) {
        Q_EMIT redraw_requested(true);
        return;
    }

    const QDateTime from_time = QDateTime::fromSecsSinceEpoch(from);
    const QDateTime to_time = QDateTime::fromSecsSinceEpoch(to);
    _last_range_text = from_time.toString(DATE_FORMAT) + " -> " + to_time.toString(DATE_FORMAT);
    // Set before the work is handed out, because a demo read may run in this very call, and
    // _apply() then clears these fields.
    _in_flight = true;
    _in_flight_signature = signature;
    _last_error.clear();
    _refresh_pending = false;
    Q_EMIT redraw_requested(true);
    const std::uint64_t token = ++_request_token;

    if (demo) {
        // The demo engine answers from the process, but its lock may be held by an order that
        // waits for the database: the read runs on a thread, or here when none is to be had.
        // Answers come one at a time, and one for a request since superseded is dropped.
        _parts.workers.run(
            this,
            [demo = _parts.demo, session = connection.session, from,
             to](std::stop_token) -> Result<std::vector<ClosedTradeRow>> {
                if (!demo)
                    return fail("not connected");
                return demo->history_summary(session, from, to);
            },
            [this, token, signature](Result<std::vector<ClosedTradeRow>> rows) {
                _apply(token, signature, true,
                       rows ? Answer{true, std::move(*rows), {}}
                            : Answer{false, {}, rows.error().message});
            });
        return;
    }
    // A relay answers over the network, which the GUI thread never waits for.
    AccountSymbolMap symbols = _parts.symbol_maps.get_account_symbol_map(
        selected_mapping_scope(_parts.selection.selection()));
    const bool started = _parts.workers.run_elsewhere(
        this,
        [client = _parts.client, connection, from, to, symbols = std::move(symbols)](
            std::stop_token stop) -> Result<std::vector<ClosedTradeRow>> {
            const auto deals = client.stoppable_by(stop).history_get(
                connection, {.from = from, .to = to, .mode = "deals"});
            if (!deals)
                return fail(deals.error());
            std::vector<ClosedTradeRow> rows = closed_trades_from_deals(*deals, from, to);
            // Names are resolved to the system's own symbols before the rows reach _apply(), which
            // passes each row on for its level cells.
            for (ClosedTradeRow& row : rows)
                row.symbol = symbols.resolve_system_symbol(row.symbol);
            return rows;
        },
        [this, token, signature](Result<std::vector<ClosedTradeRow>> rows) {
            _apply(token, signature, false,
                   rows ? Answer{true, std::move(*rows), {}}
                        : Answer{false, {}, rows.error().message});
        });
    if (!started) {
        // Without a thread of its own the fetch is dropped, and the rows shown stay.
        trace_failure("fetching the trade history", Error{"no thread to be had; dropped"});
        // No answer will come to clear this, and refresh() would turn away every later request
        // while it is set.
        _in_flight = false;
        _in_flight_signature.reset();
        Q_EMIT redraw_requested(true);
    }
}

void TradeHistory::_apply(std::uint64_t token, const Signature& signature, bool demo,
                          Answer answer) {
    // Cleared before the token is tested, since a dropped answer ends the fetch as well. Otherwise
    // no new one could start.
    _in_flight = false;
    _in_flight_signature.reset();
    // reset() raises the token, so an answer asked for before it must not fill the rows again. A
    // request that came in meanwhile still gets its turn.
    if (token != _request_token) {
        _drain_queue();
        return;
    }
    if (answer.ok) {
        const MonitorAccountKey key = _parts.selection.monitor_account_key();
        std::vector<HistoryRow> rows;
        rows.reserve(answer.rows.size());
        for (ClosedTradeRow& trade : answer.rows) {
            // The cells must be made first, as the next line moves the trade away.
            TradeLevelCells levels = _parts.traces.cells_for(key, trade);
            rows.push_back({.trade = std::move(trade), .levels = std::move(levels)});
        }
        if (_broker_clock)
            _broker_clock->enrich(rows, key);
        _rows = std::move(rows);
        _last_error.clear();
        _last_update_ms = _last_fetch_ms = _parts.clock.now_ms();
        _last_fetch_signature = signature;
    } else {
        // A failed fetch does not leave the earlier rows on show beside the error, whose text is
        // never empty.
        _rows.clear();
        _last_error = text_or(answer.error, "error");
    }
    Q_EMIT rows_changed();
    Q_EMIT redraw_requested(!demo);
    _drain_queue();
}

void TradeHistory::_drain_queue() {
    if (_in_flight || !_refresh_pending)
        return;
    _refresh_pending = false;
    // Goes through the scheduler rather than calling refresh() from inside the handling of an
    // answer. The flag is cleared first, so one request leads to one refresh.
    _queued_refresh.start(0ms, [this] { refresh(); });
}

// The latest call wins: it raises the token, and a delayed refresh with an older one does nothing.
// The reason becomes the source, so "connect" and "bootstrap" are held to their minimum intervals.
void TradeHistory::schedule_auto_refresh(const QString& reason, Millis delay) {
    const std::uint64_t token = ++_auto_refresh_token;
    const QString source = text_or(reason.trimmed(), "auto");
    if (delay <= 0ms) {
        // An immediate refresh replaces one still waiting.
        _auto_refresh.stop();
        refresh(source);
        return;
    }
    _auto_refresh.start(delay, [this, token, source] {
        if (token == _auto_refresh_token)
            refresh(source);
    });
}

// Tells whether the history should be loaded afresh for an account, and remembers each account it
// sees. Going from A to B and back to A gives true all three times: twice for a first sight, then
// for the change of key. With the same key as before, only a demo account can still give true,
// when its set of open tickets has changed.
bool TradeHistory::bootstrap_needed(const MonitorAccountKey& given_key,
                                    const MonitorAccountKey& given_previous,
                                    const std::set<Ticket>& previous_tickets,
                                    const std::set<Ticket>& new_tickets, bool demo_monitor) {
    const QString key = given_key.trimmed();
    const QString previous = given_previous.trimmed();
    // The insertion is part of the test: it succeeds just once for a key, so a second call with
    // the same key falls through to the checks below.
    if (!key.isEmpty() && _bootstrap_accounts.insert(key).second)
        return true;
    if (!key.isEmpty() && key != previous)
        return true;
    if (demo_monitor) {
        // Tickets of zero or less are left out of the comparison. {0, 5} and {5} count as equal,
        // while {5} and {5, 7} do not.
        const auto positive = [](const std::set<Ticket>& tickets) {
            std::set<Ticket> kept;
            std::ranges::copy_if(tickets, std::inserter(kept, kept.end()),
                                 [](Ticket t) { return t > 0; });
            return kept;
        };
        return positive(previous_tickets) != positive(new_tickets);
    }
    return false;
}

void TradeHistory::reset() {
    // Makes _apply() drop an answer still on its way, which would otherwise bring back the rows
    // cleared here.
    ++_request_token;
    _last_update_ms = 0;
    Q_EMIT expanded_cleared();
    _clear_rows({});
}

} // namespace morvane
