// The accounts manager's message boxes, whose texts may come from a server and are shown as typed.
#pragma once

#include <QString>

class QWidget;

namespace morvane {

void show_account_message(QWidget* parent, bool warning, const QString& title, const QString& text,
                          const QString& informative = {}, const QString& details = {});

} // namespace morvane
