// Lists the alerts of one symbol and their past triggers. Every change is stored at once, through
// the alerts' controller, and the tables are filled from the store's answers. They do not follow
// triggers that happen while the dialog is open.
#pragma once

#include "base/core/result.h"
#include "chart/alerts/alert_policy.h"
#include "chart/alerts/ui/edit_price_alert_dialog.h"

#include <QDialog>
#include <functional>

class QTableWidget;
class QTableWidgetItem;

namespace morvane {

class AlertController;

class PriceAlertsDialog : public QDialog {
    Q_OBJECT

public:
    // Alerts that are added here belong to the chart `owner_chart_id`.
    PriceAlertsDialog(AlertController& alerts, const QString& symbol,
                      std::optional<double> last_price, int owner_chart_id,
                      QWidget* parent = nullptr);

    // Each fills its table once the store answers.
    void refresh();
    void refresh_history();

Q_SIGNALS:
    void changed(const QString& symbol);

private:
    QWidget* _make_alerts_tab();
    QWidget* _make_history_tab();

    // Calls `then` with the selected alert as it is stored, if it still is. While that read is out,
    // another Edit or Delete is ignored, so that two quick clicks open one editor or question.
    void _with_selected_alert(std::function<void(const PriceAlertRecord&)> then);
    void _fill(const PriceAlerts& alerts);
    void _fill_history(const std::vector<PriceAlertEventRecord>& events);
    void _add();
    void _edit();
    void _delete();
    void _switch(const QTableWidgetItem* box);
    void _clear_history();
    void _ask(const QString& title, const QString& question, std::function<void()> on_yes);
    void _conclude(const Result<>& stored, const QString& failure);

    AlertController& _controller;
    QString _symbol;
    SuggestedPrices _prices;
    int _owner_chart_id;
    QTableWidget* _alerts;
    QTableWidget* _history;
    bool _filling = false;
    bool _reading_selected = false;
};

} // namespace morvane
