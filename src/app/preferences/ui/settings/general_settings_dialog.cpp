/*
 * Builds the form for the general settings and turns its controls back into a `GeneralSettings`.
 * Each number row pairs its spin box with a pointer to the member it edits, so `_show` can fill
 * these rows and `values` can read them by walking the same two lists. The time zone, sound and
 * magnet mode are handled one by one. `_show` has to run after the rows are made, since it walks
 * those lists, and "Reset" runs it again with default values.
 */
#include "app/preferences/ui/settings/general_settings_dialog.h"

#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/settings/settings_style.h"
#include "app/preferences/ui/settings/time_zone_combo_box.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace morvane {
namespace {

constexpr int CONTROL_WIDTH = 110;
// 298 = 220 + 70 + 8, the last being the gap between the two.
constexpr int TIME_ZONE_WIDTH = 298; // As wide as the sound and its button below.
constexpr int SOUND_WIDTH = 220;
constexpr int TEST_BUTTON_WIDTH = 70;
constexpr int ROW_SPACING = 8;
constexpr int SECTION_GAP = 6;
constexpr int MAGNET_SECTION_GAP = 4;
constexpr int SECTION_FONT_SIZE = 13;
constexpr double SPEED_STEP = 0.05;
constexpr double INTERVAL_STEP = 0.2;

// In the order of their ids.
constexpr const char* SOUND_LABELS[] = {"Sound 1 (Bell)", "Sound 2 (Chime)", "Sound 3 (Beep)",
                                        "Sound 4 (Warning)", "Sound 5 (Question)"};
// The combo box numbers the labels from 1, so a label too many or too few would give an id without
// a sound or a sound without a label.
static_assert(std::size(SOUND_LABELS) == setting::ALERT_SOUND_ID.maximum);

// `findData` gives -1 for a value that is not listed, and the first entry is then selected: a
// sound id of 9 shows "Sound 1 (Bell)".
void select_entry(QComboBox& combo, const QVariant& data) {
    combo.setCurrentIndex(std::max(combo.findData(data), 0));
}

} // namespace

GeneralSettingsDialog::GeneralSettingsDialog(ThemeMode theme, const GeneralSettings& values,
                                             EpochSeconds now, QWidget* parent)
    : QDialog(parent), _form(make_form(ROW_SPACING)) {
    setWindowTitle("General");
    setModal(true);
    setStyleSheet(settings_dialog_style(theme));

    // The frame first, then each row made in place under the dialog's sheet: a widget moved into
    // a styled parent is styled again, and the zone list's popup then lays out every zone.
    QVBoxLayout* column = make_column(*this);
    // Holds the dialog at its size hint, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(make_heading("General"));
    column->addLayout(_form);
    column->addSpacing(SECTION_GAP);
    // The row methods below only set up and place these three, so they must exist first.
    _time_zone = new TimeZoneComboBox(now, this);
    _alert_sound = new QComboBox(this);
    _magnet_mode = new QComboBox(this);
    _add_display_rows();
    _add_navigation_rows();
    _add_magnet_rows();
    column->addLayout(_build_buttons());
    _show(values);
}

// Starts from what was last shown, so that a member without a row comes back unchanged, then
// overwrites each member that has a control.
GeneralSettings GeneralSettingsDialog::values() const {
    GeneralSettings values = _shown;
    values.time_zone = _time_zone->zone_id();
    values.alert_sound_id = _alert_sound->currentData().toInt();
    values.magnet_mode = normalize_magnet_mode(_magnet_mode->currentData().toString());
    // `value` is a pointer to a member, so this writes the field its row was made with, such as
    // `chart_right_margin_bars` for the right margin.
    for (const auto& [box, value] : _whole_boxes)
        values.*value = box->value();
    for (const auto& [box, value] : _decimal_boxes)
        values.*value = box->value();
    return values;
}

// A reset also replaces `_shown`, so the box and `_shown` agree again afterwards and the
// comparison alone would miss it. The flag is never cleared, so edits after a reset still ask for
// a write.
CandleCount GeneralSettingsDialog::candle_count() const {
    const bool chosen = _was_reset || values().chart_load_candles != _shown.chart_load_candles;
    return chosen ? CandleCount::Write : CandleCount::Keep;
}

void GeneralSettingsDialog::_add_display_rows() {
    _time_zone->setFixedWidth(TIME_ZONE_WIDTH);
    _time_zone->setToolTip("Choose system/UTC or any IANA timezone. You can also type an IANA name "
                           "like Asia/Tehran.");
    _form->addRow("Time zone", _time_zone);

    // `count()` is read before the entry is added: it is 0 for the first label, which gets id 1,
    // and 4 for the last, which gets id 5.
    for (const char* label : SOUND_LABELS)
        _alert_sound->addItem(label, _alert_sound->count() + 1);
    _alert_sound->setObjectName(setting::ALERT_SOUND_ID.key);
    _alert_sound->setFixedWidth(SOUND_WIDTH);
    _alert_sound->setToolTip("Plays for ~10 seconds when a Price Alert triggers");
    QPushButton* test = make_button("Test", "Play a short preview");
    test->setFixedWidth(TEST_BUTTON_WIDTH);
    // Sends the id that is selected at the moment of the click, whether or not it is ever saved.
    connect(test, &QPushButton::clicked, this,
            [this] { Q_EMIT sound_test_requested(_alert_sound->currentData().toInt()); });
    _form->addRow("Alert sound", make_row({_alert_sound, test, nullptr}));

    _add_row("Initial candles on load (lazy-load older candles)", setting::CHART_LOAD_CANDLES,
             &GeneralSettings::chart_load_candles);
    _add_row("Chart default zoom (visible bars)", setting::CHART_DEFAULT_ZOOM,
             &GeneralSettings::chart_default_zoom)
        ->setToolTip(
            "Used by Reset View, chart open, reload, symbol change, and timeframe change.");
    _add_row("Chart right margin (bars)", setting::CHART_RIGHT_MARGIN_BARS,
             &GeneralSettings::chart_right_margin_bars)
        ->setToolTip("How many empty bars remain on the right after Reset View or a fresh load.");
}

