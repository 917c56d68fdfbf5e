// The toolkit's standard colour dialog, as every colour button opens it.
//
// The dialog keeps the user's custom colours in the toolkit's settings file, and writes and syncs
// that file whenever a dialog is destroyed after a custom colour was added: on a busy disk the
// window would stop for half a second at a Cancel. So one dialog serves every request and lives
// as long as the application, and the custom colours are saved, synced as before, on a thread of
// their own as soon as the dialog closes.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QString>
#include <functional>

class QWidget;

namespace morvane {

// As QColorDialog::getColor: waits for the user, and gives an invalid colour when cancelled.
QColor choose_color(const QColor& initial, QWidget* parent, const QString& title,
                    QColorDialog::ColorDialogOptions options = {});

// Opens the dialog modal to `parent`'s window and returns at once; `chosen` hears the colour if
// the user accepts one, unless `parent` is gone by then.
void open_color_chooser(const QColor& initial, QWidget& parent, const QString& title,
                        std::function<void(const QColor&)> chosen);

} // namespace morvane
