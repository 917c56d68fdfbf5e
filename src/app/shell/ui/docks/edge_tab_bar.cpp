/*
 * Shows one tab for each key, where the tab's index is also the key's index in `_keys`. A left
 * press on an enabled tab only emits `tab_pressed`; the look changes when the owner answers with
 * `set_marked`, which repaints, and `initStyleOption` then turns the mark into the selected state
 * that the style sheet paints.
 */
#include "app/shell/ui/docks/edge_tab_bar.h"

#include "base/core/text.h"
#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionTab>
#include <algorithm>

namespace morvane {
namespace {

constexpr QSize LEFT_ICON_SIZE(12, 12);
constexpr QSize BOTTOM_ICON_SIZE(13, 13);
// The side of the canvas for which the coordinates in the drawing functions are chosen. Changing
// it alone would not scale the figures.
constexpr int DRAWN_ICON_SIZE = 18;

// What differs between the light and the dark tabs. `text` is for a tab at rest, `active_text` for
// a hovered or selected one.
struct TabColors {
    const char* active_text;
    const char* text;
    const char* border;
    const char* background;
    const char* hover_background;
    const char* current_background;
    const char* current_border;
};

constexpr TabColors LIGHT_TABS{.active_text = "#1f2328",
                               .text = "#5c6370",
                               .border = "rgba(0,0,0,0.16)",
                               .background = "rgba(255,255,255,0.88)",
                               .hover_background = "rgba(0,0,0,0.05)",
                               .current_background = "rgba(88,166,255,0.18)",
                               .current_border = "#58a6ff"};
constexpr TabColors DARK_TABS{.active_text = "#f4f1de",
                              .text = "#b9b4a7",
                              .border = "rgba(255,213,74,0.22)",
                              .background = "rgba(22,24,28,0.90)",
                              .hover_background = "rgba(255,255,255,0.07)",
                              .current_background = "rgba(255,213,74,0.18)",
                              .current_border = "#ffd54a"};

QString tab_style(ThemeMode mode) {
    const TabColors& colors = mode == ThemeMode::Light ? LIGHT_TABS : DARK_TABS;
    const QString rules =
        format_text(R"(
        QTabBar {{ background: transparent; font-size: 10px; font-weight: 600; }}
        QTabBar::tab {{ background: {0}; color: {1}; border: 1px solid {2}; border-radius: 6px; margin: 1px; }}
        QTabBar::tab:left {{ padding: 7px 3px; min-height: 38px; width: 14px; }}
        QTabBar::tab:bottom {{ padding: 3px 7px; min-width: 50px; height: 14px; }}
        QTabBar::tab:hover {{ background: {3}; color: {4}; }}
        QTabBar::tab:selected {{ background: {5}; color: {4}; border-color: {6}; }})",
                    colors.background, colors.text, colors.border, colors.hover_background,
                    colors.active_text, colors.current_background, colors.current_border);
    // Added apart from the rules above because it is filled by tokens and writes its braces
    // singly, where `format_text` needs them doubled. It stands last so that its colour wins over
    // the hover colour on a disabled tab.
    return rules + fill_tokens("QTabBar::tab:disabled { color: ${text_disabled}; }", mode);
}

QColor drawn_icon_color(ThemeMode mode) {
    return QColor(mode == ThemeMode::Light ? "#2f3b47" : "#ffd54a");
}

// Two heads over two shoulders.
void draw_accounts(QPainter& painter, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRect(3, 3, 5, 5));
    painter.drawEllipse(QRect(10, 4, 5, 5));
    painter.drawRoundedRect(QRect(2, 10, 7, 4), 2, 2);
    painter.drawRoundedRect(QRect(9, 10, 7, 4), 2, 2);
}

// A ticket with two lines and a dot.
void draw_pendings(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRect(3, 3, 12, 12), 2, 2);
    painter.drawLine(6, 7, 12, 7);
    painter.drawLine(6, 10, 12, 10);
    painter.drawEllipse(QRect(11, 11, 2, 2));
}

// A dock whose info names an icon file gets that file. Of those without one, `Accounts` has its
// own drawing and any other key gets the ticket.
QIcon tab_icon(EdgeDock key, ThemeMode mode) {
    if (const char* file = edge_dock_info(key).icon)
        return themed_icon(file, mode);

    QPixmap pixmap(DRAWN_ICON_SIZE, DRAWN_ICON_SIZE);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (key == EdgeDock::Accounts)
        draw_accounts(painter, drawn_icon_color(mode));
    else
        draw_pendings(painter, drawn_icon_color(mode));
    // The painter has to let go of the pixmap before the icon copies it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The tabs are added in the order of the keys, and the other methods rely on that to go from index
// to key. The span does not own the keys, so they must outlive the bar.
EdgeTabBar::EdgeTabBar(std::span<const EdgeDock> keys, Shape shape) : _keys(keys) {
    setShape(shape);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setDocumentMode(true);
    // A click on a tab leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    setIconSize(shape == RoundedWest ? LEFT_ICON_SIZE : BOTTOM_ICON_SIZE);
    for (const EdgeDock key : keys)
        setTabEnabled(addTab(edge_dock_info(key).title), false);
}

void EdgeTabBar::enable_tab(EdgeDock key) {
    // A key that is not in this strip gives an index one past the last tab, which QTabBar ignores.
    setTabEnabled(static_cast<int>(std::ranges::find(_keys, key) - _keys.begin()), true);
}

void EdgeTabBar::set_marked(std::optional<EdgeDock> key) {
    _marked = key;
    update();
}

void EdgeTabBar::apply_theme(ThemeMode mode) {
    static const QString sheet =
        sheet_for_both_modes(tab_style(ThemeMode::Dark), tab_style(ThemeMode::Light));
    set_sheet_for_both_modes(*this, sheet, mode);
    // The icons carry their colours in their pixels, so they are made again for each mode, unlike
    // the sheet, which holds both.
    for (int index = 0; index < count(); ++index)
        setTabIcon(index, tab_icon(_keys[index], mode));
}

void EdgeTabBar::initStyleOption(QStyleOptionTab* option, int index) const {
    QTabBar::initStyleOption(option, index);
    // An empty `_marked` equals no key, so without a mark no tab is painted as selected.
    const bool is_marked = index >= 0 && index < count() && _keys[index] == _marked;
    // The flag is cleared as well as set, since the base class has already set it for QTabBar's
    // own current tab.
    option->state.setFlag(QStyle::State_Selected, is_marked);
}

void EdgeTabBar::mousePressEvent(QMouseEvent* event) {
    // Beside the tabs this is -1, for which `isTabEnabled` answers false, so `_keys` is never read
    // with it. The base class is not called, as it would move the current index.
    const int index = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && isTabEnabled(index))
        Q_EMIT tab_pressed(_keys[index]);
}

void EdgeTabBar::wheelEvent(QWheelEvent* event) {
    // QTabBar would change its current tab on the wheel; ignored, the event goes on to the parent.
    event->ignore();
}

} // namespace morvane
