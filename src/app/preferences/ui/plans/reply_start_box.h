// The group in which the user says where in history a replay plan starts.
#pragma once

#include "base/theming/theme_mode.h"
#include "data/settings/reply_plan.h"

#include <QGroupBox>
#include <map>

class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QGridLayout;
class QSpinBox;

namespace morvane {

class ReplyStartBox : public QGroupBox {
    Q_OBJECT

public:
    explicit ReplyStartBox(ThemeMode theme);

    ReplyStart start_cfg() const;
    // The editors of the other modes keep their values.
    void show_start(const ReplyStart& start);
    void clear(EpochSeconds now);

private:
    void _add_choice(QWidget* icon, ReplyStartMode mode, const QString& label, QWidget* editor);

    QGridLayout* _grid;
    QCheckBox* _all_data;
    QButtonGroup* _choices; // A button's id is its mode.
    QDateTimeEdit* _date_time;
    std::map<ReplyStartMode, QSpinBox*> _counts;
};

} // namespace morvane
