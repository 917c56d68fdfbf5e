/*
 * Turns two style sheet templates into finished sheets for a theme mode, one for the settings
 * dialogs and one for the chart properties. Each `${name}` stands for a colour from the table
 * passed along with the template; names that the table lacks, such as `focus`, are left for
 * `fill_tokens` to supply.
 */
#include "app/preferences/ui/settings/settings_style.h"

#include "base/theming/style_sheet.h"

namespace morvane {
namespace {

// `QDialog > QLineEdit` matches only direct children, so the line edit inside a spin box or an
// editable combo box does not get a second frame. Among rules of equal weight the last one wins,
// so a default button that has the focus shows the focus colour.
constexpr char SETTINGS_RULES[] = R"(
    QDialog { background: ${page}; }
    QLabel, QCheckBox { color: ${ink}; }
    QLabel:disabled { color: ${text_disabled}; }
    QCheckBox { spacing: 8px; }

    QAbstractSpinBox, QComboBox, QDialog > QLineEdit {
        background: ${field}; color: ${field_ink}; border: 1px solid ${field_edge}; border-radius: 8px;
    }
    QAbstractSpinBox:focus, QComboBox:focus, QDialog > QLineEdit:focus { border-color: ${focus}; }
    QDialog > QLineEdit:disabled { background: transparent; color: ${text_muted}; border-color: ${divider}; }
    QComboBox QAbstractItemView {
        background: ${page}; color: ${field_ink}; selection-color: ${field_ink};
    }
    QComboBox QAbstractItemView::item:selected { background: ${chosen}; }

    QPushButton {
        background: ${wash}; color: ${ink}; border: 1px solid ${button_edge}; border-radius: 10px;
        padding: 4px 12px;
    }
    QPushButton:hover { background: ${control_hover}; }
    QPushButton:default { border-color: ${ink}; }
    QPushButton:focus { border-color: ${focus}; }

    QTabWidget::pane { border: 1px solid ${tab_edge}; border-radius: 10px; top: 0; }
    QTabBar::tab:top {
        background: ${wash}; color: ${ink}; border: 1px solid ${tab_edge}; border-radius: 10px;
        padding: 6px 10px; margin: 0 6px 6px 0; min-width: 44px;
    }
    QTabBar::tab:top:selected { border-color: ${chosen_tab_edge}; }
)";

constexpr char PROPERTIES_RULES[] = R"(
    QDialog { background: ${page}; }
    QLabel { color: ${ink}; font-size: 13px; }
    QPushButton {
        background: ${wash}; color: ${ink}; border: 1px solid ${edge}; border-radius: 10px;
        padding: 8px 12px;
    }
    QPushButton:hover { background: ${hovered}; }
    QPushButton:focus { border-color: ${focus}; }
)";

} // namespace

// Each entry gives a name, its light colour and its dark one: in dark mode "color: ${ink}" becomes
// "color: #FFD54A". Alpha runs from 0 to 255, so 41 is about 16% and lets the page show through.
QString settings_dialog_style(ThemeMode mode) {
    return fill_tokens(SETTINGS_RULES, mode,
                       {{"page", "#ffffff", "#0a0d12"},
                        {"ink", "#0b0f14", "#FFD54A"},
                        {"field", "#ffffff", "#000000"},
                        {"field_ink", "#000000", "#FFD54A"},
                        {"field_edge", "rgba(0,0,0,41)", "rgba(255,255,255,41)"},
                        {"chosen", "rgba(0,0,0,20)", "rgba(255,213,74,46)"},
                        {"wash", "rgba(0,0,0,8)", "rgba(255,255,255,15)"},
                        {"button_edge", "rgba(0,0,0,36)", "rgba(255,255,255,41)"},
                        {"tab_edge", "rgba(0,0,0,31)", "rgba(255,255,255,31)"},
                        {"chosen_tab_edge", "#87CEEB", "#FFD54A"}});
}

// The names belong to this table alone: the dark `page` is "#0e1220" here but "#0a0d12" in
// `settings_dialog_style`, so a change to one leaves the other as it is.
QString chart_properties_style(ThemeMode mode) {
    return fill_tokens(PROPERTIES_RULES, mode,
                       {{"page", "#ffffff", "#0e1220"},
                        {"ink", "#101828", "#e8e9ee"},
                        {"edge", "rgba(0,0,0,31)", "rgba(255,255,255,31)"},
                        {"wash", "rgba(0,0,0,10)", "rgba(255,255,255,15)"},
                        {"hovered", "rgba(0,0,0,15)", "rgba(255,255,255,26)"}});
}

} // namespace morvane
