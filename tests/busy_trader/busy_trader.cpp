/*
 * Makes a running workstation save and trade without a pause, and prints what it is about to do
 * and what became of it, so that the lines can be held against what a later start finds. Each call
 * of work is one turn: the first that finds both charts open reports what is stored, and then the
 * turns save, trade and browse. Saves that finish later are kept to one at a time by a flag that
 * their callback clears. Trading steps only report the request; _report_trades reads the outcome
 * from the tables and rebuilds _open and _trades, from which those steps choose their next ticket.
 */
#include "busy_trader/busy_trader.h"

#include "app/panel/ui/chart_panel.h"
#include "app/preferences/save_report.h"
#include "app/shell/ui/services.h"
#include "busy_trader/report.h"
#include "chart/alerts/alert_controller.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/settings/settings.h"
#include "data/settings/settings_file.h"
#include "data/storage/database.h"
#include "data/storage/state_repository.h"
#include "trading/demo/demo_engine.h"
#include "trading/history/level_traces.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/order_entry.h"
#include "trading/orders/position_actions.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace morvane::test {
namespace {

using namespace drawings;

// Names the same account as ACCOUNT_NO, in the form that the engine's quotes are asked for; the
// two must change together.
const TradeSessionId SESSION = "demo:1001";
const QString ACCOUNT_NO = "1001";
const QStringList DAY_FILE_TIMEFRAMES{"M15", "M30", "H1", "H2", "H4"};
// Names are drawn from 1 to this number, so they soon recur and a turn moves an old line as well
// as adding a new one.
constexpr int DRAWING_NAMES = 20;
constexpr int ALERT_NAMES = 5;
// Far above any price of the symbol, so that no alert fires and each stays as it was saved.
constexpr int LOWEST_ALERT_PRICE = 100000;
// The space at the end is part of the prefix: _report_alerts searches by it and cuts it off to get
// the name.
const QString ALERT_NOTE = "busy ";
constexpr int TURNS_PER_CHART = 20;
constexpr int FAVOURITE_SAVES_PER_TURN = 30;
// Milliseconds between two trading actions, and between two looks at the stores of the trades.
constexpr qint64 SEND_GAP_MS = 150;
constexpr qint64 FAVOURITE_SEND_GAP_MS = 20;
constexpr qint64 REPORT_GAP_MS = 20;
// Nothing is sent so soon after the start, so that an order that the start sent again would show.
constexpr qint64 QUIET_START_MS = 1000;
// Closing starts at this many open positions while opening stops only above it, so the two overlap
// and there is always a reason to send one or the other.
constexpr int MOST_OPEN = 3;
constexpr int MOST_PENDING = 2;
constexpr int MOST_STOP_MOVES = 6;

// Both ends can come up; bounded leaves out its upper end, hence the 1 added to it.
int random_from(int lowest, int highest) {
    return QRandomGenerator::global()->bounded(lowest, highest + 1);
}

// The list must not be empty, as there would be no index to draw.
QString random_of(const QStringList& choices) {
    return choices.at(QRandomGenerator::global()->bounded(choices.size()));
}

// Stops as orders carry them, so that an order in the book can be told from another by the one
// that it was sent with.
QString stop_text(double stop) {
    return QString::number(stop, 'f', 2);
}

// About 1 % under the price, and seldom the same twice.
double distinct_stop(double price) {
    // At a price of 2000 this gives 1980 less 0 to 20.00 in steps of a cent, so one of 2001 stops
    // between 1960 and 1980.
    return price * 0.99 - random_from(0, 2000) * 0.01;
}

// Shared by the reports and the requests, so that a close is announced under the key that the
// table is later reported under.
QString position_key(Ticket ticket) {
    return "position/" + QString::number(ticket);
}

// Fits only a save that is complete when the callable returns. One that answers through a callback
// has to report its own end.
template <class Save>
void reported_save(const QString& key, const QString& value, Save save) {
    // Goes out before the save starts; if the process dies in between, the last line still tells
    // which value may or may not be stored.
    report({"saving", key, value});
    report({save() ? "saved" : "failed", key, value});
}

} // namespace

BusyTrader::BusyTrader(Services& services, StoredDays& days, QString favourite_kind)
    : _app(services), _days(days), _favourite_kind(std::move(favourite_kind)) {
    // Toasts are heard from construction on, so a confirmed line can come out ahead of the found
    // lines of the first turn.
    QObject::connect(&_app.status, &StatusMessages::toast_requested,
                     [this](const ToastRequest& toast) { _hear(toast.message); });
}

