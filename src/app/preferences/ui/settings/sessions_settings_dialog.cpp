/*
 * Keeps its own copy of the session settings and emits the whole copy through `changed` after each
 * edit. The controls change entries of the copy by key, and `_show_settings` writes the copy back
 * into the controls, with `_filling` set so that this does not count as an edit. While the hours
 * are automatic they come through `apply_external_times`, which also takes the cached hours when
 * the copy has none.
 */
#include "app/preferences/ui/settings/sessions_settings_dialog.h"

#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/settings/color_button.h"
#include "app/preferences/ui/settings/settings_style.h"
#include "base/core/scoped_flag.h"
#include "base/core/text.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace morvane {
namespace {

// One row of the colour grid; `key` names its entry in `_settings.colors`.
struct ColorElement {
    const char* key;
    const char* label;
    // For an entry of the file that lacks them.
    const char* fallback_color;
    double fallback_opacity;
};

// This is also the order on screen, and `_show_settings` matches rows to elements by index.
constexpr ColorElement COLOR_ELEMENTS[] = {
    {"asia", "Asia Session", "#FFD54A", 0.1},
    {"london", "London Session", "#22C55E", 0.1},
    {"ny", "NY Session", "#EF4444", 0.1},
    {"day_sep", "Day Separator Color", "#FFB6C1", 0.6},
    {"week_sep", "Week Separator Color", "#A855F7", 0.6},
    {"month_sep", "Month Separator Color", "#800080", 0.6},
};

// `key` names the entry in `_settings.times` as well as the edit field.
struct HourField {
    const char* key;
    const char* label;
};

// Two to a row.
constexpr HourField HOUR_FIELDS[] = {
    {"AsiaStart", "Asia Start"}, {"AsiaEnd", "Asia End"}, {"LondonStart", "London Start"},
    {"LondonEnd", "London End"}, {"NyStart", "NY Start"}, {"NyEnd", "NY End"},
};

constexpr int COLOR_WIDTH = 110;
constexpr int HOUR_WIDTH = 90;
constexpr int COLOR_ROW_SPACING = 8;
constexpr int HOUR_ROW_SPACING = 6;

QGridLayout* make_grid(int row_spacing) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(DIALOG_SPACING);
    grid->setVerticalSpacing(row_spacing);
    return grid;
}

} // namespace

