#include "app/preferences/ui/settings/real_server_settings_dialog.h"

#include "app/preferences/ui/settings/color_button.h"
#include "base/theming/ui/form_widgets.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr int MARGIN = 14;
constexpr int SPACING = 10;

QHBoxLayout* colour_row(const QString& label, ColorButton* button) {
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(label));
    row->addStretch();
    row->addWidget(button);
    return row;
}

} // namespace

RealServerSettingsDialog::RealServerSettingsDialog(const RealServerSettings& settings,
                                                   QWidget* parent)
    : QDialog(parent),
      _show_ask(new QCheckBox("show ask line")),
      _show_bid(new QCheckBox("Show bid line instead of price line")),
      _ask_color(new ColorButton("Ask line color")),
      _bid_color(new ColorButton("Bid line color")),
      _apply_bid_color(new QCheckBox("Apply bid line color")) {
    setWindowTitle("Real Server Settings");
    QVBoxLayout* column = make_column(*this, MARGIN, SPACING);
    _show_ask->setChecked(settings.show_ask_line);
    _show_bid->setChecked(settings.show_bid_line_instead_of_price_line);
    _ask_color->set_color(settings.ask_line_color);
    _bid_color->set_color(settings.bid_line_color);
    _apply_bid_color->setChecked(settings.apply_bid_line_color);
    column->addWidget(_show_ask);
    column->addWidget(_show_bid);
    column->addLayout(colour_row("Ask line color", _ask_color));
    column->addLayout(colour_row("Bid line color", _bid_color));
    column->addWidget(_apply_bid_color);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

RealServerSettings RealServerSettingsDialog::settings() const {
    return {_show_ask->isChecked(), _show_bid->isChecked(),
            QColor(_ask_color->color()).name().toLower(),
            QColor(_bid_color->color()).name().toLower(), _apply_bid_color->isChecked()};
}

} // namespace morvane