void BusyTrader::work() {
    // Nothing is reported or saved until the first chart has candles and the second has a view;
    // the steps below use both views without asking again.
    const NativeChartView* first = _app.panels.at(0)->view();
    if (!first || first->all_candles().empty() || !_app.panels.at(1)->view())
        return;
    // The exchange lets this happen once, and before any save of this run, so the found lines show
    // only what was there before the trader began to act.
    if (!std::exchange(_is_ready, true))
        _report_found();
    // With "drawing" as the favourite, _draw runs 30 times in a turn and the others once. For the
    // saves with a flag, a repeat returns at once while the one before is under way. A favourite
    // among the trades, such as "trace", matches none of these and shortens its gap in _may_send
    // instead.
    const auto repeat = [this](const char* kind, void (BusyTrader::*save)()) {
        for (int left = _favourite_kind == kind ? FAVOURITE_SAVES_PER_TURN : 1; left > 0; --left)
            (this->*save)();
    };
    repeat("drawing", &BusyTrader::_draw);
    repeat("setting", &BusyTrader::_change_setting);
    repeat("file", &BusyTrader::_change_settings_file);
    repeat("theme", &BusyTrader::_change_theme);
    repeat("alert", &BusyTrader::_set_alert);
    // Placed ahead of the trading steps, which choose from what it rebuilds. Between two reports
    // they work from the older picture, so they may still see a ticket that has just been closed.
    if (_since_report.isValid() && _since_report.elapsed() >= REPORT_GAP_MS)
        _report_trades("saved");
    _open_position();
    _place_pending_order();
    _close_oldest();
    _move_stop();
    _browse_history();
}

void BusyTrader::_report_found() {
    // Ours are the lines with numbers for names; the boxes of money management and the lines of
    // pending orders are drawings of the chart too.
    for (const DrawingShape& shape : _app.panels.at(0)->view()->export_drawings_state().shapes) {
        // Set only if the whole name reads as an integer: "7" counts as ours and "7a" does not.
        bool is_ours = false;
        shape.id.toInt(&is_ours);
        if (const auto* line = std::get_if<AtPrice>(&shape.geometry); line && is_ours)
            report({"found", "drawing/" + shape.id, QString::number(line->price)});
    }
    report({"found", "setting", QString::number(_app.settings.get(setting::UPDATE_FLUSH_MS))});
    report({"found", "file", _app.settings_file.get_last_notified_update_version()});
    report({"found", "theme", theme_mode_name(_app.settings_file.get_theme_mode())});
    _report_alerts("found");

    _report_trades("found");
    report({"ready"});
    // Starts the quiet time that _may_send waits for, and must run before the first call of it,
    // since the elapsed time of a timer that never started is undefined.
    _since_ready.start();
}

