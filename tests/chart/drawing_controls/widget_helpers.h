// Finds the controls and dialogs of the widgets under test, and answers them as a user would.
#pragma once

#include "support/child_widget.h"
#include "support/testing.h"

#include <QColorDialog>
#include <QListView>

namespace morvane::test {

// Null when none is open.
template <class Dialog>
Dialog* open_dialog(const QWidget& owner) {
    for (Dialog* dialog : owner.findChildren<Dialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

inline void pick_color(QWidget& swatch, const QColor& color, bool accept = true) {
    QTest::mouseClick(&swatch, Qt::LeftButton);
    auto* dialog = open_dialog<QColorDialog>(swatch);
    ASSERT_TRUE(dialog);
    dialog->setCurrentColor(color);
    if (accept)
        dialog->accept();
    else
        dialog->reject();
}

inline QRect row_rect(const QListView& list, int row) {
    return list.visualRect(list.model()->index(row, 0));
}

inline QPoint delete_icon_of(const QListView& list, int row) {
    return {row_rect(list, row).right() - 15, row_rect(list, row).center().y()};
}

} // namespace morvane::test
