#include "app/preferences/ui/plans/reply_start_box.h"

#include "app/preferences/ui/form_parts.h"
#include "base/core/date_text.h"
#include "base/theming/icons.h"
#include "base/theming/ui/form_widgets.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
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

constexpr CountChoice COUNT_CHOICES[] = {
    {ReplyStartMode::DaysBefore, "reply_days", "N day(s) before", {"days", 1, 1, 3650}},
    {ReplyStartMode::WeeksBefore, "reply_weeks", "N week(s) before", {"weeks", 1, 1, 520}},
    {ReplyStartMode::MonthsBefore, "reply_months", "N month(s) before", {"months", 1, 1, 240}},
};

QLabel* make_icon(const QString& name, ThemeMode theme) {
    auto* label = new QLabel;
    label->setPixmap(themed_icon(name, theme).pixmap(ICON_SIZE));
    return label;
}

QDateTimeEdit* make_date_time_editor() {
    auto* editor = new PopupDateEdit<QDateTimeEdit>;
    editor->setObjectName("replySpecificDateTime");
    editor->setDisplayFormat(REPLY_DATETIME_FORMAT);

    QCalendarWidget* calendar = editor->calendarWidget();
    calendar->setObjectName("replySpecificCalendar");
    calendar->setContentsMargins(CALENDAR_MARGINS);
    // A calendar's own size hint leaves its margins out, which would cut off the last week.
    calendar->setMinimumSize(calendar->sizeHint().grownBy(CALENDAR_MARGINS * 2));
    calendar->setStyleSheet("QCalendarWidget { padding: 10px; }");
    return editor;
}

} // namespace

ReplyStartBox::ReplyStartBox(ThemeMode theme)
    : QGroupBox("Start From"),
      _grid(new QGridLayout(this)),
      _all_data(new QCheckBox("All available server data")),
      _choices(new QButtonGroup(this)),
      _date_time(make_date_time_editor()) {
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    _grid->setHorizontalSpacing(BUTTON_SPACING);
    _grid->setVerticalSpacing(DIALOG_SPACING);
    _grid->addWidget(make_icon("reply_all_data", theme), 0, 0);
    _grid->addWidget(_all_data, 0, 1, 1, 2);
    _grid->addWidget(rule, 1, 0, 1, 3);

    _add_choice(make_icon("reply_dt", theme), ReplyStartMode::DateTime, "Specific date && time",
                _date_time);
    for (const CountChoice& choice : COUNT_CHOICES) {
        QSpinBox* count = make_spin_box(choice.range, COUNT_WIDTH);
        count->setAlignment(Qt::AlignCenter);
        _counts[choice.mode] = count;
        _add_choice(make_icon(choice.icon, theme), choice.mode, choice.label, count);
    }
    _grid->setColumnStretch(1, 1);
    _grid->setRowStretch(_grid->rowCount(), 1);
    show_start({});
}

ReplyStart ReplyStartBox::start_cfg() const {
    if (_all_data->isChecked())
        return {.mode = ReplyStartMode::AllData};
    const auto mode = static_cast<ReplyStartMode>(_choices->checkedId());
    if (mode == ReplyStartMode::DateTime)
        return {mode, date_time_text(_date_time->dateTime(), REPLY_DATETIME_FORMAT)};
    return {.mode = mode, .n = _counts.at(mode)->value()};
}

void ReplyStartBox::show_start(const ReplyStart& start) {
    const bool all_data = start.mode == ReplyStartMode::AllData;
    const ReplyStartMode mode = all_data ? ReplyStartMode::DaysBefore : start.mode;
    _all_data->setChecked(all_data);
    _choices->button(std::to_underlying(mode))->setChecked(true);
    if (mode == ReplyStartMode::DateTime)
        _date_time->setDateTime(QDateTime::fromString(start.datetime, REPLY_DATETIME_FORMAT));
    else
        _counts.at(mode)->setValue(start.n);
}

void ReplyStartBox::clear(EpochSeconds now) {
    _date_time->setDateTime(QDateTime::fromSecsSinceEpoch(now));
    for (const CountChoice& choice : COUNT_CHOICES)
        _counts.at(choice.mode)->setValue(choice.range.default_value);
    show_start({});
}

void ReplyStartBox::_add_choice(QWidget* icon, ReplyStartMode mode, const QString& label,
                                QWidget* editor) {
    auto* choice = new QRadioButton(label);
    _choices->addButton(choice, std::to_underlying(mode));

    const int row = _grid->rowCount();
    _grid->addWidget(icon, row, 0);
    _grid->addWidget(choice, row, 1);
    _grid->addWidget(editor, row, 2, Qt::AlignRight);
    for (QWidget* widget : std::initializer_list<QWidget*>{icon, choice, editor})
        connect(_all_data, &QCheckBox::toggled, widget, &QWidget::setDisabled);
}

} // namespace morvane
