/*
 * Lays out a check box for all data and, below it, a row with icon, radio button and editor for
 * each other start mode. The check box outranks the radio buttons and disables their rows while it
 * is ticked. The controls themselves hold the state: `start_cfg` reads it from them, and
 * `show_start` and `clear` write it back. A radio button's id is the number of its mode, which
 * links the two directions.
 */
#include "app/preferences/ui/plans/reply_start_box.h"

#include "app/preferences/ui/form_parts.h"
#include "base/core/date_text.h"
#include "base/theming/icons.h"
#include "base/theming/ui/form_widgets.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace morvane {
namespace {

constexpr int ICON_SIZE = 18;
constexpr int COUNT_WIDTH = 90;
constexpr QMargins CALENDAR_MARGINS(10, 10, 10, 10);

struct CountChoice {
    ReplyStartMode mode;
    const char* icon;
    const char* label;
    setting::Whole range;
};

// An entry here gives its mode a row, a spin box in `_counts` and a reset in `clear`. A counted
// mode without an entry would make `_counts.at` throw.
constexpr CountChoice COUNT_CHOICES[] = {
    {ReplyStartMode::DaysBefore, "reply_days", "N day(s) before", {"days", 1, 1, 3650}},
    {ReplyStartMode::WeeksBefore, "reply_weeks", "N week(s) before", {"weeks", 1, 1, 520}},
    {ReplyStartMode::MonthsBefore, "reply_months", "N month(s) before", {"months", 1, 1, 240}},
};

QLabel* make_icon(const QString& name, ThemeMode theme, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(themed_icon(name, theme).pixmap(ICON_SIZE));
    return label;
}

// The calendar that drops down is made, and set up, when the field is first pressed: most openings
// of the dialog never show it, and it is one of the costliest widgets to style.
class DateTimeEditor final : public PopupDateEdit<QDateTimeEdit> {
public:
    explicit DateTimeEditor(QWidget* parent) : PopupDateEdit(parent) {
        setObjectName("replySpecificDateTime");
        setDisplayFormat(REPLY_DATETIME_FORMAT);
    }

protected:
    // The calendar is set up first, because the base handler may open it during this same press.
    void mousePressEvent(QMouseEvent* event) override {
        _set_up_calendar();
        QDateTimeEdit::mousePressEvent(event);
    }

private:
    void _set_up_calendar() {
        if (_calendar_set_up)
            return;
        _calendar_set_up = true;
        QCalendarWidget* calendar = calendarWidget();
        calendar->setObjectName("replySpecificCalendar");
        // Each side gets 10 of margin here and 10 of padding below, so the minimum grows by 20 a
        // side: a hint of 250 by 180 becomes 290 by 220.
        calendar->setContentsMargins(CALENDAR_MARGINS);
        // A calendar's own size hint leaves its margins out, which would cut off the last week.
        calendar->setMinimumSize(calendar->sizeHint().grownBy(CALENDAR_MARGINS * 2));
        calendar->setStyleSheet("QCalendarWidget { padding: 10px; }");
    }

    bool _calendar_set_up = false;
};

} // namespace

