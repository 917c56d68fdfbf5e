/*
 * Fills the corner of the menu bar with command buttons, the reply plan's name, the plan combo box
 * and the theme switch. A button follows the QAction of its command, and _add_button() records it
 * with an icon key, from which _apply_theme() sets the icons for the current mode. The switch and
 * CurrentTheme are connected in both directions, so either may start a change. When the contents
 * need another width, event() gives the widget to the menu bar again.
 */
#include "app/shell/ui/top_bar.h"

#include "app/shell/ui/command_button.h"
#include "app/workspace/reply_plan_selection.h"
#include "base/core/text.h"
#include "base/theming/current_theme.h"
#include "base/theming/icons.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/better_combo_box.h"
#include "base/theming/ui/theme_toggle.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace morvane {
namespace {

// The height also serves the text buttons and the plan combo box, which keeps the controls level.
constexpr QSize BUTTON_SIZE(34, 26);
constexpr int TEXT_BUTTON_ICON_SIZE = 16;
constexpr int REPLY_PLAN_LABEL_MAX_WIDTH = 170;
constexpr int PLAN_COMBO_MIN_WIDTH = 105;
constexpr int PLAN_COMBO_MAX_WIDTH = 145;
constexpr int DIVIDER_WIDTH = 10;

QLabel* make_divider() {
    auto* divider = new QLabel("|");
    divider->setObjectName("replyPipeDivider");
    divider->setAlignment(Qt::AlignCenter);
    divider->setFixedWidth(DIVIDER_WIDTH);
    return divider;
}

QLabel* make_reply_plan_label() {
    auto* label = new QLabel;
    label->setObjectName("replyPlanName");
    // A plan name with markup characters is shown as written and not as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMaximumWidth(REPLY_PLAN_LABEL_MAX_WIDTH);
    return label;
}

BetterComboBox* make_plan_combo() {
    auto* combo = new BetterComboBox;
    combo->setObjectName("mainPlanCombo");
    // Has to come before the alignment below, because lineEdit() is null for a combo box that is
    // not editable.
    combo->setEditable(true);
    // Text typed and confirmed with Return does not become a new entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setAlignment(Qt::AlignCenter);
    // The width follows the entries within the two limits: a hint of 120 stays, 80 is raised to
    // 105 and 200 is cut to 145.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumWidth(PLAN_COMBO_MIN_WIDTH);
    combo->setMaximumWidth(PLAN_COMBO_MAX_WIDTH);
    combo->setFixedHeight(BUTTON_SIZE.height());
    return combo;
}

QString top_bar_style(ThemeMode mode) {
    const bool light = mode == ThemeMode::Light;
    // The style sheet's own braces are doubled because single ones mark the placeholders. {0} is
    // used twice, for the button border and for the divider.
    return format_text(R"(
        QToolButton {{ background: transparent; border: 1px solid {0}; border-radius: 2px; padding: 0; }}
        QToolButton:hover, QToolButton:pressed {{ background: {1}; }}
        QToolButton:disabled {{ border-color: {2}; }}
        QPushButton {{ padding: 0 10px; }}
        QPushButton#planManagerBtn {{ padding: 0; }}
        QLabel#replyPipeDivider {{ color: {0}; font-weight: 700; }})",
                       light ? "rgba(0,0,0,46)" : "rgba(255,213,74,140)",
                       light ? "rgba(0,0,0,18)" : "rgba(255,255,255,18)",
                       // A disabled shortcut must not look like one that answers a click.
                       light ? "rgba(0,0,0,20)" : "rgba(255,213,74,45)");
}

} // namespace

