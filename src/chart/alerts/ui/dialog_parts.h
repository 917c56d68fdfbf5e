// The pieces that the alert dialogs have in common.
#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace morvane::alert_ui {

inline constexpr int PRICE_DECIMALS = 8;

QVBoxLayout* make_dialog_layout(QDialog& dialog);
QPushButton* make_wide_button(const QString& text);

} // namespace morvane::alert_ui
