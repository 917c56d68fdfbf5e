// The form for one alert, new or stored. It stores nothing and refuses nothing: its owner does.
#pragma once

#include "data/storage/price_alert_records.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace morvane {

// Prices that the form offers at a click.
struct SuggestedPrices {
    std::optional<double> last;
    std::optional<double> crosshair;
};

class EditPriceAlertDialog : public QDialog {
    Q_OBJECT

public:
    // An alert without an id is a new one, and starts at the crosshair price or else at the last.
    EditPriceAlertDialog(const PriceAlertRecord& alert, const SuggestedPrices& prices,
                         QWidget* parent = nullptr);

    // The given alert with the values of the form, and those values alone.
    PriceAlertRecord result_payload() const;
    PriceAlertChanges changes() const;

    void accept() override;

private:
    QFormLayout* _make_form(const SuggestedPrices& prices);
    QPushButton* _make_price_button(const QString& text, std::optional<double> price);

    PriceAlertRecord _alert;
    QDoubleSpinBox* _price;
    QComboBox* _condition;
    QCheckBox* _active;
    QCheckBox* _one_shot;
    QCheckBox* _sync_all_charts;
    QLineEdit* _note;
};

} // namespace morvane
