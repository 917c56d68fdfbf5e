/*
 * Builds a column of tool buttons over the chart's view, places it and keeps it in step with the
 * canvas. A click only sets the canvas's tool mode; the canvas's signal then comes back to
 * `_show_tool`, which checks the button. Resizing the view or moving the anchor runs
 * `_position_tools_panel`, which fits the panel into the view and, if the column is too tall, lets
 * it scroll above a chevron button. Scrolling rests on `_whole_buttons_height`, so that the
 * visible part ends on a whole button. The panel is drawn through a kept picture, renewed when the
 * numbers from `_look` change.
 */
#include "chart/drawings/ui/toolbox/tools_panel.h"

#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/ui/toolbox/kept_picture_effect.h"
#include "chart/drawings/ui/toolbox/magnet_button.h"
#include "chart/drawings/ui/toolbox/tool_table.h"
#include "chart/plot/ui/plot_widget.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr QSize BUTTON_SIZE{26, 29};
constexpr QSize ICON_SIZE{19, 19};
constexpr QMargins CONTENT_MARGINS{4, 6, 4, 6};
constexpr int SPACING = 4;
constexpr int DIVIDER_PADDING = 1;
constexpr int SCROLL_MARGIN = 8;
constexpr int MORE_BUTTON_HEIGHT = 14;

constexpr QPoint UNANCHORED_POSITION{12, 72};
constexpr int MIN_ANCHOR_WIDTH = 42;
constexpr int VIEW_MARGIN = 12;

constexpr char RULES[] = R"(
    #nativeToolsPanel { background: ${background}; border: 1px solid ${outline}; border-radius: 10px; }
    #nativeToolsScrollArea, #nativeToolsScrollArea > QWidget, #nativeToolsContent { background: transparent; border: 0; }
    #nativeToolsDivider { background: ${rule}; border: 0; }
    #nativeToolsMore { background: transparent; border: 0; padding: 0; min-width: 0; min-height: 0; }
    QToolButton { background: ${button}; border: 1px solid ${button_outline}; border-radius: 8px; padding: 0; }
    QToolButton:hover { background: ${hovered}; }
    QToolButton:checked { background: ${checked}; border-color: ${checked_outline}; })";

// Places the panel in the view's coordinates, at the anchor if there is one. An anchor can widen
// the panel and limit its height, and a height of 0 sets no limit.
QRect panel_geometry(QSize wanted, const std::optional<QRect>& anchor, QSize view) {
    QRect panel(UNANCHORED_POSITION, wanted);
    if (anchor) {
        panel.moveTo(anchor->topLeft());
        panel.setWidth(std::max(wanted.width(), anchor->width()));
        if (anchor->height() > 0)
            panel.setHeight(std::min(wanted.height(), anchor->height()));
    }
    // What hung over the view's edge could be neither clicked nor scrolled to.
    panel.setHeight(std::min(panel.height(), std::max(0, view.height() - VIEW_MARGIN)));
    // The margin is kept at the right and the bottom only. In a view 400 high, a panel that wants
    // 600 gets 388, which leaves room for y = 0 alone and 12 pixels below it. Negative room
    // becomes 0, so a panel wider than the view starts at its left edge.
    const QSize room = (view - panel.size() - QSize(VIEW_MARGIN, VIEW_MARGIN)).expandedTo({0, 0});
    panel.moveTo(std::min(panel.x(), room.width()), std::min(panel.y(), room.height()));
    return panel;
}

