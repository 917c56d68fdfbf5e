// Lists the alerts of one symbol and their past triggers. Every change is stored at once. The
// tables do not follow triggers that happen while the dialog is open.
#pragma once

#include "chart/alerts/ui/edit_price_alert_dialog.h"

#include <QDialog>
#include <functional>

class QTableWidget;
class QTableWidgetItem;

namespace morvane {

class AlertRepository;

class PriceAlertsDialog : public QDialog {
    Q_OBJECT

public:
    // Alerts that are added here belong to the chart `owner_chart_id`.
    PriceAlertsDialog(AlertRepository& store, const QString& symbol,
                      std::optional<double> last_price, int owner_chart_id,
                      QWidget* parent = nullptr);

    void refresh();
    void refresh_history();

Q_SIGNALS:
    void changed(const QString& symbol);

private:
    QWidget* _make_alerts_tab();
    QWidget* _make_history_tab();

    std::optional<PriceAlertRecord> _selected_alert() const;
    void _add();
    void _edit();
    void _delete();
    void _switch(const QTableWidgetItem* box);
    void _clear_history();
    void _ask(const QString& title, const QString& question, std::function<void()> on_yes);
    void _conclude(bool stored, const QString& failure);

    AlertRepository& _store;
    QString _symbol;
    SuggestedPrices _prices;
    int _owner_chart_id;
    QTableWidget* _alerts;
    QTableWidget* _history;
    bool _filling = false;
};

} // namespace morvane
