// What chart loading has to ask of the window. What it merely reports is in LoadingEvents.
#pragma once

#include <QString>

namespace morvane {

class LoadablePanel;

class LoadingHost {
public:
    virtual ~LoadingHost() = default;

    // A slot is a panel's index among the open panels, from 0 to below their count.
    virtual int panel_count() const = 0;
    virtual LoadablePanel& panel_at(int slot) = 0;

    // The slot's chart body exists now and is about to be loaded: wire it and apply the settings.
    virtual void apply_panel_runtime_after_body_attach(int slot) = 0;

    // Of the selected data server.
    virtual QString api_base_url() const = 0;

    // May put the question to the user, as when a reload would end a replay.
    virtual bool can_change_chart_context(const QString& /*question*/) { return true; }

    virtual bool has_saved_view_state(const QString& /*symbol*/, const QString& /*timeframe*/) {
        return false;
    }
};

// The three message boxes of a command that asks before it acts. All texts are plain.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Yes or No, with No as the default.
    virtual bool confirm(const QString& title, const QString& text) = 0;
    virtual void warn(const QString& title, const QString& text) = 0;
    virtual void inform(const QString& title, const QString& text) = 0;
};

} // namespace morvane
