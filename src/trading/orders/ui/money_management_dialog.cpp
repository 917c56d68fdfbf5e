#include "trading/orders/ui/money_management_dialog.h"

#include "base/core/status_messages.h"
#include "base/core/trace.h"
#include "base/theming/ui/form_widgets.h"
#include "base/theming/ui/theme_toggle.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <unordered_map>

namespace morvane {
namespace {

constexpr QSize FULL_SIZE{940, 760};
constexpr QSize SMALLEST_FULL_SIZE{900, 720};

QDoubleSpinBox* number_field(QWidget& parent, double maximum, const QString& suffix = {}) {
    auto* field = new QDoubleSpinBox(&parent);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setRange(0, maximum);
    field->setDecimals(2);
    field->setSuffix(suffix);
    return field;
}

QLabel* label(QWidget& parent, const QString& text, int weight = 0) {
    auto* shown = new QLabel(text, &parent);
    if (weight > 0)
        shown->setStyleSheet(QString("font-weight: %1;").arg(weight));
    return shown;
}

// A wrapped hint that works out its height for a width once. The body's nested layouts ask for it
// hundreds of times as the dialog opens, and each asking lays out and shapes the whole text again.
class Hint final : public QLabel {
public:
    Hint(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

    int heightForWidth(int width) const override {
        const auto [known, added] = _heights.try_emplace(width, 0);
        if (added)
            known->second = QLabel::heightForWidth(width);
        return known->second;
    }

protected:
    void changeEvent(QEvent* event) override {
        // What the text's height depends on, besides the text, which is set once.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::ContentsRectChange)
            _heights.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable std::unordered_map<int, int> _heights;
};

ThemeToggle* make_switch(QWidget& parent) {
    return new ThemeToggle(&parent, {.show_icons = false, .scale = 0.56});
}

// A framed part of the body with its title and hint, above the grid of its rows. The rows' widgets
// are made inside the frame, where they stay.
struct Section {
    QFrame* frame;
    QGridLayout* grid;
};

Section section(QWidget& parent, const QString& title, const QString& hint) {
    auto* frame = new QFrame(&parent);
    frame->setObjectName("mmSectionFrame");
    frame->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* heading = new QLabel(title, frame);
    heading->setStyleSheet("font-weight: 700; font-size: 13px;");
    column->addWidget(heading);
    auto* subtitle = new Hint(hint, frame);
    subtitle->setObjectName("mmSectionHint");
    column->addWidget(subtitle);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    column->addLayout(grid, 1);
    // Below its natural height the fields would overlap; a low screen scrolls the dialog's body
    // instead.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return {frame, grid};
}

// Once the rows are in: they share the height that the section gets, each field centred in its
// row, rather than leaving it empty below.
QFrame* share_height(const Section& section) {
    QGridLayout* grid = section.grid;
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* item = grid->itemAt(i);
        item->setAlignment(item->alignment() | Qt::AlignVCenter);
    }
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowStretch(row, 1);
    return section.frame;
}

} // namespace

MoneyManagementDialog::MoneyManagementDialog(const MoneyManagementSettings& loaded,
                                             StateRepository& state, StatusMessages& status,
                                             QWidget* parent)
    : QDialog(parent), _state(state), _status(status) {
    setObjectName("moneyManagementDialog");
    setWindowTitle("Money Management Setting");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(FULL_SIZE);
    setMinimumSize(SMALLEST_FULL_SIZE);
    // The sheet comes first, and each widget is made inside the one where it stays: a sheet set
    // over widgets, or a widget moved into another, styles them again with all they hold, against
    // the application's whole sheet.
    _apply_style();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // The body scrolls above the buttons when the screen is too low for it, so that Save and
    // Cancel stay in sight.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("mmBodyScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll->viewport());
    body->setObjectName("mmBody");
    auto* sections = new QVBoxLayout(body);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    auto* title = new QLabel("Money Management Setting", body);
    title->setStyleSheet("font-weight: 800; font-size: 14px;");
    sections->addWidget(title);
    sections->addWidget(_risk_section(*body), 1);
    sections->addWidget(_automation_section(*body), 1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    QPushButton* cancel = make_button("Cancel");
    QPushButton* save = make_main_button("Save");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &MoneyManagementDialog::save);
    QHBoxLayout* footer = make_row({nullptr, cancel, save});
    footer->setContentsMargins(0, 0, 0, 0);
    column->addLayout(footer);

    _show(loaded);
}

void MoneyManagementDialog::fit_within(const QRect& area) {
    // An eighth of the height is left for the title bar and a margin around the window.
    const QSize room(area.width() - area.width() / 16, area.height() - area.height() / 8);
    const QSize size = FULL_SIZE.boundedTo(room);
    setMinimumSize(SMALLEST_FULL_SIZE.boundedTo(size));
    resize(size);
}

QWidget* MoneyManagementDialog::_risk_section(QWidget& body) {
    const Section risk = section(body, "Risk Setting",
                                 "Choose one risk model. Each row stores 0.01-lot risk and extra "
                                 "boost for commission / better sizing.");
    QFrame& frame = *risk.frame;
    QGridLayout* grid = risk.grid;
    int column = 0;
    for (const char* heading : {"Use", "Mode", "Value", "0.01 lot risk", "Boost %"})
        grid->addWidget(label(frame, heading, 700), 0, column++);
    _risk_modes = new QButtonGroup(this);
    _risk_modes->setExclusive(true);
    _add_risk_row(frame, *grid, 1, "Fixed risk", " $", _fixed);
    _add_risk_row(frame, *grid, 2, "Percent risk", " %", _percent);

    _min_lot_cap = number_field(frame, 1000, " %");
    _upgrade_cap = number_field(frame, 1000, " %");
    grid->addWidget(label(frame, "0.01 lot max loss exception"), 3, 1);
    grid->addWidget(_min_lot_cap, 3, 2);
    grid->addWidget(label(frame, "Used only when risk is below minimum lot"), 3, 3, 1, 2);
    grid->addWidget(label(frame, "0.01 -> 0.02 max loss upgrade"), 4, 1);
    grid->addWidget(_upgrade_cap, 4, 2);
    grid->addWidget(label(frame, "Allows opening 0.02 when it stays inside this cap"), 4, 3, 1, 2);
    return share_height(risk);
}

void MoneyManagementDialog::_add_risk_row(QWidget& frame, QGridLayout& grid, int row,
                                          const QString& mode, const QString& suffix,
                                          RiskFields& fields) {
    fields.use = new QRadioButton(&frame);
    _risk_modes->addButton(fields.use);
    fields.value = number_field(frame, 1'000'000, suffix);
    fields.lot_risk = number_field(frame, 1'000'000);
    fields.boost = number_field(frame, 100, " %");
    grid.addWidget(fields.use, row, 0, Qt::AlignCenter);
    grid.addWidget(label(frame, mode), row, 1);
    grid.addWidget(fields.value, row, 2);
    grid.addWidget(fields.lot_risk, row, 3);
    grid.addWidget(fields.boost, row, 4);
}

QWidget* MoneyManagementDialog::_automation_section(QWidget& body) {
    const Section automation =
        section(body, "Trail / TP / Auto RR",
                "These options are applied automatically when a new position is opened with a "
                "valid stop loss.");
    QFrame& frame = *automation.frame;
    QGridLayout* grid = automation.grid;
    int column = 0;
    for (const char* heading : {"Enable", "Feature", "Value", "Extra"})
        grid->addWidget(label(frame, heading), 0, column++);
    _auto_rr = make_switch(frame);
    _candles = new QSpinBox(&frame);
    _candles->setButtonSymbols(QAbstractSpinBox::NoButtons);
    _candles->setRange(1, 500);
    _trail = make_switch(frame);
    _trail_value = number_field(frame, 100);
    _default_tp = make_switch(frame);
    _default_tp_value = number_field(frame, 100);
    const auto add = [&](int row, QWidget* toggle, const QString& feature, QWidget* value,
                         const QString& extra) {
        grid->addWidget(toggle, row, 0, Qt::AlignCenter);
        grid->addWidget(label(frame, feature), row, 1);
        grid->addWidget(value, row, 2);
        grid->addWidget(label(frame, extra), row, 3);
    };
    add(1, _auto_rr, "Auto place RR after position opens", _candles, "Candles to extend");
    add(2, _trail, "Trail", _trail_value, "Step / trigger in R");
    add(3, _default_tp, "Default TP", _default_tp_value, "Target in R");
    return share_height(automation);
}

void MoneyManagementDialog::_show(const MoneyManagementSettings& settings) {
    (settings.risk_mode == RiskMode::Percent ? _percent : _fixed).use->setChecked(true);
    for (const auto& [fields, row] :
         {std::pair{&_fixed, &settings.fixed}, std::pair{&_percent, &settings.percent}}) {
        fields->value->setValue(row->value);
        fields->lot_risk->setValue(row->lot_risk);
        fields->boost->setValue(row->boost);
    }
    _min_lot_cap->setValue(settings.min_lot_loss_cap_pct);
    _upgrade_cap->setValue(settings.lot_002_upgrade_cap_pct);
    _auto_rr->setChecked(settings.auto_rr_enabled);
    _candles->setValue(settings.auto_rr_candles);
    _trail->setChecked(settings.trail.enabled);
    _trail_value->setValue(settings.trail.value);
    _default_tp->setChecked(settings.default_tp.enabled);
    _default_tp_value->setValue(settings.default_tp.value);
}

MoneyManagementSettings MoneyManagementDialog::settings() const {
    MoneyManagementSettings settings;
    settings.risk_mode =
        _percent.use->isChecked() && !_fixed.use->isChecked() ? RiskMode::Percent : RiskMode::Fixed;
    settings.fixed = {_fixed.value->value(), _fixed.lot_risk->value(), _fixed.boost->value()};
    settings.percent = {_percent.value->value(), _percent.lot_risk->value(),
                        _percent.boost->value()};
    settings.min_lot_loss_cap_pct = _min_lot_cap->value();
    settings.lot_002_upgrade_cap_pct = _upgrade_cap->value();
    settings.trail = {_trail->isChecked(), _trail_value->value()};
    settings.default_tp = {_default_tp->isChecked(), _default_tp_value->value()};
    settings.auto_rr_enabled = _auto_rr->isChecked();
    settings.auto_rr_candles = _candles->value();
    return settings;
}

void MoneyManagementDialog::save() {
    // Trades must not go on at the old risk while the trader believes the new one saved.
    if (!succeeded_or_traced("save the money management settings",
                             save_money_management_settings(_state, settings()))) {
        _status.show_error("Failed to save settings.");
        return;
    }
    accept();
}

void MoneyManagementDialog::_apply_style() {
    const QPalette colors = palette();
    const auto hex = [&](QPalette::ColorRole role) { return colors.color(role).name().toLower(); };
    const QString base = hex(QPalette::Base), alt = hex(QPalette::AlternateBase);
    const QString text = hex(QPalette::WindowText), border = hex(QPalette::Mid);
    const QString accent = hex(QPalette::Highlight);
    const bool dark = text == "#e6edf3";
    const QString hint = dark ? "#9aa4b2" : "#6b7280";
    const QString button = dark ? "rgba(255,255,255,0.04)" : "rgba(0,0,0,0.04)";
    const QString hover = dark ? "rgba(255,255,255,0.08)" : "rgba(0,0,0,0.07)";
    setStyleSheet(
        QString("QDialog#moneyManagementDialog { background: %1; color: %2; }"
                "QFrame#mmSectionFrame { background: %3; border: 1px solid %4; border-radius: "
                "10px; }"
                "QLabel#mmSectionHint { color: %5; }"
                "QFrame#mmSectionFrame QLabel { background: transparent; border: none; }"
                "QDoubleSpinBox, QSpinBox { min-height: 28px; padding: 2px 8px; border: 1px solid "
                "%4; border-radius: 8px; background: %1; color: %2; selection-background-color: "
                "%1; selection-color: %2; }"
                "QRadioButton { spacing: 8px; color: %2; background: transparent; }"
                "QRadioButton::indicator { width: 15px; height: 15px; border-radius: 8px; "
                "border: 1px solid %6; background: %3; }"
                // The accent of the palette is a quiet selection colour, so a dot of the text
                // colour in the middle of the fill is what tells the row in use. The
                // application's dot is drawn for its own accent and would hide it.
                "QRadioButton::indicator:checked { image: none; border: 1px solid %2; background: "
                "qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %2, "
                "stop: 0.45 %2, stop: 0.55 %6, stop: 1 %6); }"
                "QScrollArea#mmBodyScroll, QWidget#mmBody { background: transparent; border: "
                "none; }"
                "QPushButton { min-height: 30px; padding: 4px 12px; border-radius: 8px; border: "
                "1px solid %4; background: %7; color: %2; }"
                "QPushButton:hover { background: %8; }"
                "QPushButton:focus { outline: none; border: 1px solid %4; }")
            .arg(alt, text, base, border, hint, accent, button, hover));
}

} // namespace morvane
