// The dialog for what the floating panel has no room for: texts, fonts and levels. It changes no
// drawing itself.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/drawings/edit/update_policy.h"

#include <QDialog>

namespace morvane::drawings {

class PropertiesForm;

// False for the kinds that have nothing to edit here, and for an automatic risk/reward box.
bool has_properties_dialog(const DrawingShape& shape);

class DrawingPropertiesDialog : public QDialog {
    Q_OBJECT

public:
    DrawingPropertiesDialog(const DrawingShape& shape, ThemeMode theme, QWidget* parent = nullptr);

    // What to apply to the drawing once the dialog was accepted.
    ShapeUpdate result_payload() const;

private:
    PropertiesForm* _form;
};

} // namespace morvane::drawings