// One string for all panels, filled at the first call. It holds the rules of both modes, so a
// change of theme needs no new text.
const QString& both_modes_sheet() {
    const auto rules = [](ThemeMode mode) {
        return fill_tokens(RULES, mode,
                           {{"background", "rgba(255,255,255,236)", "rgba(16,19,22,214)"},
                            {"outline", "rgba(0,0,0,26)", "rgba(255,255,255,28)"},
                            {"rule", "rgba(0,0,0,0.14)", "rgba(255,255,255,0.16)"},
                            {"button", "rgba(0,0,0,0.03)", "rgba(255,255,255,0.05)"},
                            {"button_outline", "rgba(0,0,0,18)", "rgba(255,255,255,18)"},
                            {"hovered", "rgba(0,0,0,0.07)", "rgba(255,255,255,0.10)"},
                            {"checked", "rgba(37,99,235,0.10)", "rgba(255,213,74,0.18)"},
                            {"checked_outline", "rgba(37,99,235,220)", "rgba(255,213,74,220)"}});
    };
    static const QString sheet =
        sheet_for_both_modes_held_by_each(rules(ThemeMode::Dark), rules(ThemeMode::Light));
    return sheet;
}

// The panel's sheet asks each widget that it styles for the mode, and the panel holds it itself.
void give_mode_inside(const QWidget& holder, ThemeMode mode) {
    // Reaches only the widgets that are already descendants of the holder, so it has to run after
    // they are put inside it.
    for (QWidget* widget : holder.findChildren<QWidget*>())
        widget->setProperty(SHEET_MODE_PROPERTY, theme_mode_name(mode));
}

} // namespace

ToolsPanel::ToolsPanel(ChartCanvas& canvas, QWidget& view)
    : QFrame(&view),
      _canvas(canvas),
      _scroll_area(new QScrollArea(this)),
      _more(new QPushButton(this)),
      _column(new QVBoxLayout),
      _magnet(new MagnetButton) {
    setObjectName("nativeToolsPanel");
    setAttribute(Qt::WA_StyledBackground);
    // Mouse events that the panel leaves unhandled would otherwise go on to the view behind it.
    setAttribute(Qt::WA_NoMousePropagation);
    // The scroll offset is given apart from the look because a resize may change it too. Both
    // functions run only when the panel is drawn, by which time the scroll area has its widget.
    setGraphicsEffect(new KeptPictureEffect(
        *this, [this] { return _look(); },
        [this] { return QList<int>{_scroll_area->widget()->y()}; }));
    // Before the buttons measure themselves: a sheet set over styled buttons styles them again.
    set_sheet_for_both_modes(*this, both_modes_sheet(), canvas.theme());

    auto* content = new QFrame;
    content->setObjectName("nativeToolsContent");
    // The column has to belong to the content before buttons are added: they are made without a
    // parent, and the layout gives them this one.
    content->setLayout(_column);
    _column->setContentsMargins(CONTENT_MARGINS);
    _column->setSpacing(SPACING);
    for (const ToolGroup& group : tool_panel_layout()) {
        for (const ToolSpec& tool : group)
            _add_tool(tool);
        _add_divider();
    }
    _add_button(_magnet, "magnet");

    _scroll_area->setObjectName("nativeToolsScrollArea");
    _scroll_area->setFocusPolicy(Qt::NoFocus);
    _scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Before the scroll area measures the buttons, which styles them.
    content->setParent(_scroll_area->viewport());
    // The content is inside the panel by now, so this finds the buttons too.
    give_mode_inside(*this, canvas.theme());
    _scroll_area->setWidget(content);

    _more->setObjectName("nativeToolsMore");
    _more->setFocusPolicy(Qt::NoFocus);
    connect(_more, &QPushButton::clicked, this, &ToolsPanel::_show_more);
    const QScrollBar* bar = _scroll_area->verticalScrollBar();
    // The chevron depends on the value and on the maximum, and a resize can change the maximum
    // alone.
    connect(bar, &QScrollBar::valueChanged, this, &ToolsPanel::_point_more_button);
    connect(bar, &QScrollBar::rangeChanged, this, &ToolsPanel::_point_more_button);

    connect(&canvas, &ChartCanvas::tool_mode_changed, this, &ToolsPanel::_show_tool);
    connect(&canvas, &ChartCanvas::appearance_changed, this, &ToolsPanel::_apply_theme);
    view.installEventFilter(this);
    canvas.plot().bottom_axis().add_cover(*this);
    _apply_theme();
    // Comes before the tool is shown, since scrolling its button into sight needs the buttons and
    // the scroll area in their places.
    _position_tools_panel();
    _show_tool(canvas.tool_mode());
    // The look is asked for at every frame of the chart below, and the buttons stay as they are.
    _buttons = findChildren<QToolButton*>();
}