// Read from the tables and the stored records themselves, so that only what has reached the store
// is reported, and so that reading does not bring the account up to date.
void BusyTrader::_report_trades(const QString& verb) {
    // Restarted before the read, so that a failed read also waits for the gap before the next try.
    _since_report.start();
    struct PositionEntry {
        Ticket ticket = 0;
        bool closed = false;
        Ticket order = 0;
        double stop = 0; // As it was sent.
    };
    // One read gathers the three tables and both state records, since the checks below hold them
    // against one another.
    const auto book = _app.store->database().read([](Sql& sql) {
        auto positions = sql.rows(
            "SELECT ticket, closed, source_order_id, initial_sl FROM demo_positions "
            "WHERE account_no = ?",
            [](const SqlRow& row) {
                return PositionEntry{row.int64(0), row.flag(1), row.int64(2), row.real(3)};
            },
            ACCOUNT_NO);
        auto pending = sql.rows(
            "SELECT ticket, state, sl FROM demo_pending_orders WHERE account_no = ?",
            [](const SqlRow& row) { return std::tuple{row.int64(0), row.text(1), row.real(2)}; },
            ACCOUNT_NO);
        auto deals = sql.rows(
            "SELECT ticket, position_id, entry FROM demo_deals WHERE account_no = ?",
            [](const SqlRow& row) {
                return std::tuple{row.int64(0), row.int64(1),
                                  static_cast<DealEntry>(row.integer(2))};
            },
            ACCOUNT_NO);
        // Not through the repository, which may answer a value that is still queued.
        const auto state = [&](const QString& key) {
            return sql.row("SELECT value FROM app_state WHERE key = ?", text_column, key)
                .value_or("{}");
        };
        return std::tuple{std::move(positions), std::move(pending), std::move(deals),
                          state(POSITION_MANAGEMENT_STATE_KEY), state(LevelTraces::STATE_KEY)};
    });
    // Returns before _open and _trades are touched, so the next read that succeeds is compared
    // with the last good one.
    if (!book) {
        report({"damaged", "store", "unreadable"});
        return;
    }

    QMap<QString, QString> now;
    QMap<QString, double> stops; // Of each order.
    QHash<Ticket, int> fills;
    _open.clear();
    const auto& [positions, pending, deals, managed, traces] = *book;
    for (const PositionEntry& position : positions) {
        now[position_key(position.ticket)] = position.closed ? "closed" : "open";
        if (!position.closed)
            _open << position.ticket;
        // No source order means a market order, which goes by its position's ticket: ticket 7 with
        // order 0 gives position/7 and order/7, while ticket 7 with order 5 gives position/7 and
        // pending/5.
        if (position.order == 0) {
            now["order/" + QString::number(position.ticket)] = "market";
            stops["order/" + QString::number(position.ticket)] = position.stop;
            continue;
        }
        now["pending/" + QString::number(position.order)] = "filled";
        stops["pending/" + QString::number(position.order)] = position.stop;
        // A pending order may become one position only; a second row with order 5 brings its count
        // to 2 and is reported.
        if (++fills[position.order] > 1)
            report({"damaged", "pending/" + QString::number(position.order), "filled twice"});
    }
    // Has to follow the positions, which fill the counts. An order found in both places is
    // reported as damaged, and the state in its own row then replaces "filled".
    for (const auto& [ticket, state, stop] : pending) {
        if (fills.contains(ticket))
            report({"damaged", "pending/" + QString::number(ticket), "filled and " + state});
        now["pending/" + QString::number(ticket)] = state;
        stops["pending/" + QString::number(ticket)] = stop;
    }
    // Trade history: each position has its opening deal, and a closing one once it is closed; the
    // trader closes only whole positions, and so do the levels.
    QHash<Ticket, std::pair<int, int>> entries; // In and out, by position.
    for (const auto& [ticket, position, entry] : deals) {
        const bool in = entry == DealEntry::In;
        now["deal/" + QString::number(ticket)] =
            QString("%1/%2").arg(in ? "in" : "out").arg(position);
        ++(in ? entries[position].first : entries[position].second);
    }
    // Taking the entry out leaves behind only deals whose position has no row. A position without
    // deals yields 0 and 0 and is reported, as is a closed one with 1 in and 0 out.
    for (const PositionEntry& position : positions) {
        const auto [ins, outs] = entries.take(position.ticket);
        if (ins != 1 || outs != (position.closed ? 1 : 0))
            report({"damaged", "history/" + QString::number(position.ticket),
                    QString("%1 in and %2 out, %3")
                        .arg(ins)
                        .arg(outs)
                        .arg(position.closed ? "closed" : "open")});
    }
    // Whatever the loop above did not take belongs to no known position.
    for (const Ticket position : entries.keys())
        report({"damaged", "history/" + QString::number(position), "deals without a position"});
    // A record that is missing or does not parse gives no entries, so its keys count as absent
    // rather than as damaged.
    const Json records = field(parse_json_text(managed).value_or(Json()), "positions");
    // Only the part after the last colon names the position, so that a uid ending in ":42" becomes
    // mm/42.
    for (const auto& [uid, record] : records.items())
        now["mm/" + QString::fromStdString(uid).section(':', -1)] = "kept";
    const Json accounts = field(parse_json_text(traces).value_or(Json()), "accounts");
    for (const auto& [account, tickets] : accounts.items()) {
        for (const auto& [ticket, trace] : tickets.items()) {
            // The value is part of the key, as in trace/7/sl/1980.25, so each distinct level is
            // reported once and the same level set twice makes a single key.
            for (const char* level : {"sl", "tp"}) {
                for (const Json& event : field(trace, std::string(level) + "_events")) {
                    if (const auto value = trade_trace_level(field(event, "value")))
                        now[QString("trace/%1/%2/%3")
                                .arg(QString::fromStdString(ticket), level)
                                .arg(*value, 0, 'f', 2)] = "set";
                }
            }
        }
    }

    // A key that is not yet in _trades reads as an empty string and so differs from its new value.
    // Under "found" everything is listed, changed or not.
    for (const auto& [key, value] : now.asKeyValueRange())
        if (verb == "found" || _trades.value(key) != value)
            report({verb, key, value});
    // Keys that were in the last report and have no record now.
    for (const QString& key : _trades.keys())
        if (!now.contains(key))
            report({verb, key, "gone"});
    // Looking up a new key inserts false, so each order's stop is told once in a run, even if the
    // stored stop changes later.
    for (const auto& [key, stop] : stops.asKeyValueRange())
        if (!std::exchange(_stops_told[key], true))
            report({"origin", key, stop_text(stop)});
    // Comes last, because both comparisons above need the previous map.
    _trades = std::move(now);
}

