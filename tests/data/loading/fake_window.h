// Panels and a host without widgets, which keep what loading puts on them.
#pragma once

#include "data/loading/loadable_panel.h"
#include "data/loading/loading_host.h"

#include <QStringList>
#include <algorithm>
#include <functional>

namespace morvane {

// Like the real view it keys its candles by UTC time and knows nothing else of their times.
class FakeView final : public LoadableView {
public:
    void set_context(const QString&, const QString&) override {}
    void clear_pending_view_state() override {}
    int candle_count() const override { return static_cast<int>(bars.size()); }
    // An empty view gives 0, so candle_count() tells whether there is a first candle.
    EpochSeconds first_candle_time() const override { return bars.empty() ? 0 : bars[0].time; }
    std::optional<CandlePayload> last_candle() const override {
        return bars.empty() ? std::nullopt : std::optional(bars.back());
    }
    Bars candles() const override { return bars; }

    // The page goes behind the bars already held, and of two bars with one time the later in the
    // list wins. A page of 09:00 and 10:00 joined to 10:00 and 11:00 thus gives three candles,
    // with the page's 10:00.
    void prepend_candles(const Bars& page, const QString& request_id, bool has_more) override {
        Bars merged = std::move(bars);
        std::ranges::transform(page, std::back_inserter(merged), as_candle);
        bars = sorted_unique_bars(std::move(merged));
        is_waiting = false;
        is_exhausted = !has_more;
        answered << request_id;
    }
    // The bars and is_exhausted stay as they were, so a failure does not pass for the end of the
    // history.
    void lazy_load_error(const QString& request_id) override {
        is_waiting = false;
        failed << request_id;
    }
    void suspend_lazy_history_temporarily(Millis) override { is_waiting = false; }
    bool is_in_replay() const override { return in_replay; }

    // The series is taken in the order given, without sorting, and update() relies on that order
    // being ascending by time. It must not be this view's own bars, which are cleared first.
    void set_candles(const Bars& series) {
        bars.clear();
        std::ranges::transform(series, std::back_inserter(bars), as_candle);
        is_waiting = is_exhausted = false;
    }
    void update(const Bars& tail) {
        for (const CandlePayload& bar : tail) {
            // The place is looked up afresh for each bar, since an insertion invalidates
            // iterators. With 10:00 and 10:02 held, a 10:01 goes between them and a 10:02 replaces
            // its namesake.
            const auto place = std::ranges::lower_bound(bars, bar.time, {}, &CandlePayload::time);
            if (place != bars.end() && place->time == bar.time)
                *place = as_candle(bar);
            else
                bars.insert(place, as_candle(bar));
        }
    }
    // Only the time, prices and volume are carried over, so a bar's source or confirmed flag
    // cannot be read back from the view.
    static CandlePayload as_candle(const CandlePayload& bar) {
        return {bar.time, 0, bar.open, bar.high, bar.low, bar.close, bar.volume};
    }

    Bars bars;
    // No method here raises this; a page, an error, a suspension or a new series lowers it.
    bool is_waiting = false;
    bool is_exhausted = false;
    bool in_replay = false;
    QStringList answered; // request ids
    QStringList failed;
};

class FakePanel final : public LoadablePanel {
public:
    FakePanel(QString symbol, QString timeframe)
        : shown_symbol(std::move(symbol)), shown_timeframe(std::move(timeframe)) {}

    QString symbol() const override { return shown_symbol; }
    QString timeframe() const override { return shown_timeframe; }
    LoadableView* loadable_view() override { return has_body ? &view : nullptr; }
    // The assignment is intended: has_body takes the value of can_have_body, and loadable_view()
    // stays null after a refusal.
    bool ensure_chart_body() override { return has_body = can_have_body; }