void GeneralSettingsDialog::_add_navigation_rows() {
    _add_section("Performance & Navigation", SECTION_GAP);
    _add_row("Pointer pan speed (X)", setting::PAN_SPEED_X, &GeneralSettings::pan_speed_x, 2,
             SPEED_STEP);
    _add_row("Pointer pan speed (Y)", setting::PAN_SPEED_Y, &GeneralSettings::pan_speed_y, 2,
             SPEED_STEP);
    _add_row("Mouse wheel zoom speed", setting::WHEEL_ZOOM_SPEED,
             &GeneralSettings::wheel_zoom_speed, 2, SPEED_STEP)
        ->setToolTip("Higher = faster zoom per wheel step");
    _add_row("Crosshair sync max FPS", setting::CROSSHAIR_SYNC_FPS,
             &GeneralSettings::crosshair_sync_fps)
        ->setToolTip("Lower values reduce CPU on multi-chart layouts");
    _add_row("Auto-save view (s)", setting::VIEWSTATE_SAVE_INTERVAL_S,
             &GeneralSettings::viewstate_save_interval_s, 1, INTERVAL_STEP)
        ->setToolTip("How often to save view/zoom state (lower = more accurate but more CPU)");
}

void GeneralSettingsDialog::_add_magnet_rows() {
    _add_section("Magnet", MAGNET_SECTION_GAP);
    // The mode's name is the entry's data: `_show` searches for it and `values` converts it back
    // to a mode.
    _magnet_mode->addItem("Soft", magnet_mode_name(MagnetMode::Soft));
    _magnet_mode->addItem("Hard", magnet_mode_name(MagnetMode::Hard));
    _magnet_mode->setObjectName(setting::MAGNET_MODE.key);
    _magnet_mode->setFixedWidth(CONTROL_WIDTH);
    _magnet_mode->setToolTip(
        "Choose which magnet threshold the Magnet tool uses when it is enabled");
    _form->addRow("Magnet mode", _magnet_mode);
    _add_row("Magnet strength (Soft) px", setting::MAGNET_SOFT_PX,
             &GeneralSettings::magnet_soft_px);
    _add_row("Magnet strength (Hard) px", setting::MAGNET_HARD_PX,
             &GeneralSettings::magnet_hard_px);
}

void GeneralSettingsDialog::_add_section(const QString& title, int gap) {
    QLabel* heading = make_heading(title, SECTION_FONT_SIZE);
    // The form has one spacing for all its rows, so the extra gap above a section is made part of
    // its label.
    heading->setContentsMargins(0, gap, 0, 0);
    _form->addRow(heading);
}

// Listing the box in `_whole_boxes` is what makes `_show` fill it and `values` read it; without
// that, the member would keep the value last shown. The box is returned so that the caller can add
// a tooltip.
QWidget* GeneralSettingsDialog::_add_row(const QString& label, const setting::Whole& setting,
                                         int GeneralSettings::* value) {
    QSpinBox* box = make_spin_box(setting, CONTROL_WIDTH);
    _form->addRow(label, box);
    _whole_boxes.emplace_back(box, value);
    return box;
}

// The box rounds to `decimals` places, so with 2 of them a value of 1.234 within its range is read
// back as 1.23.
QWidget* GeneralSettingsDialog::_add_row(const QString& label, const setting::Decimal& setting,
                                         double GeneralSettings::* value, int decimals,
                                         double step) {
    QDoubleSpinBox* box = make_spin_box(setting, CONTROL_WIDTH, decimals, step);
    _form->addRow(label, box);
    _decimal_boxes.emplace_back(box, value);
    return box;
}

QLayout* GeneralSettingsDialog::_build_buttons() {
    QPushButton* reset = make_button("Reset", "Reset to defaults (dialog stays open)");
    QPushButton* cancel = make_button("Cancel");
    QPushButton* save = make_main_button("Save");
    // Only the controls change here, so "Cancel" still discards the defaults. The empty value also
    // becomes `_shown`, which returns the members without a row to their defaults. With the focus
    // on "Save", one key press confirms.
    connect(reset, &QPushButton::clicked, this, [this, save] {
        _was_reset = true;
        _show({});
        save->setFocus();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    return make_row({reset, nullptr, cancel, save});
}

// Makes `values` the new base for `values()` and `candle_count()`, then sets the controls to it. A
// number outside a box's range is clamped by the box, and `values()` then returns the clamped one.
void GeneralSettingsDialog::_show(const GeneralSettings& values) {
    _shown = values;
    _time_zone->set_zone_id(values.time_zone);
    select_entry(*_alert_sound, values.alert_sound_id);
    select_entry(*_magnet_mode, magnet_mode_name(values.magnet_mode));
    for (const auto& [box, value] : _whole_boxes)
        box->setValue(values.*value);
    for (const auto& [box, value] : _decimal_boxes)
        box->setValue(values.*value);
}

} // namespace morvane