// Each answer that names a ticket tells the trader that the engine has it; an order that was not
// carried out is refused, whether order entry stopped it or the engine did.
void BusyTrader::_hear(const QString& message) {
    static const QRegularExpression OPENED(R"( opened: .* #(\d+)(?: |$))");
    static const QRegularExpression PLACED(R"( placed: .*\| ticket=(\d+))");
    static const QRegularExpression CLOSED(R"(^Position (?:already )?closed \(ticket=(\d+)\)\.)");
    static const QRegularExpression CANCELED(R"(^Pending order canceled \(ticket=(\d+)\)\.)");
    // Without a match the captured text is empty, which sends the chain below on to the next
    // pattern.
    const auto ticket = [&](const QRegularExpression& pattern) {
        return pattern.match(message).captured(1);
    };
    // One market ticket confirms two keys, the same pair that _report_trades derives from a
    // position without a source order.
    if (const QString opened = ticket(OPENED); !opened.isEmpty()) {
        report({"confirmed", "order/" + opened, "market"});
        report({"confirmed", "position/" + opened, "open"});
    } else if (const QString placed = ticket(PLACED); !placed.isEmpty()) {
        report({"confirmed", "pending/" + placed, "placed"});
    } else if (const QString closed = ticket(CLOSED); !closed.isEmpty()) {
        report({"confirmed", "position/" + closed, "closed"});
    } else if (const QString canceled = ticket(CANCELED); !canceled.isEmpty()) {
        // The word that _report_trades uses for a key that has left the store.
        report({"confirmed", "pending/" + canceled, "gone"});
    } else if (message.contains("could not be completed") ||
               message.contains("could not be placed") ||
               message.startsWith("Pending order is already being placed")) {
        report({"refused", "order", message});
    }
}

// Saying yes also starts the gap of that kind, so a caller that then gives up has still used its
// turn. Callers therefore test most of their own conditions first.
bool BusyTrader::_may_send(const QString& kind) {
    const qint64 gap = _favourite_kind == kind ? FAVOURITE_SEND_GAP_MS : SEND_GAP_MS;
    if (_since_ready.elapsed() < QUIET_START_MS ||
        (_since_sent[kind].isValid() && _since_sent[kind].elapsed() < gap))
        return false;
    // A yes also promises that the first chart has a last price, which _open_position and
    // _move_stop read without a further test.
    if (!_app.order_entry.can_trade() || !_app.panels.at(0)->last_price())
        return false;
    _since_sent[kind].start();
    return true;
}

// Adds a line, or moves the one that has the name already.
void BusyTrader::_draw() {
    NativeChartView& view = *_app.panels.at(0)->view();
    const int price = random_from(1000, 9000);
    const DrawingShape line{.id = QString::number(random_from(1, DRAWING_NAMES)),
                            .kind = ShapeKind::HLine,
                            .owner_slot = 0,
                            .geometry = AtPrice{static_cast<double>(price)}};
    // Waits for the write itself, for up to an hour, so the line is complete on return and _draw
    // needs no flag, unlike the other saves.
    reported_save("drawing/" + line.id, QString::number(price), [&] {
        if (view.export_drawings_state().find(line.id))
            view.drawings_layer().document.update_shape(line, EditOp::Update);
        else
            view.drawings_layer().document.append_shape(line);
        return _app.chart_sync.persistence().owned().flush_and_wait(1h);
    });
}

// Queued, as the general settings' Save queues it, and saved once the store's thread says so.
void BusyTrader::_change_setting() {
    // The flag goes up here and down in the callback, for a failed save too, so that one failure
    // does not end the saving.
    if (std::exchange(_is_saving_setting, true))
        return;
    const auto& flush = setting::UPDATE_FLUSH_MS;
    const QString value = QString::number(random_from(flush.minimum, flush.maximum));
    report({"saving", "setting", value});
    Settings::Changes changes;
    changes.set(flush, value.toInt());
    _app.settings.queue(changes, told_on_gui_thread(_saves, [this, value](const Result<>& saved) {
                            _is_saving_setting = false;
                            report({saved ? "saved" : "failed", "setting", value});
                        }));
}

