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
    explicit ReplyStartBox(ThemeMode theme, QWidget* parent = nullptr);

    ReplyStart start_cfg() const;
    // The editors of the other modes keep their values.
    void show_start(const ReplyStart& start);
    void clear(EpochSeconds now);

private:
    // The icon and button of a mode, on a new row; returns the row.
    int _add_choice(ThemeMode theme, const QString& icon, ReplyStartMode mode,
                    const QString& label);
    // The mode's editor, beside its button.
    void _add_editor(int row, QWidget* editor);

    QGridLayout* _grid;
    QCheckBox* _all_data;
    QButtonGroup* _choices; // A button's id is its mode.
    QDateTimeEdit* _date_time;
    std::map<ReplyStartMode, QSpinBox*> _counts;
};

} // namespace morvane
