// The dialog in which the trader edits the money-management settings: the risk model and its
// amounts, the two small-lot loss caps, and what follows a newly opened position.
#pragma once

#include "trading/orders/money_management_settings.h"

#include <QDialog>

class QButtonGroup;
class QDoubleSpinBox;
class QGridLayout;
class QRadioButton;
class QSpinBox;

namespace morvane {

class StateRepository;
class StatusMessages;
class ThemeToggle;

class MoneyManagementDialog : public QDialog {
    Q_OBJECT

public:
    // Shows `loaded`, the record as read from the store. Save writes through `state`; a failed
    // write is reported on `status` and keeps the dialog open.
    MoneyManagementDialog(const MoneyManagementSettings& loaded, StateRepository& state,
                          StatusMessages& status, QWidget* parent = nullptr);

    // The record that the fields hold now.
    MoneyManagementSettings settings() const;

    void save();

    // Opens at the full size where `area`, the free part of the screen, has room for it, and
    // otherwise as large as leaves a margin around the window.
    void fit_within(const QRect& area);

private:
    struct RiskFields {
        QRadioButton* use = nullptr;
        QDoubleSpinBox* value = nullptr;
        QDoubleSpinBox* lot_risk = nullptr;
        QDoubleSpinBox* boost = nullptr;
    };

    // Each made inside `body`.
    QWidget* _risk_section(QWidget& body);
    QWidget* _automation_section(QWidget& body);
    void _add_risk_row(QWidget& frame, QGridLayout& grid, int row, const QString& mode,
                       const QString& suffix, RiskFields& fields);
    void _show(const MoneyManagementSettings& settings);
    void _apply_style();

    StateRepository& _state;
    StatusMessages& _status;
    QButtonGroup* _risk_modes = nullptr;
    RiskFields _fixed;
    RiskFields _percent;
    QDoubleSpinBox* _min_lot_cap = nullptr;
    QDoubleSpinBox* _upgrade_cap = nullptr;
    ThemeToggle* _auto_rr = nullptr;
    QSpinBox* _candles = nullptr;
    ThemeToggle* _trail = nullptr;
    QDoubleSpinBox* _trail_value = nullptr;
    ThemeToggle* _default_tp = nullptr;
    QDoubleSpinBox* _default_tp_value = nullptr;
};

} // namespace morvane
