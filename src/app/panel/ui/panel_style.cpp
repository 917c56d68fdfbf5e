/*
 * Builds the Qt style sheets of the chart header, the bottom bar and the trade panel. Each sheet
 * is a constant text of rules with ${name} placeholders; a public function pairs that text with
 * light and dark colours, and fill_colors puts in the ones for the theme. Nothing is kept between
 * calls, so a change of theme means asking for the sheet again. The rules find their widgets by
 * object name and by the properties role, segPos and side, so those strings must match the ones
 * set on the widgets.
 */
#include "app/panel/ui/panel_style.h"

namespace morvane {
namespace {

// These four colours serve two sheets each, so a change here shows in both. A colour that belongs
// to a single sheet stands in that sheet's function.
constexpr StyleColor ACTIVE_BORDER{"active_border", "#000000", "#FFD54A"};
constexpr StyleColor TEXT{"text", "#111827", "#cfd8e3"};
// The last number is an alpha out of 255: 8 is about 3 percent black, a tint that lets the surface
// below show through.
constexpr StyleColor SOFT_BG{"soft_bg", "rgba(0,0,0,8)", "rgba(255,255,255,15)"};
constexpr StyleColor SOFT_BG_HOVER{"soft_bg_hover", "rgba(0,0,0,14)", "rgba(255,255,255,24)"};

// The order of the state rules matters, because they weigh the same and the later one wins. A
// pressed button under the pointer gets the pressed background, and a checked one keeps its 2px
// border while hovered.
constexpr auto HEADER_RULES = R"(
    QWidget#chartHeader { background: ${header_bg}; border: 1px solid ${header_border}; }
    QComboBox { padding: 3px 2px 3px 6px; border-radius: 8px; }
    QComboBox QLineEdit { background: transparent; border: 0; padding: 0; margin: 0; }
    QComboBox QAbstractItemView { padding: 4px; }
    QToolButton { background: ${soft_bg}; border: 1px solid ${button_border}; border-radius: 3px; padding: 0; }
    QToolButton:hover { background: ${button_hover}; border-color: ${button_hover_border}; }
    QToolButton:pressed { background: ${button_pressed}; }
    QToolButton:checked { border: 2px solid ${active_border}; }
)";

// The checked rule sets a border and no background, so a checked button still takes the hover
// background.
constexpr auto BOTTOM_BAR_RULES = R"(
    QToolButton { border: 0; border-radius: 6px; background: transparent; color: ${text}; font-weight: bold; }
    QToolButton:hover { background: ${soft_bg_hover}; }
    QToolButton:checked { border: 2px solid ${active_border}; }
)";

// Controls in a joined row touch, so those after the first drop their left border and neighbours
// share one line. The side rules must follow the shared ${soft_bg} rule, which they replace with
// red or green. The disabled rule outweighs the plain side rules by its extra state, so a disabled
// order button turns back to ${soft_bg}.
constexpr auto TRADE_PANEL_RULES = R"(
    QWidget#tradePanel { background: ${panel_bg}; border: 1px solid ${panel_border}; border-radius: 10px; }
    QWidget#tradePanel * { font-size: 11px; }
    QFrame#tradeSectionDivider { background: ${divider}; border: 0; }

    QToolButton[role="tradeType"], QPushButton[role="tradeAction"], QDoubleSpinBox#tradeLotInput {
        background: ${soft_bg};
        border: 1px solid ${ctl_border};
        border-radius: 0;
        color: ${text};
        padding: 0;
    }
    QToolButton[segPos="left"], QPushButton[segPos="left"] { border-top-left-radius: 5px; border-bottom-left-radius: 5px; }
    QToolButton[segPos="right"], QPushButton[segPos="right"] { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }
    QToolButton[segPos="mid"], QToolButton[segPos="right"], QPushButton[segPos="right"], QDoubleSpinBox#tradeLotInput { border-left: 0; }

    QToolButton[role="tradeCollapse"] { border: 0; border-radius: 8px; background: transparent; }
    QToolButton[role="tradeMini"] { background: ${soft_bg}; border: 1px solid ${ctl_border}; border-radius: 4px; padding: 0; }
    QToolButton[role]:hover { background: ${soft_bg_hover}; }
    QToolButton[role="tradeType"]:checked { background: ${primary}; border-color: ${primary}; color: ${primary_text}; font-weight: 700; }
    QToolButton[role="tradeMini"]:checked { background: ${soft_bg}; border: 2px solid ${primary}; }

    QDoubleSpinBox#tradeLotInput:focus { border-color: ${primary}; }
    QDoubleSpinBox#tradeLotInput::up-button, QDoubleSpinBox#tradeLotInput::down-button { width: 0; }
    QPushButton[role="tradeAction"] { font-weight: 700; color: ${action_text}; }
    QPushButton[side="sell"] { background: rgba(239,83,80,128); }
    QPushButton[side="sell"]:hover:!pressed { background: rgba(239,83,80,160); }
    QPushButton[side="buy"] { background: rgba(38,166,154,128); }
    QPushButton[side="buy"]:hover:!pressed { background: rgba(38,166,154,160); }