SessionsSettingsDialog::SessionsSettingsDialog(ThemeMode theme, const SessionsSettings& settings,
                                               SessionHourTexts cached_hours, QWidget* parent)
    : QDialog(parent),
      _settings(settings),
      _cached_hours(std::move(cached_hours)),
      _automatic(new QCheckBox("Auto (use server session hours)")),
      _show_times(new QCheckBox("Show start/end labels on chart")) {
    setWindowTitle("Sessions");
    apply_theme(theme);
    QPushButton* reset = make_button("Reset", "Restore default session settings");

    QVBoxLayout* column = make_column(*this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(make_heading("Sessions Settings"));
    column->addLayout(_build_color_grid());
    column->addSpacing(HOUR_ROW_SPACING);
    column->addWidget(_automatic);
    column->addLayout(_build_hours_grid());
    column->addWidget(_show_times);
    column->addLayout(make_row({nullptr, reset}));
    _show_settings();

    // `setChecked` does not emit `clicked`, so `_show_settings` can set both boxes without causing
    // a `changed`.
    connect(_automatic, &QCheckBox::clicked, this, &SessionsSettingsDialog::_on_auto_clicked);
    connect(_show_times, &QCheckBox::clicked, this, [this](bool shown) {
        _settings.show_times = shown;
        Q_EMIT changed(_settings);
    });
    connect(reset, &QPushButton::clicked, this, &SessionsSettingsDialog::_on_reset_clicked);
}

void SessionsSettingsDialog::apply_theme(ThemeMode theme) {
    setStyleSheet(settings_dialog_style(theme));
}

void SessionsSettingsDialog::apply_external_times(const SessionHourTexts& hours) {
    if (!_settings.automatic || !has_any_hour(hours))
        return;
    // Overwrites the hours that are given and keeps the rest: if only "NyStart" comes, a stored
    // "NyEnd" stays.
    _settings.times.insert(hours);
    _show_settings();
    Q_EMIT changed(_settings);
}

void SessionsSettingsDialog::showEvent(QShowEvent* event) {
    // Filled here and not in the constructor, since the `changed` it emits would come before any
    // caller could connect to it. Later showings change nothing once there are hours.
    QDialog::showEvent(event);
    _fill_missing_hours();
}

QLayout* SessionsSettingsDialog::_build_color_grid() {
    QGridLayout* grid = make_grid(COLOR_ROW_SPACING);
    for (const ColorElement& element : COLOR_ELEMENTS) {
        auto* button = new ColorButton(format_text("Pick {} Color", element.label));
        button->setFixedWidth(COLOR_WIDTH);
        QDoubleSpinBox* opacity = make_opacity_box();

        // Taken before the row is appended, so the grid row, the index in `_color_rows` and the
        // index in `COLOR_ELEMENTS` are the same number.
        const int row = static_cast<int>(_color_rows.size());
        grid->addWidget(new QLabel(element.label), row, 0);
        grid->addWidget(button, row, 1);
        grid->addWidget(new QLabel("Opacity"), row, 2);
        grid->addWidget(opacity, row, 3);
        _color_rows.push_back({button, opacity});

        // Needs no check of `_filling`, because `set_color` does not emit `picked`.
        connect(button, &ColorButton::picked, this, [this, button, key = element.key] {
            _settings.colors[key].color = button->color();
            Q_EMIT changed(_settings);
        });
        connect(opacity, &QDoubleSpinBox::valueChanged, this,
                [this, key = element.key](double value) {
                    // `setValue` emits `valueChanged` too. Without this check, filling the
                    // controls would store the fallback opacities and emit `changed` for them.
                    if (_filling)
                        return;
                    _settings.colors[key].opacity = value;
                    Q_EMIT changed(_settings);
                });
    }
    return grid;
}

QLayout* SessionsSettingsDialog::_build_hours_grid() {
    QGridLayout* grid = make_grid(HOUR_ROW_SPACING);
    for (const HourField& hour : HOUR_FIELDS) {
        auto* edit = new QLineEdit;
        edit->setObjectName(hour.key);
        edit->setPlaceholderText("HH:MM");
        edit->setFixedWidth(HOUR_WIDTH);

        // Even places are starts and odd ones are ends: "LondonEnd" has place 3, so it goes to row
        // 1, columns 3 and 4. The map's size is the counter, so every key must be different.
        const int place = static_cast<int>(_hour_fields.size());
        const bool is_end = place % 2 == 1;
        grid->addWidget(new QLabel(hour.label), place / 2, is_end ? 3 : 0);
        grid->addWidget(edit, place / 2, is_end ? 4 : 1);
        _hour_fields[hour.key] = edit;

        // `setText` does not emit `textEdited`, so only typing gets here. It comes with each
        // keystroke, so receivers also see half-typed hours.
        connect(edit, &QLineEdit::textEdited, this, [this, key = hour.key](const QString& text) {
            _settings.times[key] = text.trimmed();
            Q_EMIT changed(_settings);
        });
    }
    // The empty column between the pairs takes the spare width.
    grid->setColumnStretch(2, 1);
    return grid;
}

void SessionsSettingsDialog::_show_settings() {
    const ScopedFlag filling(_filling);
    for (std::size_t row = 0; row < _color_rows.size(); ++row) {
        const ColorElement& element = COLOR_ELEMENTS[row];
        // `value` gives a default entry for a missing key without adding it. The fallbacks below
        // are therefore only shown, and `_settings` still lacks them.
        const SessionColorSetting stored = _settings.colors.value(element.key);
        _color_rows[row].button->set_color(text_or(stored.color, element.fallback_color));
        // Only a missing opacity is replaced: "ny" without one shows 0.1, but a stored 0 stays 0.
        _color_rows[row].opacity->setValue(stored.opacity.value_or(element.fallback_opacity));
    }
    for (const auto& [key, edit] : _hour_fields.asKeyValueRange()) {
        edit->setText(_settings.times.value(key));
        edit->setEnabled(!_settings.automatic);
    }
    _automatic->setChecked(_settings.automatic);
    _show_times->setChecked(_settings.show_times);
}

// `apply_external_times` checks the mode itself, so empty hours stay empty while the user types
// their own.
void SessionsSettingsDialog::_fill_missing_hours() {
    if (!has_any_hour(_settings.times))
        apply_external_times(_cached_hours);
}

// The fields are enabled or disabled first and the hours filled last. When cached hours are taken,
// receivers get `changed` twice: with the new mode, then with the hours.
void SessionsSettingsDialog::_on_auto_clicked(bool automatic) {
    _settings.automatic = automatic;
    _show_settings();
    Q_EMIT changed(_settings);
    _fill_missing_hours();
}

// Drops the user's colours and hours together. If the defaults are automatic and have no hours,
// the cached ones are filled in again, with a second `changed`.
void SessionsSettingsDialog::_on_reset_clicked() {
    _settings = {};
    _show_settings();
    Q_EMIT changed(_settings);
    _fill_missing_hours();
}

} // namespace morvane
