// The selection, the live book and the monitor on a real store and demo engine, with a clock that
// the test moves and polls whose answers the test hands back when it likes.
#pragma once

#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "data/market/candle_payload.h"
#include "data/storage/symbol_repository.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"

#include <atomic>
#include <deque>
#include <thread>

namespace morvane {

// Polls wait here until the test releases them. Each fetch runs on a thread of its own.
class HeldPolls {
public:
    struct Poll {
        LiveTradesMonitor::Fetch fetch;
        std::function<void(LiveTradesSnapshot)> done;
    };

    LiveTradesMonitor::PollRunner runner() {
        return [this](LiveTradesMonitor::Fetch fetch, bool,
                      std::function<void(LiveTradesSnapshot)> done) {
            _polls.push_back({std::move(fetch), std::move(done)});
            return true;
        };
    }
    std::size_t waiting() const { return _polls.size(); }

    // Fetches on a worker thread and applies on this one. Answers `index` of those waiting.
    LiveTradesSnapshot release(std::size_t index = 0) {
        Poll poll = std::move(_polls.at(index));
        _polls.erase(_polls.begin() + static_cast<std::ptrdiff_t>(index));
        LiveTradesSnapshot snapshot;
        bool off_gui_thread = false;
        std::atomic<bool> finished = false;
        // A join that the thread sanitizer sees, which a QThread's wait is not.
        std::thread thread([&] {
            off_gui_thread = !is_gui_thread();
            snapshot = poll.fetch({});
            finished = true;
        });
        // The stand-in answers on this thread: its events run until the fetch is done.
        EXPECT_TRUE(wait_until([&] { return finished.load(); }));
        thread.join();
        fetched_off_gui_thread = fetched_off_gui_thread && off_gui_thread;
        poll.done(snapshot);
        return snapshot;
    }

    bool fetched_off_gui_thread = true;

private:
    static bool is_gui_thread();
    std::deque<Poll> _polls;
};

class AccountsTest : public testing::Test {
protected:
    explicit AccountsTest(ReleaseGates gates = RELEASE_GATES);

    void cache_demo_accounts(const std::vector<Json>& accounts);
    void cache_remote_accounts(const std::vector<Json>& accounts);
    QString stored_selection();
    void store_selection(const QString& key);
    // Pushes the running minute twice, so that the symbol can be traded.
    void quote(double price, const QString& symbol = "EURUSD");
    Ticket buy(const QString& account_no, double volume, double sl = 0);
    // The notices shown so far.
    QStringList notices;

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    std::shared_ptr<DemoEngine> demo;
    StatusMessages status{clock};
    std::shared_ptr<BrokerGateway> gateway = make_detached_gateway();
    AccountSelection selection;
    LiveBook book;
    Workers workers;
    AccountSymbolMaps maps{store->symbol_mappings()};
    HeldPolls polls;
    LiveTradesMonitor monitor;
};

} // namespace morvane
