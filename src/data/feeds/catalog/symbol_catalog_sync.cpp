/*
 * Runs a sync as a chain: the catalog download, then the metadata download, then the record of
 * both outcomes. A CatalogSyncResult is passed by value from callback to callback and gathers the
 * two statuses on the way. A download that fails or stores nothing only changes its own status, so
 * the chain still goes on to `_finish`.
 */
#include "data/feeds/catalog/symbol_catalog_sync.h"

#include "base/core/text.h"
#include "data/feeds/catalog/catalog_protocol.h"
#include "data/storage/state_repository.h"
#include "data/storage/symbol_repository.h"

namespace morvane {
namespace {

QString fallback_status(const char* reason) {
    return QString(SYNC_FALLBACK_PREFIX) + reason;
}

} // namespace

SymbolCatalogSync::SymbolCatalogSync(SymbolRepository& symbols, StateRepository& state,
                                     TokenProvider token, Scheduler& scheduler)
    : _symbols(symbols),
      _state(state),
      _access(std::move(token)),
      _next_turn(scheduler),
      _log(diagnosis_file("symbol_catalog_sync.log")) {}

void SymbolCatalogSync::sync_symbols_from_server(bool force) {
    if (!_busy) {
        _begin();
    } else if (force) {
        // A flag and not a count: three forced calls during one sync lead to one more sync.
        _pending = true;
        _log.line("sync queued");
        Q_EMIT busy_changed(true, "Symbol refresh queued...");
    }
}

void SymbolCatalogSync::stop() {
    _http.cancel_all();
    // The timer may hold the end of a sync without a base or the start of a queued one; neither
    // may run after this.
    _next_turn.stop();
    _busy = false;
    _pending = false;
}

void SymbolCatalogSync::_begin() {
    _busy = true;
    _pending = false;
    // Both URLs and the recorded base come from this copy, so a base that is set midway does not
    // mix into the running sync.
    CatalogSyncResult result{.api_base = _access.api_base_url()};
    _log.line("sync started");
    if (_access.has_base()) {
        _http.send(_access.get(symbol_catalog_url(result.api_base)),
                   [this, result](const HttpResult& answer) { _on_catalog(result, answer); });
    } else {
        result.catalog_status = result.metadata_status = fallback_status("no_api_base");
        // Finishing in a later turn lets the busy signal below go out before the signals of
        // `_finish`.
        _next_turn.start(0ms, [this, result] { _finish(result); });
    }
    Q_EMIT busy_changed(true, "Loading symbols...");
}

void SymbolCatalogSync::_on_catalog(CatalogSyncResult result, const HttpResult& answer) {
    const auto entries = read_symbol_catalog(answer);
    result.catalog_status = _status_of(
        "catalog", entries ? _symbols.replace_symbol_catalog(*entries) : fail(entries.error()));
    // Sent whatever became of the catalog, since the two statuses are independent.
    _http.send(_access.get(symbol_metadata_url(result.api_base)),
               [this, result](const HttpResult& metadata) { _on_metadata(result, metadata); });
}

void SymbolCatalogSync::_on_metadata(CatalogSyncResult result, const HttpResult& answer) {
    const auto entries = read_symbol_metadata(answer);
    result.metadata_status =
        _status_of("metadata", entries ? _symbols.replace_chart_symbol_metadata(*entries)
                                       : fail(entries.error()));
    _finish(result);
}

QString SymbolCatalogSync::_status_of(const QString& what, const Result<int>& stored_rows) const {
    if (!stored_rows) {
        _log.line(format_text("{} failed: {}", what, stored_rows.error().message));
        return fallback_status("error");
    }
    // 250 stored rows give "ok", 0 rows "fallback:empty".
    _log.line(format_text("{}: {} symbols", what, *stored_rows));
    return *stored_rows > 0 ? QString(SYNC_OK) : fallback_status("empty");
}

void SymbolCatalogSync::_finish(const CatalogSyncResult& result) {
    _record(result);
    if (result.catalog_status == SYNC_OK)
        _last_synced_base = result.api_base;

    // With a sync queued, `_busy` stays true and no idle signal is sent in between. The timer
    // starts the next sync only after `synced` has gone out for this one.
    if (_pending) {
        _next_turn.start(0ms, [this] { _begin(); });
    } else {
        _busy = false;
        Q_EMIT busy_changed(false, {});
    }
    Q_EMIT synced(result);
}

void SymbolCatalogSync::_record(const CatalogSyncResult& result) {
    const auto put = [this](const char* key, const QString& value) {
        _state.queue_state(key, value);
    };
    const bool has_catalog = result.catalog_status == SYNC_OK;
    put(CATALOG_SYNC_STATUS_KEY, result.catalog_status);
    // User name and password are cut from the URL before it is stored.
    put(CATALOG_SYNC_URL_KEY,
        has_catalog ? symbol_catalog_url(result.api_base).toString(QUrl::RemoveUserInfo) : "");
    // Left untouched otherwise, so this key names the base of the last good metadata download even
    // when the status beside it is a fallback.
    if (result.metadata_status == SYNC_OK)
        put(METADATA_SYNC_API_BASE_KEY, result.api_base);
    put(METADATA_SYNC_STATUS_KEY, result.metadata_status);
    _log.line(format_text("sync finished: catalog {}, metadata {}", result.catalog_status,
                          result.metadata_status));
}

} // namespace morvane
