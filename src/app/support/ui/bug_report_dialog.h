// The "Bug Report" dialog: a title and a text, sent with the desktop token so that the report is
// tied to the user's account. It closes once the site has taken the report.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morvane {

class UserPrompts;
class Workers;

class BugReportDialog : public QDialog {
    Q_OBJECT

public:
    BugReportDialog(QString site_base, QString token, UserPrompts& prompts, Workers& workers,
                    QWidget* parent = nullptr);

private:
    void _send();
    void _set_sending(bool sending);

    QString _site_base;
    QString _token;
    UserPrompts& _prompts;
    Workers& _workers;
    QLineEdit* _title;
    QPlainTextEdit* _text;
    QPushButton* _cancel;
    QPushButton* _send_button;
};

} // namespace morvane
