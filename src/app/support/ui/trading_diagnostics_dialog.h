// Asks for the trading diagnostics report and writes it on a worker, with a progress bar. The
// dialog cannot be closed while the report is being collected.
#pragma once

#include "base/core/json.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace morvane {

class Clock;
class UserPrompts;
class Workers;

class TradeToolsReportDialog : public QDialog {
    Q_OBJECT

public:
    struct Parts {
        Workers& workers;
        std::shared_ptr<UserPrompts> prompts;
        const Clock& clock;
        QString reports_folder;
        // Opens a folder with the desktop shell; a failure there is no failure of the report.
        std::function<void(const QString& folder)> open_folder;
    };
    TradeToolsReportDialog(Parts parts, QString db_path, Json context, QWidget* parent);

    // The button "Collect Trade Bugs".
    void collect();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void _progress(int value, const QString& text);
    void _finished(const QString& path);
    void _failed(const QString& error);

    Parts _parts;
    QString _db_path;
    Json _context;
    bool _collecting = false;
    QLabel* _label;
    QProgressBar* _bar;
    QPushButton* _cancel;
    QPushButton* _collect;
};

} // namespace morvane
