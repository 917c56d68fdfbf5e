# The folders of src/, lowest first. A folder may use only those before it.
set(MORVANE_LAYERS
    base/core base/platform base/net base/theming
    data/market data/storage data/settings data/auth data/servers data/feeds data/loading
    chart/plot chart/series chart/canvas chart/overlays chart/drawings chart/alerts
    chart/trade_marks chart/replay chart/view
    trading/model trading/demo trading/desktop_api trading/commands trading/accounts
    trading/lines trading/orders trading/history
    app/panel app/workspace app/preferences app/update app/support app/shell app/bootstrap)
