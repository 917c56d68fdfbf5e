// The closed trades of the selected account over one date range: the range and its presets,
// remembered per account; the fetch, one at a time with at most one waiting behind it; and the
// automatic refreshes after connecting, after a poll saw a close, and for a new account.
#pragma once

#include "base/core/scheduler.h"
#include "trading/commands/trade_client.h"
#include "trading/history/level_traces.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>

namespace morvane {

class AccountSelection;
class AccountSymbolMaps;
class DemoEngine;
class StateRepository;
class Workers;

// A closed trade as the history shows it.
struct HistoryRow {
    ClosedTradeRow trade;
    TradeLevelCells levels;
    QString open_time_broker_text; // Empty unless the account runs on a broker's clock.
    QString close_time_broker_text;
    bool operator==(const HistoryRow&) const = default;
};

// Fills in the broker's clock for an account that has one; the gateway provides it.
class HistoryBrokerClock {
public:
    virtual ~HistoryBrokerClock() = default;
    virtual void enrich(std::vector<HistoryRow>& rows, const MonitorAccountKey& account) = 0;
};

struct HistoryPreset {
    QString key;
    QString label;
};
// In the order in which the Range box lists them.
const std::vector<HistoryPreset>& trade_history_presets();
// The key in normal form: trimmed, lower case, "today" for an unknown one.
QString normal_trade_history_preset(const QString& preset);
bool trade_history_is_dynamic_preset(const QString& preset);
// [From, To) of a preset on a given day; nothing for "custom".
std::optional<std::pair<QDate, QDate>> trade_history_dates_for_preset(const QString& preset,
                                                                      QDate today);

struct HistoryPrefs {
    QString preset = "today";
    QString from;
    QString to;
    int rr_candles = 3;
};

class TradeHistory : public QObject {
    Q_OBJECT

public:
    static constexpr Millis CLOSE_REFRESH_DELAY = 800ms;
    static constexpr Millis BOOTSTRAP_REFRESH_DELAY = 250ms;
    static constexpr Millis CONNECT_REFRESH_DELAY = 350ms;
    static constexpr Millis BOOTSTRAP_MIN_INTERVAL = 12000ms;
    static constexpr Millis CONNECT_MIN_INTERVAL = 12000ms;
    static inline const QString NOT_READY = "proxy connection is not ready";

    struct Parts {
        AccountSelection& selection;
        StateRepository& state;
        std::shared_ptr<DemoEngine> demo;
        TradeClient client;
        AccountSymbolMaps& symbol_maps; // A relay's rows come back under the system's symbols.
        LevelTraces& traces;
        Workers& workers;
        const Clock& clock;
        Scheduler& scheduler;
    };
    explicit TradeHistory(Parts parts);

    void set_broker_clock(HistoryBrokerClock* clock) { _broker_clock = clock; }

    // Once, before the selection is applied: every start shows today and tomorrow.
    void apply_startup_pref();

    // The range that the window shows; before the window exists, the stored one stands in.
    QString selected_preset() const;
    QDate shown_from() const { return _shown_from; }
    QDate shown_to() const { return _shown_to; }
    // For when the window is built: it shows the stored range from now on.
    void apply_saved_pref(bool refresh);

    // What the window's controls do.
    void set_preset(const QString& preset, bool refresh, bool persist);
    void on_range_changed(const QString& preset) { set_preset(preset, true, true); }
    // A date box changed: the range becomes custom. Nothing is reloaded.
    void on_dates_edited(QDate from, QDate to);
    void on_refresh_clicked();
    void set_rr_candles(int candles);
    int rr_candles() const { return _rr_candles; }

    // "manual", "connect", "bootstrap", "position.closed", or empty.
    void refresh(const QString& source = {});
    void schedule_auto_refresh(const QString& reason, Millis delay);
    // Whether the live trades poll should ask for a "bootstrap" refresh.
    bool bootstrap_needed(const MonitorAccountKey& key, const MonitorAccountKey& previous_key,
                          const std::set<Ticket>& previous_tickets,
                          const std::set<Ticket>& new_tickets, bool demo_monitor);
    // The account was switched: answers for the old one are stale.
    void reset();

    // [From, To) of the next fetch, in epoch seconds.
    std::pair<EpochSeconds, EpochSeconds> current_range();

    const std::vector<HistoryRow>& rows() const { return _rows; }
    const QString& last_error() const { return _last_error; }
    EpochMillis last_update_ms() const { return _last_update_ms; }
    const QString& last_range_text() const { return _last_range_text; }
    bool in_flight() const { return _in_flight; }
    bool is_connected() const;

Q_SIGNALS:
    // The window redraws: at once, or deferred for a burst.
    void redraw_requested(bool deferred);
    // The rows were replaced or emptied.
    void rows_changed();
    // The range was set from outside the window's controls, which follow it.
    void range_shown();
    // The expanded trades of the table are forgotten.
    void expanded_cleared();

private:
    struct Signature {
        TradeSessionId session;
        QString host;
        int port = 0;
        EpochSeconds from = 0;
        EpochSeconds to = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Answer {
        bool ok = false;
        std::vector<ClosedTradeRow> rows;
        QString error;
    };

    QString _scope() const;
    QString _pref_key(const char* name) const;
    HistoryPrefs _load_pref() const;
    void _save_pref();
    std::pair<QDate, QDate> _saved_range_dates() const;
    void _sync_dynamic_range();
    void _set_shown(const QString& preset, QDate from, QDate to);
    QDate _today() const;
    void _apply(std::uint64_t token, const Signature& signature, bool demo, Answer answer);
    void _drain_queue();
    void _clear_rows(const QString& error);

    Parts _parts;
    HistoryBrokerClock* _broker_clock = nullptr;

    bool _has_window = false;
    QString _preset = "custom";
    QDate _shown_from;
    QDate _shown_to;
    int _rr_candles = 3;
    bool _rr_known = false; // Whether the stored count has been read, or the user has set one.

    std::vector<HistoryRow> _rows;
    QString _last_error;
    EpochMillis _last_update_ms = 0;
    QString _last_range_text;
    bool _in_flight = false;
    std::optional<Signature> _in_flight_signature;
    std::uint64_t _request_token = 0;
    bool _refresh_pending = false;
    std::optional<Signature> _last_fetch_signature;
    EpochMillis _last_fetch_ms = 0;
    std::uint64_t _auto_refresh_token = 0;
    std::set<MonitorAccountKey> _bootstrap_accounts;
    Timer _auto_refresh;
    Timer _queued_refresh;
};

} // namespace morvane