    // A refused series still counts as a render and leaves the view empty, not with its former
    // bars.
    bool set_bars(const Bars& bars) override {
        ++renders;
        view.set_candles(takes_bars ? bars : Bars{});
        return takes_bars;
    }
    // Counts calls, not bars, and leaves renders alone, so a test can tell a live update from a
    // full redraw.
    void apply_live_tail_updates(const Bars& bars) override {
        ++live_batches;
        view.update(bars);
    }
    void set_precision(int new_digits, double) override { digits = new_digits; }
    void reset_view_to_default() override { ++view_resets; }

    // It draws at once, so it is never left armed.
    void set_loading(bool loading) override { is_covered = loading; }
    void set_loading_message(const QString& message) override { overlay_text = message; }
    void arm_loading_until_render(const QString&, const QString&) override { is_covered = false; }
    // As nothing is ever armed, a named request is released only by force. A release without hide
    // returns true but leaves the cover on.
    bool release_loading_until_render(const QString& request_id, RenderRelease how) override {
        const bool is_released = how.force || request_id.isEmpty();
        is_covered = is_covered && !(is_released && how.hide);
        return is_released;
    }
    void set_error_overlay(const QString& message) override { error = message; }

    void set_reload_in_progress(bool busy, const QString&, const QString&) override {
        is_busy = busy;
    }
    bool is_reload_in_progress() const override { return is_busy; }

    void reset_live_feed_status(const QString&, const QString&, AcceptLive accept_live,
                                const QString& message) override {
        accepts_live = accept_live == AcceptLive::Yes;
        status = message;
    }
    bool accepts_live_feed_packets() const override { return accepts_live; }
    // A chart that does not accept live packets keeps its former status, which lets tests detect a
    // bar that reached the wrong chart.
    void set_live_feed_status(const QString&, const QString&, const CandlePayload&) override {
        if (accepts_live)
            status = "Live";
    }
    void seed_live_countdown(const QString&, const QString&, const CandlePayload&) override {}

    QString shown_symbol;
    QString shown_timeframe;
    FakeView view;
    bool has_body = true;
    bool can_have_body = true;
    bool takes_bars = true;
    int renders = 0;
    int live_batches = 0;
    int view_resets = 0;
    int digits = 0;
    bool is_covered = false;
    bool is_busy = false;
    bool accepts_live = false;
    QString overlay_text;
    QString status;
    QString error;
};

class FakeWindow final : public LoadingHost, public UserPrompts {
public:
    FakePanel& add(const QString& symbol, const QString& timeframe) {
        // Panels are held by pointer, so the returned reference survives later additions and ends
        // only when the panel is removed.
        return *panels.emplace_back(std::make_unique<FakePanel>(symbol, timeframe));
    }

    int panel_count() const override { return static_cast<int>(panels.size()); }
    // A slot out of range throws; a negative one becomes a huge index and throws too.
    FakePanel& panel_at(int slot) override { return *panels.at(static_cast<std::size_t>(slot)); }
    void apply_panel_runtime_after_body_attach(int slot) override { attached.push_back(slot); }
    // The trailing slash matters: the precision test stores the same base without it and expects
    // the two to match.
    QString api_base_url() const override { return "https://data.example/api/"; }
    bool can_change_chart_context(const QString&) override {
        // Counted before the answer is given, so refused changes count as well.
        ++replay_questions;
        return allows_change;
    }
    bool has_saved_view_state(const QString&, const QString&) override { return has_saved_view; }

    // Questions, warnings and notices share one list in the order shown; only warnings carry a
    // prefix.
    bool confirm(const QString&, const QString& text) override {
        messages << text;
        return confirms;
    }
    void warn(const QString&, const QString& text) override { messages << "warning: " + text; }
    void inform(const QString&, const QString& text) override { messages << text; }

    std::vector<std::unique_ptr<FakePanel>> panels;
    // Slots in the order in which their bodies were attached, which tests compare as a sequence.
    std::vector<int> attached;
    int replay_questions = 0;
    bool allows_change = true;
    bool has_saved_view = false;
    bool confirms = true;
    QStringList messages;
};

} // namespace morvane