TopBar::TopBar(WindowCommands& commands, CurrentTheme& theme, QMenuBar& bar)
    : QWidget(&bar),
      _commands(commands),
      _bar(bar),
      _reply_plan_label(make_reply_plan_label()),
      _plan_combo(make_plan_combo()) {
    auto* plan_manager = _add_button(new QPushButton, Command::PlanManager, "zell", 18);
    // The sheet finds the button by this name and drops its side padding. With 10 pixels on both
    // sides only 14 of the 34 would be left for an 18-pixel icon.
    plan_manager->setObjectName("planManagerBtn");
    plan_manager->setFixedSize(BUTTON_SIZE);

    auto* theme_switch = new ThemeToggle;
    // Set before the signal is connected, so the starting state is not sent back to the theme.
    theme_switch->setChecked(theme.mode() == ThemeMode::Dark);
    connect(theme_switch, &ThemeToggle::toggled, &theme,
            [&theme](bool dark) { theme.set_mode(dark ? ThemeMode::Dark : ThemeMode::Light); });
    // The way back: a mode set elsewhere moves the switch too.
    connect(&theme, &CurrentTheme::changed, theme_switch,
            [theme_switch](ThemeMode mode) { theme_switch->setChecked(mode == ThemeMode::Dark); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 5, 0);
    layout->setSpacing(8);
    layout->addLayout(_build_combo_group());
    layout->addWidget(plan_manager);
    layout->addWidget(theme_switch);

    // The bottom strip's tabs open these two docks, so their shortcuts stay off the bar.
    _make_shortcut_button(Command::LiveTrades, "live_trades", 24)->hide();
    // Both buttons are children of this widget but in no layout, so without hide() they would
    // appear in its top left corner.
    _make_shortcut_button(Command::TradeHistory, "trade_history", 20)->hide();

    connect(&theme, &CurrentTheme::changed, this, &TopBar::_apply_theme);
    // Called by hand once the last button exists, because the signal tells only of later changes
    // and the icons are set nowhere else.
    _apply_theme(theme.mode());
    bar.setCornerWidget(this);
}

QComboBox& TopBar::plan_combo() const {
    return *_plan_combo;
}

void TopBar::set_reply_plan_name(const QString& name) {
    _reply_plan_label->setText(format_reply_plan_label(name));
    // The tooltip carries the name itself, as the label has a formatted form and at most 170
    // pixels.
    _reply_plan_label->setToolTip(plain_tooltip(name));
}

// A child that changes its size hint, such as the name label, causes a layout request. Comparing
// the widths first keeps requests that alter nothing from setting the corner again.
bool TopBar::event(QEvent* event) {
    // A menu bar does not notice that its corner needs another width until it is given it again.
    if (event->type() == QEvent::LayoutRequest && sizeHint().width() != width())
        _bar.setCornerWidget(this);
    return QWidget::event(event);
}

// The labels and the combo box have no parent yet. They become children of this widget when the
// constructor adds the group to its layout.
QLayout* TopBar::_build_combo_group() {
    auto* group = new QHBoxLayout;
    group->setSpacing(3);
    group->addWidget(_reply_plan_label);
    group->addSpacing(4);
    group->addWidget(_make_text_button(Command::ReplyPlanManager, "backtest", "replyProjectBtn",
                                       "reply_project"));
    group->addWidget(_make_text_button(Command::Replay, "Replay", "replyActionBtn", "replay_tool"));
    group->addWidget(make_divider());
    group->addWidget(_make_shortcut_button(Command::SymbolList, "symbol_list", 20));
    group->addWidget(make_divider());
    group->addWidget(
        _make_shortcut_button(Command::MoneyManagement, "money_management_setting", 18));
    group->addWidget(make_divider());
    group->addWidget(_plan_combo);
    return group;
}

QAbstractButton* TopBar::_add_button(QAbstractButton* button, Command command,
                                     const QString& icon_key, int icon_size) {
    // Dereferenced without a check, so a command given here must have an action.
    QAction& action = *_commands.action(command);
    follow_action(*button, action);
    button->setParent(this);
    button->setToolTip(action.text());
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize({icon_size, icon_size});
    // Just the key is kept, because the icon depends on the mode. A button added after the
    // constructor's _apply_theme() call would have no icon from here until the theme changes.
    _icon_keys.emplace_back(button, icon_key);
    return button;
}

QAbstractButton* TopBar::_make_text_button(Command command, const QString& text,
                                           const QString& object_name, const QString& icon_key) {
    auto* button = _add_button(new QPushButton(text), command, icon_key, TEXT_BUTTON_ICON_SIZE);
    button->setObjectName(object_name);
    button->setFixedHeight(BUTTON_SIZE.height());
    return button;
}

QAbstractButton* TopBar::_make_shortcut_button(Command command, const QString& icon_key,
                                               int icon_size) {
    // The sheet's hover and disabled rules are written for QToolButton, so the type matters here.
    auto* button = _add_button(new QToolButton, command, icon_key, icon_size);
    button->setObjectName("shortcut_" + icon_key);
    button->setFixedSize(BUTTON_SIZE);
    return button;
}

void TopBar::_apply_theme(ThemeMode mode) {
    // Built once with the rules of both modes; later calls change the mode and the icons.
    static const QString sheet =
        sheet_for_both_modes(top_bar_style(ThemeMode::Dark), top_bar_style(ThemeMode::Light));
    set_sheet_for_both_modes(*this, sheet, mode);
    for (const auto& [button, icon_key] : _icon_keys)
        button->setIcon(themed_icon(icon_key, mode));
}

} // namespace morvane
