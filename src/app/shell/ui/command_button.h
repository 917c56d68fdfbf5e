// Lets a button with a look of its own stand for an action.
#pragma once

class QAbstractButton;
class QAction;

namespace morvane {

// A click triggers the action, and the button is enabled while the action is.
void follow_action(QAbstractButton& button, QAction& action);

} // namespace morvane
