#include "data/servers/ui/add_server_form.h"

#include "base/theming/ui/better_combo_box.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace morvane {
namespace {

constexpr int PORT_FIELD_WIDTH = 64;

QLineEdit* make_field(const QString& name, const QString& placeholder) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

AddServerForm::AddServerForm(QWidget* parent)
    : QWidget(parent),
      _name(make_field("name", "Name")),
      _scheme(new BetterComboBox),
      _host(make_field("host", "Host or IP address")),
      _port(make_field("port", "Port")),
      _add(new QPushButton("Add")) {
    _scheme->addItems({"https", "http"});
    _port->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), this));
    _port->setFixedWidth(PORT_FIELD_WIDTH);
    _add->setProperty("role", "primary");
    _add->setAutoDefault(false);
    _add->setEnabled(false);
    setFocusProxy(_name);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    row->addWidget(_name, 2);
    row->addWidget(_scheme);
    row->addWidget(_host, 3);
    row->addWidget(_port);
    row->addWidget(_add);

    connect(_add, &QPushButton::clicked, this, &AddServerForm::_submit);
    for (QLineEdit* field : {_name, _host, _port}) {
        connect(field, &QLineEdit::textChanged, this,
                [this] { _add->setEnabled(_entered_server().has_value()); });
        connect(field, &QLineEdit::returnPressed, this, &AddServerForm::_submit);
    }
}

std::optional<ServerRecord> AddServerForm::_entered_server() const {
    return make_server(_name->text(), server_base_url(_scheme->currentText(), _host->text(),
                                                      _port->text().toInt()));
}

void AddServerForm::_submit() {
    const auto server = _entered_server();
    if (!server)
        return;
    for (QLineEdit* field : {_name, _host, _port})
        field->clear();
    Q_EMIT submitted(*server);
}

} // namespace morvane
