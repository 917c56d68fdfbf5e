#include "app/support/ui/bug_report_dialog.h"

#include "app/support/bug_report.h"
#include "base/core/workers.h"
#include "base/theming/ui/form_widgets.h"
#include "data/loading/loading_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

BugReportDialog::BugReportDialog(QString site_base, QString token, UserPrompts& prompts,
                                 Workers& workers, QWidget* parent)
    : QDialog(parent),
      _site_base(std::move(site_base)),
      _token(std::move(token)),
      _prompts(prompts),
      _workers(workers),
      _title(new QLineEdit),
      _text(new QPlainTextEdit),
      _cancel(make_button("Cancel")),
      _send_button(make_main_button("Send")) {
    setWindowTitle("Bug Report");
    setWindowModality(Qt::WindowModal);
    resize(720, 560);
    setMinimumSize(640, 480);

    auto* intro = new QLabel("Describe the issue (token is used to identify you):");
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    _title->setPlaceholderText("Title");
    _text->setPlaceholderText("Details (max ~5000 chars recommended)");
    _text->setMinimumHeight(340);
    for (QWidget* field : std::initializer_list<QWidget*>{_title, _text})
        field->setLayoutDirection(Qt::RightToLeft);
    _title->setAlignment(Qt::AlignRight);
    QTextOption option = _text->document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    _text->document()->setDefaultTextOption(option);
    _send_button->setDefault(true);

    QVBoxLayout* column = make_column(*this, 12, 10);
    column->addWidget(intro);
    column->addWidget(_title);
    column->addWidget(_text, 1);
    column->addLayout(make_row({nullptr, _cancel, _send_button}));

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_send_button, &QPushButton::clicked, this, &BugReportDialog::_send);
}

void BugReportDialog::_send() {
    const BugReportPayload payload{_title->text().trimmed(), _text->toPlainText().trimmed()};
    if (const auto refusal = bug_report_refusal(payload)) {
        _prompts.warn("Bug Report", *refusal);
        return;
    }
    if (_token.trimmed().isEmpty()) {
        _prompts.warn("Bug Report", "Token is missing. Please restart the app and login again.");
        return;
    }
    _set_sending(true);
    _workers.run(
        this,
        [base = _site_base, token = _token, payload](const std::stop_token& stop) {
            return send_bug_report(base, token, payload, stop);
        },
        [this](const Result<QString>& answer) {
            if (!answer) {
                _set_sending(false);
                _prompts.warn("Bug Report", answer.error().message);
                return;
            }
            _prompts.inform("Bug Report", *answer);
            accept();
        });
}

void BugReportDialog::_set_sending(bool sending) {
    _send_button->setEnabled(!sending);
    _cancel->setEnabled(!sending);
}

} // namespace morvane
