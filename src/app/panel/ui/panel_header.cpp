#include "app/panel/ui/panel_header.h"

#include "app/panel/ui/pair_selectors.h"
#include "app/panel/ui/panel_style.h"
#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>

namespace morvane {
namespace {

struct CommandLook {
    const char* title;
    const char* icon;
};

// Indexed by PanelCommand.
constexpr std::array<CommandLook, 7> COMMANDS{{
    {"Toggle Tools", "toggle"},
    {"Reset View", "view"},
    {"Clear All", "clear"},
    {"Reload Data", "reload"},
    {"Sync Tools", "sync"},
    {"Alerts", "alert"},
    {"Properties", "properties"},
}};

constexpr int MARGIN = 2;
constexpr int SPACING = 2;
constexpr int MIN_BUTTON_WIDTH = 21;
constexpr int MAX_BUTTON_WIDTH = 28;
constexpr QSize ICON_SIZE{16, 16};

} // namespace

PanelHeader::PanelHeader(QWidget* parent)
    : QWidget(parent),
      _selectors(new PairSelectors(this)),
      _overflow_button(_make_button()),
      _overflow_menu(new QMenu(this)) {
    setObjectName("chartHeader");
    // The sheet's ground is opaque in both themes and the header paints it itself, so a chart
    // that only grows shorter or taller leaves the header's picture as it is: neither its panel's
    // resize nor its window's paints it again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);

    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        _buttons[i] = _make_button();
        _buttons[i]->setDefaultAction(new QAction(COMMANDS.at(i).title, this));
    }
    action(PanelCommand::SyncTools).setCheckable(true);
    action(PanelCommand::SyncTools).setChecked(true);

    _overflow_button->setToolTip("More");
    _overflow_button->setMenu(_overflow_menu);
    _overflow_button->setPopupMode(QToolButton::InstantPopup);
}

QAction& PanelHeader::action(PanelCommand command) const {
    return *_buttons.at(static_cast<std::size_t>(command))->defaultAction();
}

QPoint PanelHeader::tools_button_position() const {
    return _buttons.front()->pos();
}

void PanelHeader::set_reload_in_progress(bool busy) {
    QAction& reload = action(PanelCommand::ReloadData);
    reload.setEnabled(!busy);
    reload.setToolTip(busy ? "Reload is in progress" : reload.text());
}

void PanelHeader::apply_theme(ThemeMode theme) {
    static const QString sheet =
        sheet_for_both_modes(header_style(ThemeMode::Dark), header_style(ThemeMode::Light));
    set_sheet_for_both_modes(*this, sheet, theme);
    for (std::size_t i = 0; i < _buttons.size(); ++i)
        _buttons[i]->defaultAction()->setIcon(themed_icon(COMMANDS.at(i).icon, theme));
    _overflow_button->setIcon(themed_icon("overflow", theme));
}

bool PanelHeader::event(QEvent* event) {
    // A layout request says that the selectors want another width.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        _arrange();
    // Static contents keep what was painted; the border follows the new width.
    if (event->type() == QEvent::Resize)
        update();
    // Qt keeps the picture of static contents only for a widget that its window's backing store
    // has heard of: the header comes into the window inside its panel, so it is named anew as it
    // shows.
    if (event->type() == QEvent::Show) {
        setAttribute(Qt::WA_StaticContents, false);
        setAttribute(Qt::WA_StaticContents, true);
    }
    const bool handled = QWidget::event(event);
    // The style takes the header for see-through, its border being so, and says so at each
    // polish; the border lies on the opaque ground, which the header paints itself.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void PanelHeader::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

QToolButton* PanelHeader::_make_button() {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(ICON_SIZE);
    return button;
}

void PanelHeader::_arrange() {
    const int selectors_width = _selectors->sizeHint().width();
    const int room = width() - 2 * MARGIN - selectors_width;
    // The tools button and the one for the menu always stay.
    const int places = std::clamp(room / (MIN_BUTTON_WIDTH + SPACING), 2, COMMAND_COUNT);
    const int button_width =
        std::clamp(room / places - SPACING, MIN_BUTTON_WIDTH, MAX_BUTTON_WIDTH);
    const bool overflows = places < COMMAND_COUNT;
    const auto shown = static_cast<std::size_t>(overflows ? places - 1 : places);

    int x = MARGIN;
    const auto append = [&](QWidget* widget, int widget_width) {
        widget->setGeometry(x, MARGIN, widget_width, height() - 2 * MARGIN);
        x += widget_width + SPACING;
    };
    append(_buttons.front(), button_width);
    append(_selectors, selectors_width);
    _overflow_menu->clear();
    for (std::size_t i = 1; i < _buttons.size(); ++i) {
        _buttons[i]->setVisible(i < shown);
        if (i < shown)
            append(_buttons[i], button_width);
        else
            _overflow_menu->addAction(_buttons[i]->defaultAction());
    }
    _overflow_button->setVisible(overflows);
    append(_overflow_button, button_width);
}

} // namespace morvane
