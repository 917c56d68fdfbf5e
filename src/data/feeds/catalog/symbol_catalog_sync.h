// Downloads the data server's symbol catalog and symbol metadata into the store.
#pragma once

#include "base/core/scheduler.h"
#include "base/core/trace.h"
#include "base/net/http_client.h"
#include "data/feeds/proxy_access.h"

#include <QObject>

namespace morvane {

class StateRepository;
class SymbolRepository;

// What the latest sync left in `app_state`. A status is SYNC_OK, or SYNC_FALLBACK_PREFIX followed
// by "no_api_base", "empty" or "error" when the stored rows were kept.
inline constexpr char CATALOG_SYNC_STATUS_KEY[] = "symbol_catalog_sync_last_status";
inline constexpr char CATALOG_SYNC_URL_KEY[] = "symbol_catalog_sync_last_url"; // empty unless ok
inline constexpr char METADATA_SYNC_STATUS_KEY[] = "chart_symbol_metadata_sync_last_status";
inline constexpr char METADATA_SYNC_API_BASE_KEY[] = "chart_symbol_metadata_sync_last_api_base";
inline constexpr char SYNC_OK[] = "ok";
inline constexpr char SYNC_FALLBACK_PREFIX[] = "fallback:";

struct CatalogSyncResult {
    QString api_base;
    QString catalog_status;
    QString metadata_status;
};

class SymbolCatalogSync : public QObject {
    Q_OBJECT

public:
    SymbolCatalogSync(SymbolRepository& symbols, StateRepository& state, TokenProvider token,
                      Scheduler& scheduler);

    // For the syncs that start from now on.
    void set_api_base_url(const QString& api_base) { _access.set_api_base_url(api_base); }

    // While a sync runs, a forced call queues one more and any other does nothing.
    void sync_symbols_from_server(bool force = false);
    // Drops the running sync and the queued one; no signal follows.
    void stop();

    bool is_busy() const { return _busy; }
    // The API base from which the catalog was last downloaded in this run; empty before that.
    const QString& last_synced_base() const { return _last_synced_base; }

Q_SIGNALS:
    // The message, when there is one, is for the user.
    void busy_changed(bool busy, const QString& message);
    // After every sync, whatever came of it; the store is up to date by then.
    void synced(const morvane::CatalogSyncResult& result);

private:
    void _begin();
    void _on_catalog(CatalogSyncResult result, const HttpResult& answer);
    void _on_metadata(CatalogSyncResult result, const HttpResult& answer);
    QString _status_of(const QString& what, const Result<int>& stored_rows) const;
    void _finish(const CatalogSyncResult& result);
    void _record(const CatalogSyncResult& result);

    SymbolRepository& _symbols;
    StateRepository& _state;
    ProxyAccess _access;
    HttpClient _http;
    Timer _next_turn;
    Trace _log;
    QString _last_synced_base;
    bool _busy = false;
    bool _pending = false;
};

} // namespace morvane
