// Gives chart loading the open panels.
#pragma once

#include "data/loading/loading_host.h"

#include <functional>

namespace morvane {

class OpenPanels;

class PanelHost final : public LoadingHost {
public:
    using SavedViewLookup = std::function<bool(const QString& symbol, const QString& timeframe)>;

    explicit PanelHost(OpenPanels& panels) : _panels(panels) {}

    // Until this is called, api_base_url() returns an empty string.
    void set_api_base_url(const QString& api_base_url) { _api_base_url = api_base_url; }
    // Without one, no chart has a saved view.
    void set_saved_view_lookup(SavedViewLookup lookup) { _has_saved_view = std::move(lookup); }

    int panel_count() const override;
    LoadablePanel& panel_at(int slot) override;
    // Leads to OpenPanels::announce_view, which signals once per opened panel, so repeated calls
    // for a slot are harmless.
    void apply_panel_runtime_after_body_attach(int slot) override;
    QString api_base_url() const override { return _api_base_url; }
    bool can_change_chart_context(const QString& question) override;
    bool has_saved_view_state(const QString& symbol, const QString& timeframe) override;

private:
    // Not owned: it must outlive this host. It is asked anew at each call, so a replaced set of
    // panels is seen at once.
    OpenPanels& _panels;
    QString _api_base_url;
    SavedViewLookup _has_saved_view;
};

} // namespace morvane
