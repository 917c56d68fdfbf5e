/*
 * Shows a message box without waiting for the answer: the call returns at once, so the box lives
 * on the heap and deletes itself when closed.
 */
#include "trading/accounts/ui/account_message_box.h"

#include <QLabel>
#include <QMessageBox>

namespace morvane {

void show_account_message(QWidget* parent, bool warning, const QString& title, const QString& text,
                          const QString& informative, const QString& details) {
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information,
                                title.isEmpty() ? QString("Message") : title, text, QMessageBox::Ok,
                                parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!informative.isEmpty()) {
        box->setInformativeText(informative);
        // The format set on the box does not cover this label, which exists only once the
        // informative text is set and is found by Qt's internal name.
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel"))
            label->setTextFormat(Qt::PlainText);
    }
    if (!details.isEmpty())
        box->setDetailedText(details);
    box->open();
}

} // namespace morvane
