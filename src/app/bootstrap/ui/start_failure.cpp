#include "app/bootstrap/ui/start_failure.h"

#include <QMessageBox>

namespace morvane {

void show_start_failure(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace morvane