void BusyTrader::_change_settings_file() {
    if (std::exchange(_is_saving_file, true))
        return;
    // Any number will do, as long as _report_found can read the same text back.
    const QString text = QString::number(random_from(1, 1000));
    report({"saving", "file", text});
    _app.settings_file.set_last_notified_update_version(
        text, &_saves, [this, text](const Result<>& saved) {
            _is_saving_file = false;
            report({saved ? "saved" : "failed", "file", text});
        });
}

void BusyTrader::_change_theme() {
    if (std::exchange(_is_saving_theme, true))
        return;
    const ThemeMode mode = random_from(0, 1) == 0 ? ThemeMode::Dark : ThemeMode::Light;
    report({"saving", "theme", theme_mode_name(mode)});
    _app.settings_file.set_theme_mode(mode, &_saves, [this, mode](const Result<>& saved) {
        _is_saving_theme = false;
        report({saved ? "saved" : "failed", "theme", theme_mode_name(mode)});
    });
}

// Read from the table itself, as the trades are; a name stored twice is a create made again.
void BusyTrader::_report_alerts(const QString& verb) {
    // Grouping by note gives one row for each name with its number of copies, so a name stored 3
    // times is reported once with its price and once as damaged.
    const auto alerts = _app.store->database().read([](Sql& sql) {
        return sql.rows(
            "SELECT note, price, COUNT(*) FROM price_alerts WHERE symbol = ? AND "
            "note LIKE ? GROUP BY note",
            [](const SqlRow& row) { return std::tuple{row.text(0), row.real(1), row.integer(2)}; },
            SYMBOL, ALERT_NOTE + "%");
    });
    if (!alerts) {
        report({"damaged", "store", "unreadable"});
        return;
    }
    for (const auto& [note, price, count] : *alerts) {
        // "busy 3" becomes alert/3, the key under which _set_alert announced it.
        const QString key = "alert/" + note.mid(ALERT_NOTE.size());
        report({verb, key, QString::number(price, 'f', 0)});
        if (count > 1)
            report({"damaged", key, QString("stored %1 times").arg(count)});
    }
}

void BusyTrader::_set_alert() {
    if (std::exchange(_is_saving_alert, true))
        return;
    const QString name = QString::number(random_from(1, ALERT_NAMES));
    const int price = LOWEST_ALERT_PRICE + random_from(0, 9999);
    // The table decides between an update and a create, so alerts left by an earlier run are moved
    // and not stored again.
    const auto stored = _app.store->database().read([&](Sql& sql) {
        return sql.rows(
            "SELECT id FROM price_alerts WHERE symbol = ? AND note = ?",
            [](const SqlRow& row) { return row.int64(0); }, SYMBOL, ALERT_NOTE + name);
    });
    if (!stored) {
        // No save was started, so no callback will come; without this the flag would stay up and
        // no alert would be set again.
        _is_saving_alert = false;
        report({"damaged", "store", "unreadable"});
        return;
    }
    const QString key = "alert/" + name;
    report({"saving", key, QString::number(price)});
    auto saved = [this, key, price](const Result<>& result) {
        _is_saving_alert = false;
        report({result ? "saved" : "failed", key, QString::number(price)});
    };
    if (!stored->empty()) {
        _app.alerts.update_price_alert(SYMBOL, stored->front(), {.price = price}, &_saves,
                                       std::move(saved));
        return;
    }
    _app.alerts.create_price_alert(
        {.symbol = SYMBOL, .price = static_cast<double>(price), .note = ALERT_NOTE + name}, &_saves,
        std::move(saved));
}

// A Magic trade at the market, whose stop makes money management register it.
void BusyTrader::_open_position() {
    ChartPanel& panel = *_app.panels.at(0);
    const bool is_favourite = _favourite_kind == "order" || _favourite_kind == "mm";
    // Up to 3 open positions still allow another, which makes 4. As "mm" the favourite passes its
    // own name, so that this step gets the short gap.
    if (_open.size() > MOST_OPEN || !_may_send(is_favourite ? _favourite_kind : "order"))
        return;
    const double stop = distinct_stop(panel.last_price()->price);
    // The order has no ticket yet. Its stop, with two decimals here and in the origin line, is
    // what ties the request to the order in the book.
    report({"sent", "order", stop_text(stop)});
    _app.order_entry.request_magic_trade(panel.chart_id(), std::nullopt, stop,
                                         RiskOrderType::Market);
}