// Each control is made inside the box, where it stays: one made apart and moved in is styled again,
// with all it holds, against the application's whole sheet.
ReplyStartBox::ReplyStartBox(ThemeMode theme, QWidget* parent)
    : QGroupBox("Start From", parent),
      _grid(new QGridLayout(this)),
      _all_data(new QCheckBox("All available server data", this)),
      _choices(new QButtonGroup(this)) {
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    _grid->setHorizontalSpacing(BUTTON_SPACING);
    _grid->setVerticalSpacing(DIALOG_SPACING);
    _grid->addWidget(make_icon("reply_all_data", theme, this), 0, 0);
    _grid->addWidget(_all_data, 0, 1, 1, 2);
    _grid->addWidget(rule, 1, 0, 1, 3);

    // Each editor comes after its choice, in the order that Tab goes through them.
    int row = _add_choice(theme, "reply_dt", ReplyStartMode::DateTime, "Specific date && time");
    _date_time = new DateTimeEditor(this);
    _add_editor(row, _date_time);
    for (const CountChoice& choice : COUNT_CHOICES) {
        row = _add_choice(theme, choice.icon, choice.mode, choice.label);
        QSpinBox* count = make_spin_box(choice.range, COUNT_WIDTH, this);
        count->setAlignment(Qt::AlignCenter);
        _counts[choice.mode] = count;
        _add_editor(row, count);
    }
    _grid->setColumnStretch(1, 1);
    // `rowCount()` is the index just past the last row, so an empty row takes up the spare height
    // and the choices stay together at the top.
    _grid->setRowStretch(_grid->rowCount(), 1);
    // Comes last, since it needs the buttons and editors made above. It also leaves one radio
    // button checked, which `start_cfg` relies on.
    show_start({});
}

ReplyStart ReplyStartBox::start_cfg() const {
    if (_all_data->isChecked())
        return {.mode = ReplyStartMode::AllData};
    // The group is exclusive, so once a button is checked the user can only move the choice, and
    // the id is always that of a real mode.
    const auto mode = static_cast<ReplyStartMode>(_choices->checkedId());
    if (mode == ReplyStartMode::DateTime)
        return {mode, date_time_text(_date_time->dateTime(), REPLY_DATETIME_FORMAT)};
    return {.mode = mode, .n = _counts.at(mode)->value()};
}

void ReplyStartBox::show_start(const ReplyStart& start) {
    const bool all_data = start.mode == ReplyStartMode::AllData;
    // No radio button stands for all data. Days is checked instead, so that a choice is ready when
    // the user unticks the box; `start.n` then goes to the days editor.
    const ReplyStartMode mode = all_data ? ReplyStartMode::DaysBefore : start.mode;
    _all_data->setChecked(all_data);
    _choices->button(std::to_underlying(mode))->setChecked(true);
    // A text that does not parse gives an invalid date, which the editor ignores, keeping the one
    // it had.
    if (mode == ReplyStartMode::DateTime)
        _date_time->setDateTime(QDateTime::fromString(start.datetime, REPLY_DATETIME_FORMAT));
    else
        _counts.at(mode)->setValue(start.n);
}

// Every editor is reset here, because `show_start` writes only to that of the mode it shows. It
// runs last, so its own value wins in that editor.
void ReplyStartBox::clear(EpochSeconds now) {
    _date_time->setDateTime(QDateTime::fromSecsSinceEpoch(now));
    for (const CountChoice& choice : COUNT_CHOICES)
        _counts.at(choice.mode)->setValue(choice.range.default_value);
    show_start({});
}

int ReplyStartBox::_add_choice(ThemeMode theme, const QString& icon, ReplyStartMode mode,
                               const QString& label) {
    QLabel* shown_icon = make_icon(icon, theme, this);
    auto* choice = new QRadioButton(label, this);
    _choices->addButton(choice, std::to_underlying(mode));

    // Read before anything is added, the row count is the next free row. The check box and the
    // line take rows 0 and 1, so the first choice gets row 2 and the last one row 5.
    const int row = _grid->rowCount();
    _grid->addWidget(shown_icon, row, 0);
    _grid->addWidget(choice, row, 1);
    // `toggled` carries true when the box is ticked, which is just what `setDisabled` takes. It
    // fires only on a change, and the box starts unticked with the widgets enabled, so the two
    // agree from the start.
    for (QWidget* widget : std::initializer_list<QWidget*>{shown_icon, choice})
        connect(_all_data, &QCheckBox::toggled, widget, &QWidget::setDisabled);
    return row;
}

void ReplyStartBox::_add_editor(int row, QWidget* editor) {
    _grid->addWidget(editor, row, 2, Qt::AlignRight);
    connect(_all_data, &QCheckBox::toggled, editor, &QWidget::setDisabled);
}

} // namespace morvane
