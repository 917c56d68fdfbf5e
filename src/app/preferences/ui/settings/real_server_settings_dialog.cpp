/*
 * Shows the quote line settings held in the store and writes the choice back on OK. The colours
 * live in `_ask` and `_bid`, and the buttons only display them, while the check boxes hold their
 * own state. `settings` gathers both into one value, which `save` hands to a queued write before
 * it closes the dialog without waiting for the result. Cancel writes nothing.
 */
#include "app/preferences/ui/settings/real_server_settings_dialog.h"

#include "app/preferences/save_report.h"
#include "base/core/status_messages.h"
#include "base/theming/ui/color_chooser.h"
#include "base/theming/ui/form_widgets.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr int MARGIN = 14;
constexpr int SPACING = 10;

// The stretch takes the spare width, so the buttons of all rows end at the right edge. Label and
// button get their parent when the row is added to the dialog's layout.
QHBoxLayout* colour_row(const QString& label, QPushButton* button) {
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(label));
    row->addStretch();
    row->addWidget(button);
    return row;
}

// The quote lines' colours are named as they are stored.
void show_color(QPushButton& button, const QString& color) {
    button.setText(color);
    button.setStyleSheet(QString("QPushButton { background: %1; color: #ffffff; "
                                 "border: 1px solid rgba(255,255,255,45); padding: 4px 10px; }")
                             .arg(color));
}

QPushButton* color_button() {
    auto* button = new QPushButton();
    // Otherwise a focused colour button would become the dialog's default, and Enter would open
    // the chooser instead of pressing OK.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

RealServerSettingsDialog::RealServerSettingsDialog(StateRepository& state, StatusMessages& status,
                                                   QWidget* parent)
    : QDialog(parent),
      _state(state),
      _status(status),
      _show_ask(new QCheckBox("show ask line")),
      _show_bid(new QCheckBox("Show bid line instead of price line")),
      _ask_color(color_button()),
      _bid_color(color_button()),
      _apply_bid_color(new QCheckBox("Apply bid line color")) {
    // Read once, so a change to the store while the dialog is open does not show in it.
    const RealServerSettings settings = load_real_server_settings(state);
    setWindowTitle("Real Server Settings");
    QVBoxLayout* column = make_column(*this, MARGIN, SPACING);
    _show_ask->setChecked(settings.show_ask_line);
    _show_bid->setChecked(settings.show_bid_line_instead_of_price_line);
    _ask = settings.ask_line_color;
    _bid = settings.bid_line_color;
    _show_colors();
    _apply_bid_color->setChecked(settings.apply_bid_line_color);
    connect(_ask_color, &QPushButton::clicked, this,
            [this] { _choose_color(_ask_color, "Ask line color"); });
    connect(_bid_color, &QPushButton::clicked, this,
            [this] { _choose_color(_bid_color, "Bid line color"); });
    column->addWidget(_show_ask);
    column->addWidget(_show_bid);
    column->addLayout(colour_row("Ask line color", _ask_color));
    column->addLayout(colour_row("Bid line color", _bid_color));
    column->addWidget(_apply_bid_color);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &RealServerSettingsDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

RealServerSettings RealServerSettingsDialog::settings() const {
    // Matched by position: two flags and two texts stand side by side, so a swapped pair would
    // still compile.
    return {_show_ask->isChecked(), _show_bid->isChecked(), _ask, _bid,
            _apply_bid_color->isChecked()};
}

void RealServerSettingsDialog::save() {
    // Queued, so that the window does not wait for another writer of the store. The lines follow
    // the choice at once; a failure to save it is told when the write ends.
    save_real_server_settings(
        _state, settings(), told_on_gui_thread(_status, [&status = _status](const Result<>& saved) {
            // The dialog may be gone when the write ends, so the lambda holds the status object
            // and not `this`. That object has to outlive the write.
            report_settings_save(status, saved);
        }));
    accept();
}

void RealServerSettingsDialog::_choose_color(QPushButton* button, const QString& title) {
    // A reference, so that the assignment below changes the member itself. Every button other than
    // `_ask_color` counts as the bid one.
    QString& chosen = button == _ask_color ? _ask : _bid;
    const QColor picked = choose_color(QColor(chosen), this, title);
    if (!picked.isValid())
        return;
    // `name` gives "#rrggbb", so an alpha from the chooser is not kept.
    chosen = picked.name().toLower();
    _show_colors();
}

// Has to follow each change of `_ask` or `_bid`, since the buttons do not watch them.
void RealServerSettingsDialog::_show_colors() {
    show_color(*_ask_color, _ask);
    show_color(*_bid_color, _bid);
}

} // namespace morvane
