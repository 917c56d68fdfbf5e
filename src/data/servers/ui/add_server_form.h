// The row of the server panel in which the user enters a server of their own.
#pragma once

#include "data/servers/server_record.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace morvane {

class AddServerForm : public QWidget {
    Q_OBJECT

public:
    explicit AddServerForm(QWidget* parent = nullptr);

Q_SIGNALS:
    void submitted(const morvane::ServerRecord& server);

private:
    // Nothing while the fields make no address.
    std::optional<ServerRecord> _entered_server() const;
    void _submit();

    QLineEdit* _name;
    QComboBox* _scheme;
    QLineEdit* _host;
    QLineEdit* _port;
    QPushButton* _add;
};

} // namespace morvane