// A buy limit a point under the price, so that the next bars are likely to fill it; with enough of
// them standing, the oldest is cancelled instead.
void BusyTrader::_place_pending_order() {
    ChartPanel& panel = *_app.panels.at(0);
    QList<Ticket> placed;
    // Taken from the last report, so an order sent since then is not counted yet.
    for (const auto& [key, value] : _trades.asKeyValueRange())
        if (key.startsWith("pending/") && value == "placed")
            placed << key.section('/', 1).toLongLong();
    if (!_may_send("pending"))
        return;
    if (placed.size() >= MOST_PENDING) {
        // The lowest ticket is taken as the oldest.
        const Ticket oldest = *std::ranges::min_element(placed);
        // Each ticket is asked for once. While a cancelled order still shows as placed, the step
        // ends here and sends nothing.
        if (!std::exchange(_cancelling[oldest], true)) {
            report({"saving", "pending/" + QString::number(oldest), "cancelled"});
            _app.position_actions.request_pending_order_cancel({}, oldest, SYMBOL);
        }
        return;
    }
    DemoEngine& engine = *_app.demo_engine;
    const auto quote = engine.quote(SESSION, SYMBOL);
    const auto spec = engine.spec_for_symbol(SYMBOL);
    if (!quote || !spec)
        return;
    const double stop = distinct_stop(quote->ask);
    report({"sent", "order", stop_text(stop)});
    _app.order_entry.request_magic_trade(panel.chart_id(), quote->ask - spec->point, stop,
                                         RiskOrderType::Limit);
}

void BusyTrader::_close_oldest() {
    if (_open.size() < MOST_OPEN || !_may_send("position"))
        return;
    const Ticket oldest = *std::ranges::min_element(_open);
    // A close under way is neither announced nor requested a second time; the gap has been used
    // all the same.
    if (_app.position_actions.close_in_flight(oldest))
        return;
    report({"saving", position_key(oldest), "closed"});
    _app.position_actions.request_position_close(oldest, SYMBOL);
}

// Each move is a new step in the position's level trace.
void BusyTrader::_move_stop() {
    if (_open.isEmpty() || !_may_send("trace"))
        return;
    const QList<Ticket> open = _open.values();
    const Ticket ticket = open.at(QRandomGenerator::global()->bounded(open.size()));
    const QString prefix = "trace/" + QString::number(ticket) + "/";
    // The slash that ends the prefix keeps ticket 7 apart from 71. Both sl and tp levels count
    // towards the limit of 6.
    if (std::ranges::count_if(_trades.keys(), [&](const QString& key) {
            return key.startsWith(prefix);
        }) >= MOST_STOP_MOVES)
        return;
    const double price = _app.panels.at(0)->last_price()->price;
    // At 2000 the stop falls between 1940 and 1960. It is rounded to cents, the precision of the
    // trace keys.
    const double stop = std::round(price * (0.98 - random_from(0, 100) * 0.0001) * 100) / 100;
    // The traces are flushed whatever the answer is, since _report_trades sees only what has
    // reached the state table.
    _app.position_actions.proxy_position_modify(ticket, SYMBOL, stop, std::nullopt,
                                                [this](bool) { _app.level_traces.flush(); });
}

void BusyTrader::_browse_history() {
    // Comes before the test of the chart, so that new days are reported even while it is not
    // ready.
    _days.report_new_ones();
    ChartPanel& panel = *_app.panels.at(1);
    if (!panel.accepts_live_feed_packets())
        return;
    // Counts only turns in which the chart is ready: turn 0, 20, 40 and so on pick another symbol
    // and timeframe, and the 19 between them page back.
    if (_turns_on_chart++ % TURNS_PER_CHART == 0) {
        panel.pick(random_of(DEFAULT_SYMBOLS), random_of(DAY_FILE_TIMEFRAMES));
        return;
    }
    ChartCanvas& canvas = panel.view()->canvas();
    const auto [bars, prices] = canvas.view_range();
    // Moves the range to begin at bar 0 and keeps its width: one that starts at 120 goes back by
    // 120. The prices stay as they are.
    canvas.set_view_range({bars.shifted(-bars.low), prices});
}

} // namespace morvane::test