QToolButton[role="tradeMini"]:disabled, QPushButton[role="tradeAction"]:disabled,
QDoubleSpinBox#tradeLotInput:disabled {
    background: ${soft_bg}; border-color: ${panel_border}; color: ${disabled_text};
}
)";

} // namespace

QString header_style(ThemeMode theme) {
    return fill_colors(HEADER_RULES,
                       {ACTIVE_BORDER,
                        SOFT_BG,
                        {"header_bg", "#f2f2f2", "#0a0d12"},
                        {"header_border", "rgba(0,0,0,31)", "rgba(255,255,255,31)"},
                        {"button_border", "rgba(0,0,0,31)", "rgba(255,255,255,36)"},
                        {"button_hover", "rgba(0,0,0,8)", "rgba(255,255,255,26)"},
                        {"button_hover_border", "rgba(0,0,0,76)", "rgba(255,255,255,36)"},
                        {"button_pressed", "rgba(0,0,0,15)", "rgba(255,255,255,20)"}},
                       theme);
}

QString bottom_bar_style(ThemeMode theme) {
    return fill_colors(BOTTOM_BAR_RULES, {ACTIVE_BORDER, TEXT, SOFT_BG_HOVER}, theme);
}

// The trade panel asks for both themes once and keeps the joined sheet in a static, so the result
// must depend on nothing but the theme. primary and primary_text are the fill and the text of the
// checked order type and must stay readable together.
QString trade_panel_style(ThemeMode theme) {
    return fill_colors(TRADE_PANEL_RULES,
                       {TEXT,
                        SOFT_BG,
                        SOFT_BG_HOVER,
                        {"primary", "#0b0f14", "#FFD54A"},
                        {"primary_text", "#ffffff", "#0b0f14"},
                        {"panel_bg", "rgba(255,255,255,245)", "rgba(10,13,18,245)"},
                        {"panel_border", "rgba(0,0,0,31)", "rgba(255,255,255,31)"},
                        {"ctl_border", "rgba(0,0,0,46)", "rgba(255,213,74,140)"},
                        {"divider", "rgba(0,0,0,28)", "rgba(255,255,255,28)"},
                        {"disabled_text", "#9ca3af", "#5f6977"},
                        {"action_text", "#111827", "#ffffff"}},
                       theme);
}

// Works on its own copy of the rules. A placeholder that has no colour in the list stays in the
// text as it is, so a new one needs an entry in the list too.
QString fill_colors(QString rules, std::initializer_list<StyleColor> colors, ThemeMode theme) {
    // The closing brace is part of the search, so soft_bg does not match inside ${soft_bg_hover}.
    // In the dark theme ${active_border} becomes #FFD54A wherever it occurs.
    for (const StyleColor& color : colors)
        rules.replace("${" + QString(color.name) + '}',
                      theme == ThemeMode::Light ? color.light : color.dark);
    return rules;
}

} // namespace morvane
