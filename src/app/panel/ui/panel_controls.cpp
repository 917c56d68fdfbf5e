/*
 * Creates the controls over a chart as children of the panel and places them from one PanelFrame.
 * Placement runs in dependency order: the trade panel, then the badges beside it, then the gateway
 * monitor in what they leave free. While a Hold exists, a placement request is merely noted, and
 * the last Hold to end carries it out.
 */
#include "app/panel/ui/panel_controls.h"

#include <utility>

namespace morvane {
namespace {

constexpr int MIN_LIVE_BADGE_WIDTH = 120;
constexpr int BADGE_GAP = 4;

} // namespace

// The controls are both members here and Qt children of the panel, so this object must be
// destroyed before the panel's QWidget base deletes its children.
PanelControls::PanelControls(QWidget& panel, ThemeMode theme, Scheduler& scheduler)
    : gateway_monitor(&panel),
      live_badge("liveFeedStatus", &panel),
      countdown_badge("candleCloseStatus", &panel),
      trade_panel(theme, &panel),
      header(&panel),
      bottom_bar(&panel),
      loading(&panel),
      toast(scheduler, &panel),
      _panel(panel) {}

PanelFrame PanelControls::frame() const {
    // With the price scale switched off its width counts as 0, but the stored width is kept for
    // when it returns.
    return {_panel.size(), bottom_bar.price_scale_on() ? _price_scale_width : 0};
}

QList<QWidget*> PanelControls::lasting_controls() {
    return {&gateway_monitor, &live_badge, &countdown_badge, &trade_panel, &header, &bottom_bar};
}

void PanelControls::set_price_scale_width(int width) {
    _price_scale_width = width;
    place_all();
}

void PanelControls::place_all() {
    if (_holds > 0) {
        _placing_owed = true;
        return;
    }
    const PanelFrame room = frame();
    header.setGeometry(0, 0, room.size.width(), PANEL_HEADER_HEIGHT);
    bottom_bar.setGeometry(bottom_bar_rect(room, bottom_bar.sizeHint()));
    // Told before sizeHint is read, so the hint can reflect the new room.
    trade_panel.set_room(panel_room(room));
    trade_panel.setGeometry(trade_panel_rect(room, trade_panel.sizeHint()));
    // Needs the trade panel's new geometry, so it cannot move up.
    place_badges();
    loading.set_frame(room);
    toast.set_frame(room);
}

void PanelControls::place_badges() {
    if (_holds > 0) {
        // A badge request under a hold is settled by a full place_all.
        _placing_owed = true;
        return;
    }
    const BadgeColumn column = badge_column(frame(), trade_panel.geometry());
    const bool narrow = panel_room(frame()) == PanelRoom::Narrow;
    live_badge.place(column.top_left, column.width, narrow ? 0 : MIN_LIVE_BADGE_WIDTH);
    // The price scale shows the countdown as well.
    const bool spares_countdown = narrow && bottom_bar.price_scale_on();
    // QRect's bottom() is top + height - 1: a live badge at 40 with height 20 has bottom 59, so
    // the countdown starts at 63, three free rows below.
    countdown_badge.place({column.top_left.x(), live_badge.geometry().bottom() + BADGE_GAP},
                          spares_countdown ? 0 : column.width, live_badge.width());

    QRect taken = trade_panel.geometry();
    for (const StatusBadge* badge : {&live_badge, &countdown_badge}) {
        // isHidden, unlike isVisible, does not depend on the panel being on screen, so the first
        // placement before showing is right too.
        if (!badge->isHidden())
            taken |= badge->geometry();
    }
    gateway_monitor.set_room(gateway_monitor_room(frame(), taken));
}

PanelControls::Hold::Hold(PanelControls& controls) : _controls(controls) {
    ++_controls._holds;
}

PanelControls::Hold::~Hold() {
    // The count drops first, or place_all would see a hold and postpone itself again. With two
    // nested holds and three width changes, the inner end does nothing and the outer one places
    // once. The exchange is not reached while another hold remains, so the debt survives.
    if (--_controls._holds == 0 && std::exchange(_controls._placing_owed, false))
        _controls.place_all();
}

// The constructor hands its theme to the trade panel alone; the other controls get theirs through
// this call.
void PanelControls::apply_theme(ThemeMode theme) {
    gateway_monitor.apply_theme(theme);
    live_badge.apply_theme(theme);
    countdown_badge.apply_theme(theme);
    trade_panel.apply_theme(theme);
    header.apply_theme(theme);
    bottom_bar.apply_theme(theme);
    loading.apply_theme(theme);
    toast.apply_theme(theme);
}

} // namespace morvane
