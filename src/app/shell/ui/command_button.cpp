/*
 * Ties the two by signals alone, which Qt disconnects when either object is destroyed.
 */
#include "app/shell/ui/command_button.h"

#include <QAbstractButton>
#include <QAction>

namespace morvane {

void follow_action(QAbstractButton& button, QAction& action) {
    button.setCursor(Qt::PointingHandCursor);
    // The signal reports later changes only, so the present state is copied first.
    button.setEnabled(action.isEnabled());
    QObject::connect(&action, &QAction::enabledChanged, &button, &QWidget::setEnabled);
    QObject::connect(&button, &QAbstractButton::clicked, &action, &QAction::trigger);
}

} // namespace morvane