// Takes a rectangle in the view's coordinates and brings it into range: (-5, 60, 20, 300) becomes
// (0, 60, 42, 300). A negative height becomes 0, which `panel_geometry` takes as no limit.
void ToolsPanel::set_anchor(const QRect& anchor) {
    _anchor = QRect(std::max(0, anchor.x()), std::max(0, anchor.y()),
                    std::max(MIN_ANCHOR_WIDTH, anchor.width()), std::max(0, anchor.height()));
    _position_tools_panel();
}

// The view already has its new size when the event arrives. False lets the view handle the event
// as well.
bool ToolsPanel::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize)
        _position_tools_panel();
    return false;
}

void ToolsPanel::_add_tool(const ToolSpec& tool) {
    auto* button = new QToolButton;
    button->setToolTip(tool.tool_tip);
    button->setCheckable(true);
    // `clicked` comes from the user only, not from `setChecked`, so `_show_tool` does not set the
    // mode again.
    connect(button, &QToolButton::clicked, this, [this, mode = tool.mode] {
        _canvas.set_tool_mode(mode);
        _canvas.focus_chart_surface();
    });
    _tool_buttons[tool.mode] = button;
    _add_button(button, tool.key);
}

void ToolsPanel::_add_button(QToolButton* button, const QString& icon_name) {
    // The name doubles as the key of the icon: `_apply_theme` reads it back to pick the picture
    // for the theme.
    button->setObjectName(icon_name);
    button->setFixedSize(BUTTON_SIZE);
    button->setIconSize(ICON_SIZE);
    button->setFocusPolicy(Qt::NoFocus);
    _column->addWidget(button, 0, Qt::AlignHCenter);
}

void ToolsPanel::_add_divider() {
    auto* divider = new QFrame;
    divider->setObjectName("nativeToolsDivider");
    divider->setFixedHeight(1);
    // The padding adds to the column's own spacing.
    _column->addSpacing(DIVIDER_PADDING);
    _column->addWidget(divider);
    _column->addSpacing(DIVIDER_PADDING);
}

void ToolsPanel::_apply_theme() {
    const ThemeMode theme = _canvas.theme();
    if (theme == _theme)
        return;
    _theme = theme;
    give_mode_inside(*this, theme);
    set_sheet_for_both_modes(*this, both_modes_sheet(), theme);
    // The magnet button is among these, as it has an icon name too. The chevron is a
    // `QPushButton`, which the search passes over, so it is redrawn separately below.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setIcon(themed_icon(button->objectName(), theme));
    _point_more_button();
}

// Unchecks every other tool, as the buttons form no exclusive group. The magnet button is not in
// the map and keeps its state.
void ToolsPanel::_show_tool(ToolMode tool) {
    for (const auto& [mode, button] : _tool_buttons)
        button->setChecked(mode == tool);
    _scroll_area->ensureWidgetVisible(_tool_buttons.at(tool), 0, SCROLL_MARGIN);
}

// Also true when there is nothing to scroll, as the maximum then equals the value.
bool ToolsPanel::_is_scrolled_to_end() const {
    const QScrollBar* bar = _scroll_area->verticalScrollBar();
    return bar->value() == bar->maximum();
}

