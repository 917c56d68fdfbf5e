#include "app/support/ui/trading_diagnostics_dialog.h"

#include "app/support/trading_diagnostics.h"
#include "base/core/clock.h"
#include "base/core/workers.h"
#include "data/loading/loading_host.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

TradeToolsReportDialog::TradeToolsReportDialog(Parts parts, QString db_path, Json context,
                                               QWidget* parent)
    : QDialog(parent),
      _parts(std::move(parts)),
      _db_path(std::move(db_path)),
      _context(std::move(context)) {
    setWindowTitle(TRADE_TOOLS_REPORT_KIND);
    setWindowModality(Qt::WindowModal);
    resize(420, 170);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    _label = new QLabel("Create a local trading diagnostics file. Nothing is sent automatically.");
    _label->setWordWrap(true);
    _label->setTextFormat(Qt::PlainText);
    layout->addWidget(_label);
    _bar = new QProgressBar;
    _bar->setRange(0, 100);
    _bar->setValue(0);
    layout->addWidget(_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton("Cancel");
    _collect = new QPushButton("Collect Trade Bugs");
    _collect->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_collect);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &TradeToolsReportDialog::reject);
    connect(_collect, &QPushButton::clicked, this, &TradeToolsReportDialog::collect);
}

void TradeToolsReportDialog::collect() {
    if (_collecting)
        return;
    _collecting = true;
    _cancel->setEnabled(false);
    _collect->setEnabled(false);
    _progress(3, "Starting...");
    const QPointer<TradeToolsReportDialog> self(this);
    const auto report_progress = [self](int value, QString text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, value, text] {
                if (self)
                    self->_progress(value, text);
            },
            Qt::QueuedConnection);
    };
    const EpochSeconds now = _parts.clock.now();
    const QDateTime local_time = QDateTime::fromMSecsSinceEpoch(_parts.clock.now_ms());
    _parts.workers.run(
        this,
        [db_path = _db_path, context = _context, folder = _parts.reports_folder, now, local_time,
         report_progress](std::stop_token) -> Result<QString> {
            report_progress(8, "Collecting trade diagnostics...");
            auto report =
                collect_trade_tools_report(db_path, context, now, trade_tools_report_log_files());
            if (!report)
                return fail(report.error());
            report_progress(78, "Writing report file...");
            return write_trade_tools_report(std::move(*report), folder,
                                            trade_tools_report_file_name(local_time, context), now);
        },
        [this](Result<QString> path) {
            if (path)
                _finished(*path);
            else
                _failed(path.error().message);
        });
}

void TradeToolsReportDialog::_progress(int value, const QString& text) {
    _bar->setValue(std::clamp(value, 0, 100));
    if (!text.isEmpty())
        _label->setText(text);
}

void TradeToolsReportDialog::_finished(const QString& path) {
    _progress(100, "Done");
    _collecting = false;
    const QString resolved = QFileInfo(path).absoluteFilePath();
    if (_parts.open_folder)
        _parts.open_folder(QFileInfo(resolved).absolutePath());
    _parts.prompts->inform(TRADE_TOOLS_REPORT_KIND, "Report file created.\n\n" + resolved +
                                                        "\n\nSend this file to support.");
    accept();
}

void TradeToolsReportDialog::_failed(const QString& error) {
    _collecting = false;
    _cancel->setEnabled(true);
    _collect->setEnabled(true);
    _label->setText("Failed.");
    _parts.prompts->warn(TRADE_TOOLS_REPORT_KIND, error.isEmpty() ? "Report failed." : error);
}

void TradeToolsReportDialog::closeEvent(QCloseEvent* event) {
    if (_collecting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TradeToolsReportDialog::reject() {
    if (!_collecting)
        QDialog::reject();
}

} // namespace morvane
