// The drop-downs of the plan editors, which look like fields but take no typing.
#pragma once

#include "base/theming/ui/better_combo_box.h"

#include <QLineEdit>

namespace morvane {

inline BetterComboBox* make_fixed_list_combo(Qt::Alignment alignment = Qt::AlignCenter,
                                             QWidget* parent = nullptr) {
    auto* combo = new BetterComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setAlignment(alignment);
    return combo;
}

} // namespace morvane