// A page further on, ending on the last button that then shows whole.
void ToolsPanel::_show_more() {
    QScrollBar& bar = *_scroll_area->verticalScrollBar();
    // At the end the chevron points up, and a click leads back to the top.
    if (_is_scrolled_to_end()) {
        bar.setValue(bar.minimum());
        return;
    }
    const int sight = _scroll_area->viewport()->height();
    // Heights here count from the top of the content. With 200 pixels in sight, a page step of 200
    // and the bar at 0, the next page would reach to 400; if the last whole button ends at 380,
    // the bar goes to 180.
    const int end = _whole_buttons_height(bar.value() + bar.pageStep() + sight);
    // If the page takes in the last button, it goes to the very end, which brings the margin below
    // the buttons into sight and turns the chevron.
    if (end == _whole_buttons_height(_scroll_area->widget()->height()))
        bar.setValue(bar.maximum());
    else
        bar.setValue(end - sight > bar.value() ? end - sight : bar.value() + bar.pageStep());
}

void ToolsPanel::_point_more_button() {
    _more->setIcon(
        themed_icon(_is_scrolled_to_end() ? "chevron_up" : "chevron_down", _canvas.theme()));
}

// Its size, and how far it is scrolled, which a resize changes too, are the kept picture's to
// follow: a panel that was only resized is painted again in a turn of its own.
QList<int> ToolsPanel::_look() const {
    QList<int> look;
    look.reserve(1 + 4 * _buttons.size());
    look << static_cast<int>(_canvas.theme());
    for (const QToolButton* button : _buttons)
        look << button->isChecked() << button->isDown() << button->underMouse()
             << button->isEnabled();
    return look;
}

void ToolsPanel::_position_tools_panel() {
    constexpr QMargins BORDER{1, 1, 1, 1};
    const QSize content = _column->sizeHint();
    setGeometry(panel_geometry(content.grownBy(BORDER), _anchor, parentWidget()->size()));
    const QRect inside = rect() - BORDER;
    // Compared with the space inside the border, as that is all the column gets.
    const bool scrolls = inside.height() < content.height();
    QWidget& column = *_scroll_area->widget();
    column.resize(inside.width(), content.height());
    // Lays the buttons out at once instead of when Qt next gets to it: `_whole_buttons_height`
    // reads their positions a few lines on.
    _column->setGeometry(column.rect());
    QRect shown = inside;
    if (scrolls)
        shown.setHeight(_whole_buttons_height(inside.height() - MORE_BUTTON_HEIGHT));
    _scroll_area->setGeometry(shown);
    if (scrolls) {
        // Scrolled a little, the panel would now end in the middle of a button: it ends on the last
        // one in sight that shows whole instead, as a page further on does. Scrolled to the end, it
        // shows the last button whole and stays there.
        QScrollBar& bar = *_scroll_area->verticalScrollBar();
        // With the bar at 50 and 200 pixels shown, the sight ends at 250. If the last whole button
        // ends at 240, the bar goes back to 40.
        const int bottom = bar.value() + shown.height();
        if (bottom < column.height())
            bar.setValue(std::max(0, _whole_buttons_height(bottom) - shown.height()));
    }
    // A strip 14 pixels high along the bottom, just the height that was kept from the buttons
    // above.
    _more->setGeometry(inside.adjusted(0, inside.height() - MORE_BUTTON_HEIGHT, 0, 0));
    _more->setVisible(scrolls);
}

// A button cut off above the chevron looks as if the chevron covered it, so the tools in sight end
// on the last button that shows whole.
int ToolsPanel::_whole_buttons_height(int room) const {
    // Each button counts with the spacing below it. The first two start at 6 and 39 and so end at
    // 39 and 72: a room of 80 gives 72, and 60 gives 39. A room of 30 holds no whole button and is
    // returned as it is.
    int height = 0;
    // Asks the content and not `_buttons`, which is still empty when the constructor first
    // positions the panel.
    for (const QToolButton* button : _scroll_area->widget()->findChildren<QToolButton*>()) {
        const int below = button->geometry().bottom() + 1 + SPACING;
        if (below <= room)
            height = std::max(height, below);
    }
    return height > 0 ? height : std::max(0, room);
}

} // namespace morvane::drawings
