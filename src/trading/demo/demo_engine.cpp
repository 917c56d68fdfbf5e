/*
 * Runs demo trading accounts against a local database, using prices from the bars that the charts
 * push in. Public calls go through `State`, mostly by way of `with_market`, `with_symbol_tables`
 * or `with_account`, which choose the connection and the lock and report a failed opening as an
 * error. Commands and account queries then pass through `_at_desk`: the queued bars are taken in,
 * the account is synced with the market, and an `AccountDesk` does the work in a write or a read
 * of the database. `_mutex` may be held while `_pushed_mutex` is taken, but not the other way
 * round.
 */
#include "trading/demo/demo_engine.h"

#include "base/core/clock.h"
#include "base/core/trace.h"
#include "data/market/symbol.h"
#include "data/storage/database.h"
#include "trading/demo/account_desk.h"
#include "trading/demo/schema.h"
#include "trading/demo/sync_pass.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace morvane {

using namespace demo;

// The connection and all that is in memory, behind one lock. The charts' bars are taken in on a
// thread of its own, in the order pushed, so that a push never waits for that lock or the
// database; an operation on an account first takes in what was pushed before it, and so sees the
// market as it would have had each push been taken in at once.
class DemoEngine::State {
public:
    // The thread starts in the body, when all members are already constructed, because it uses the
    // mutexes, the queue and the quotes at once. `clock` is kept by reference and must outlive the
    // engine.
    State(QString path, const Clock& clock) : _path(std::move(path)), _clock(clock) {
        try {
            _taker = std::jthread([this](const std::stop_token& stop) { _take_pushes(stop); });
        } catch (const std::system_error&) {
            // Without a thread of its own each push is taken in at once, by its caller.
        }
    }
    // Takes in what was pushed and not yet taken in.
    ~State() {
        // The stop request also wakes a thread that waits for pushes, as the wait was given the
        // stop token. The join has to come before `_mutex` is locked: the thread takes that lock
        // for each batch, so joining while holding it could wait forever.
        _taker.request_stop();
        if (_taker.joinable())
            _taker.join();
        const std::scoped_lock lock(_mutex);
        _take_in_pushed();
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Runs `work(const Market&)`, which answers a Result.
    template <class Work>
    auto with_market(Work work) -> std::invoke_result_t<Work, const Market&> {
        // The lock is held while `work` runs and is not recursive, so `work` must not call back
        // into `with_market` or `with_account`. The database is opened by the first call that
        // needs it, and a failed opening is tried again by the next call.
        const std::scoped_lock lock(_mutex);
        if (const auto opened = _open(); !opened)
            return fail(opened.error());
        return work(Market{*_database, _quotes});
    }

    // Runs `work(Database&)`, which answers a Result, for a read of the symbol tables, which no
    // operation on an account writes. Once the engine's own connection has brought the schema up to
    // date, these reads have a connection of their own, so that the window's questions about a
    // symbol never wait behind an operation that is waiting for the database.
    template <class Work>
    auto with_symbol_tables(Work work) -> std::invoke_result_t<Work, Database&> {
        // The flag is atomic because it is read here without `_mutex`. Until it is set, or when
        // the reader cannot be opened, the work goes to the main connection instead. The reader's
        // lock is released before that fallback takes `_mutex`, so the two are not held together.
        // An error from `work` itself is returned and not tried again on the other connection.
        if (_is_open) {
            const std::scoped_lock lock(_reader_mutex);
            if (!_reader) {
                if (auto reader = Database::open(_path, {.read_only = true}))
                    _reader = std::move(*reader);
            }
            if (_reader)
                return work(*_reader);
        }
        return with_market([&](const Market& market) { return work(market.db); });
    }

    // Likewise for a session, whose account number is handed on too.
    template <class Work>
    auto with_account(const TradeSessionId& session, Work work)
        -> std::invoke_result_t<Work, const Market&, const QString&> {
        // The session is checked before any lock is taken or the database opened, so an unusable
        // session costs nothing.
        const QString account_no = parse_demo_account_no(session);
        if (account_no.isEmpty())
            return fail("not connected");
        return with_market([&](const Market& market) {
            _take_in_pushed();
            return work(market, account_no);
        });
    }

    template <class Request>
    Result<OrderResult> command(const TradeSessionId& session,
                                Result<OrderResult> (AccountDesk::*run)(const Request&),
                                const Request& request) {
        // The desk is a temporary made inside the write, so all that `run` stores through `sql`
        // belongs to that one write.
        return _at_desk(session, [&](Database& db, const auto& open_desk) {
            return db.write([&](Sql& sql) { return (open_desk(sql).*run)(request); });
        });
    }

    // Runs `read(AccountDesk)`.
    template <class Read>
    auto query(const TradeSessionId& session, Read read) {
        return _at_desk(session, [&](Database& db, const auto& open_desk) {
            return db.read([&](Sql& sql) { return read(open_desk(sql)); });
        });
    }

    // The time of the push is read here, on the caller's thread.
    void push(const QString& symbol, const QString& timeframe, const CandlePayload& bar) {
        {
            // The time is read under the queue's lock, so that the order of the queue is also the
            // order in which the times were read. The block ends before `_mutex` is taken below:
            // `_take_in_pushed` locks `_pushed_mutex` itself, and holding it here would deadlock.
            const std::scoped_lock lock(_pushed_mutex);
            _pushed.push_back({symbol, timeframe, bar, _clock.now_ms()});
        }
        if (_taker.joinable()) {
            _pushed_waiting.notify_one();
        } else {
            const std::scoped_lock lock(_mutex);
            _take_in_pushed();
        }
    }

    // A missing end becomes one day from now, so a row stamped with the current second is in range
    // whether or not the end itself counts. With a clock at 1,000,000 the end is 1,086,400.
    EpochSeconds end_of_range(std::optional<EpochSeconds> to) const {
        return to.value_or(_clock.now() + SECONDS_PER_DAY);
    }

private:
    struct Pushed {
        QString symbol;
        QString timeframe;
        CandlePayload bar;
        EpochMillis at;
    };

    void _take_pushes(const std::stop_token& stop) {
        for (;;) {
            {
                std::unique_lock lock(_pushed_mutex);
                // The wait gives false only when a stop was requested and the queue is empty; with
                // bars still queued it gives true and the loop takes them in first. The queue's
                // lock is released before `_mutex` is taken, so an account operation may empty the
                // queue in between, and the call below then finds nothing to do.
                if (!_pushed_waiting.wait(lock, stop, [this] { return !_pushed.empty(); }))
                    return; // Asked to stop: the close takes in what is left.
            }
            const std::scoped_lock lock(_mutex);
            _take_in_pushed();
        }
    }

    // Under `_mutex`.
    void _take_in_pushed() {
        // Swapping the whole queue out keeps `_pushed_mutex` only for a moment, so pushes go on
        // while the batch is worked through. As the caller holds `_mutex` until the batch is done,
        // a later batch cannot overtake this one. A bar that fails is traced and the next one
        // still gets its turn.
        std::deque<Pushed> pushed;
        {
            const std::scoped_lock lock(_pushed_mutex);
            pushed.swap(_pushed);
        }
        for (const Pushed& each : pushed)
            succeeded_or_traced("demo quote", _take_in(each));
    }

    // Puts one bar into the quotes and, if that leaves a quote that market actions may use, syncs
    // the accounts that have something at stake in the symbol. Other accounts are left alone until
    // their next command or query syncs them. A failed sync of one account is traced and does not
    // keep the others from theirs.
    Result<> _take_in(const Pushed& pushed) {
        if (const auto opened = _open(); !opened)
            return fail(opened.error());
        const Market market{*_database, _quotes};
        const QString& symbol = pushed.symbol;
        if (!_quotes.push(symbol, pushed.timeframe, pushed.bar, pushed.at) ||
            !_quotes.for_market_actions(symbol))
            return {};
        const auto holders =
            market.db.read([&](Sql& sql) { return accounts_holding(sql, symbol); });
        if (!holders)
            return fail(holders.error());
        for (const QString& account_no : *holders)
            succeeded_or_traced("demo account sync", _sync(account_no, market, symbol));
        return {};
    }

    // `_database` is set only after the schema has been written, so a failure at either step
    // leaves it null and the next call starts over. `_is_open` comes last because it lets other
    // threads open the reader without `_mutex`, and they must find the finished schema.
    Result<> _open() {
        if (_database)
            return {};
        auto database = Database::open(_path);
        if (!database)
            return fail(database.error());
        if (const auto migrated = (*database)->write(ensure_schema); !migrated)
            return migrated;
        _database = std::move(*database);
        _is_open = true;
        return {};
    }

    // The first sync of an account creates its entry in `_accounts`. A failed one drops the entry,
    // since it may be half updated, and the next sync starts from a fresh one.
    Result<> _sync(const QString& account_no, const Market& market, const QString& symbol = {}) {
        const Result<> synced = sync_account(account_no, _accounts[account_no], market, symbol);
        if (!synced)
            _accounts.erase(account_no);
        return synced;
    }

    // The pass commits on its own, so what it filled stays even when the command is refused.
    template <class Transact>
    auto _at_desk(const TradeSessionId& session, Transact transact) {
        // The sync runs before the desk's own transaction, so the command sees levels and orders
        // that the market has already acted on. If it fails, `transact` is not called and its
        // error is the answer. The desk works on the same `_accounts` entry that the sync has just
        // brought up to date, and takes its time when it is made.
        return with_account(session, [&](const Market& market, const QString& account_no) {
            const auto open_desk = [&](Sql& sql) {
                return AccountDesk(Book(sql, account_no), _accounts[account_no], market,
                                   _clock.now_ms());
            };
            const Result<> synced = _sync(account_no, market);
            auto result = synced ? transact(market.db, open_desk) : fail(synced.error());
            // Storage failures carry a code and refusals do not. After a rollback the view is
            // ahead.
            if (!result && !result.error().code.isEmpty())
                _accounts.erase(account_no);
            return result;
        });
    }

    // Constant, so it can be read under either `_mutex` or `_reader_mutex`.
    const QString _path;
    const Clock& _clock;
    // Guards `_database`, `_quotes` and `_accounts`.
    std::mutex _mutex;
    std::unique_ptr<Database> _database;
    std::atomic<bool> _is_open = false;
    std::mutex _reader_mutex;
    std::unique_ptr<Database> _reader; // for the symbol tables
    LiveQuotes _quotes;
    std::map<QString, RuntimeAccount> _accounts;
    std::mutex _pushed_mutex;
    std::condition_variable_any _pushed_waiting;
    std::deque<Pushed> _pushed; // not yet taken in, the oldest first
    std::jthread _taker;
};

namespace {

// Saves the account the first time it is asked for. The state given back is the one read before
// the save, so on that first call its `is_saved` is still false. Both callers hold `_mutex`, which
// keeps another thread of the engine from saving between the read and the write.
Result<AccountState> ensure_account(Database& db, const QString& account_no) {
    const auto state = db.read([&](Sql& sql) { return Book(sql, account_no).account(); });
    if (!state || state->is_saved)
        return state;
    const auto saved = db.write([&](Sql& sql) { Book(sql, account_no).save_account(); });
    return saved ? state : fail(saved.error());
}

SymbolTradeInfo trade_info_of(const DemoSymbolSpec& spec) {
    return {.symbol = spec.symbol,
            .digits = spec.digits,
            .point = spec.point,
            .trade_tick_size = spec.trade_tick_size(),
            .trade_tick_value = spec.trade_tick_value(),
            .trade_contract_size = spec.contract_size,
            .volume_min = spec.volume_min,
            .volume_max = spec.volume_max,
            .volume_step = spec.volume_step,
            .currency_profit = ACCOUNT_CURRENCY,
            .currency_margin = ACCOUNT_CURRENCY};
}

} // namespace

DemoEngine::DemoEngine(QString database_path, const Clock& clock)
    : _state(std::make_unique<State>(std::move(database_path), clock)) {}

// Defined here because `State` is complete only in this file, and `unique_ptr` needs the complete
// type to delete it.
DemoEngine::~DemoEngine() = default;

// The display form of the symbol is the key both for the quotes and for finding the accounts that
// hold it.
void DemoEngine::push_live_bar(const QString& symbol, const QString& timeframe,
                               const CandlePayload& bar) {
    _state->push(display_symbol_from_full(symbol), timeframe, bar);
}

// Asking for the label of an unknown number also saves that account. A storage failure is not
// reported; the default label stands in.
QString DemoEngine::account_label(const QString& account_no) {
    const QString number = account_no.trimmed();
    if (number.isEmpty())
        return "Morvane Demo";
    const auto state = _state->with_market(
        [&](const Market& market) { return ensure_account(market.db, number); });
    return state ? state->display_name : default_account_label(number);
}

QStringList DemoEngine::catalog_symbols() {
    // The `demo::` is needed, as the plain name would find this member function first.
    const auto symbols = _state->with_symbol_tables(
        [](Database& db) -> Result<QStringList> { return demo::catalog_symbols(db); });
    return symbols.value_or(QStringList());
}

// `LiveQuotes()` is empty on purpose: the engine's own quotes belong to `_mutex`, which is not
// held on this path. If the lookup fails, the built-in spec answers, whereas `symbol_costs` passes
// the error on.
std::optional<DemoSymbolSpec> DemoEngine::spec_for_symbol(const QString& symbol) {
    const auto spec = _state->with_symbol_tables(
        [&](Database& db) { return Market{db, LiveQuotes()}.spec(symbol); });
    return spec ? *spec : built_in_spec(display_symbol_from_full(symbol));
}

Result<OrderResult> DemoEngine::order_create(const TradeSessionId& session,
                                             const OrderRequest& request) {
    return _state->command(session, &AccountDesk::order_create, request);
}

Result<OrderResult> DemoEngine::position_modify(const TradeSessionId& session,
                                                const PositionChange& change) {
    return _state->command(session, &AccountDesk::position_modify, change);
}

Result<OrderResult> DemoEngine::position_close(const TradeSessionId& session,
                                               const PositionClose& request) {
    return _state->command(session, &AccountDesk::position_close, request);
}

Result<OrderResult> DemoEngine::pending_order_modify(const TradeSessionId& session,
                                                     const PendingOrderChange& change) {
    return _state->command(session, &AccountDesk::pending_order_modify, change);
}

Result<OrderResult> DemoEngine::pending_order_cancel(const TradeSessionId& session,
                                                     const PendingOrderCancel& request) {
    return _state->command(session, &AccountDesk::pending_order_cancel, request);
}

Result<std::vector<PositionRow>> DemoEngine::positions(const TradeSessionId& session,
                                                       const QString& symbol) {
    return _state->query(session, [&](AccountDesk desk) { return desk.positions(symbol); });
}

Result<std::vector<PendingOrderRow>> DemoEngine::pending_orders(const TradeSessionId& session,
                                                                const QString& symbol) {
    return _state->query(session, [&](AccountDesk desk) { return desk.pending_orders(symbol); });
}

Result<std::vector<DealRow>> DemoEngine::history(const TradeSessionId& session, EpochSeconds from,
                                                 std::optional<EpochSeconds> to,
                                                 const QString& symbol) {
    return _state->query(session, [&](AccountDesk desk) {
        return desk.history(from, _state->end_of_range(to), symbol);
    });
}

Result<std::vector<ClosedTradeRow>> DemoEngine::history_summary(const TradeSessionId& session,
                                                                EpochSeconds from,
                                                                std::optional<EpochSeconds> to,
                                                                const QString& symbol) {
    return _state->query(session, [&](AccountDesk desk) {
        return desk.history_summary(from, _state->end_of_range(to), symbol);
    });
}

Result<TradeAccountInfo> DemoEngine::account_info(const TradeSessionId& session) {
    return _state->query(session, [](AccountDesk desk) { return desk.account_info(); });
}

// Goes through `with_account` but not `_at_desk`, so the account is saved if it is new, yet no
// sync is run.
Result<QStringList> DemoEngine::symbols(const TradeSessionId& session) {
    return _state->with_account(
        session, [](const Market& market, const QString& account_no) -> Result<QStringList> {
            if (const auto state = ensure_account(market.db, account_no); !state)
                return fail(state.error());
            return demo::catalog_symbols(market.db);
        });
}

// There is one price and no spread: a quote of 1.25 gives bid, ask and last all as 1.25.
Result<SymbolTick> DemoEngine::quote(const TradeSessionId& session, const QString& symbol) {
    const auto tick = _state->with_account(
        session, [&](const Market& market, const QString&) { return market.public_quote(symbol); });
    if (!tick)
        return fail(tick.error());
    return SymbolTick{.symbol = display_symbol_from_full(symbol),
                      .bid = tick->price,
                      .ask = tick->price,
                      .last = tick->price,
                      .time_msc = tick->quoted_at};
}

Result<SymbolTradeInfo> DemoEngine::symbol_info(const TradeSessionId& session,
                                                const QString& symbol) {
    const auto costs = symbol_costs(session, symbol);
    if (!costs)
        return fail(costs.error());
    return costs->symbol_info;
}

// The session is checked here because `with_symbol_tables` knows nothing of sessions.
Result<SymbolCosts> DemoEngine::symbol_costs(const TradeSessionId& session, const QString& symbol,
                                             double lot) {
    if (parse_demo_account_no(session).isEmpty())
        return fail("not connected");
    const auto spec = _state->with_symbol_tables(
        [&](Database& db) { return Market{db, LiveQuotes()}.spec(symbol); });
    if (!spec)
        return fail(spec.error());
    // The sign of the lot is dropped, and zero, NaN or infinity count as one lot. With a pip value
    // of 10, a lot of -0.5 gives 5 and a lot of 0 gives 10. Only `pip_value` is scaled;
    // `symbol_info` does not depend on the lot.
    const double volume = std::isfinite(lot) && lot != 0 ? std::abs(lot) : 1.0;
    return SymbolCosts{.symbol = spec->symbol,
                       .pip_value = spec->pip_value * volume,
                       .symbol_info = trade_info_of(*spec)};
}

} // namespace morvane
