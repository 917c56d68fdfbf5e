// A gallery of the standard controls, for judging a change to the style sheet at a glance.
#pragma once

#include <QDialog>

namespace morvane {

class ThemeShowcaseDialog : public QDialog {
    Q_OBJECT

public:
    explicit ThemeShowcaseDialog(QWidget* parent = nullptr);
};

} // namespace morvane
