#include "base/theming/ui/color_chooser.h"

#include "base/core/job_thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <array>

namespace morvane {
namespace {

using CustomColors = std::array<QRgb, 16>;

CustomColors custom_colors() {
    CustomColors colors{};
    for (int index = 0; index < static_cast<int>(colors.size()); ++index)
        colors[static_cast<std::size_t>(index)] = QColorDialog::customColor(index).rgba();
    return colors;
}

// Where and as the dialog itself keeps them, so that it reads them back at the next start.
void save_custom_colors(const CustomColors& colors) {
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    for (int index = 0; index < static_cast<int>(colors.size()); ++index)
        settings.setValue("Qt/customColors/" + QString::number(index),
                          colors[static_cast<std::size_t>(index)]);
    // Written to the disk and synced as the settings go out of scope.
}

class ColorChooser {
public:
    // A request while the dialog is open, from another window, gets a dialog of its own.
    QColorDialog* lend(const QColor& initial, QWidget* parent, const QString& title,
                       QColorDialog::ColorDialogOptions options) {
        QColorDialog* dialog = nullptr;
        if (_lent || !_dialog) {
            dialog = new QColorDialog(parent);
        } else {
            dialog = _dialog;
            // Without its window type it would become a plain child widget.
            dialog->setParent(parent, dialog->windowFlags());
            // So that exec() and open() each set the modality of their own.
            dialog->setWindowModality(Qt::NonModal);
        }
        if (!_dialog) {
            _dialog = dialog;
            QObject::connect(dialog, &QObject::destroyed, [this] { _lent = false; });
        }
        if (dialog == _dialog) {
            _lent = true;
            _saved = custom_colors();
        }
        dialog->setWindowTitle(title.isEmpty() ? QColorDialog::tr("Select Color") : title);
        dialog->setOptions(options);
        dialog->setCurrentColor(initial);
        return dialog;
    }

    void give_back(QColorDialog* dialog) {
        if (dialog != _dialog) {
            dialog->deleteLater();
            return;
        }
        dialog->setParent(nullptr, dialog->windowFlags());
        _lent = false;
        if (const CustomColors colors = custom_colors(); colors != _saved) {
            _saved = colors;
            _writes.start([colors] { save_custom_colors(colors); });
        }
    }

    // Before the application goes, while widgets may still be destroyed. The dialog saves the
    // custom colours once more as it goes, after what was asked here.
    ~ColorChooser() {
        _writes.wait();
        delete _dialog.data();
    }

private:
    QPointer<QColorDialog> _dialog;
    bool _lent = false;
    CustomColors _saved{};
    JobThread _writes{"custom colors"};
};

ColorChooser* the_chooser = nullptr;

ColorChooser& chooser() {
    if (!the_chooser) {
        the_chooser = new ColorChooser;
        qAddPostRoutine([] {
            delete the_chooser;
            the_chooser = nullptr;
        });
    }
    return *the_chooser;
}

} // namespace

QColor choose_color(const QColor& initial, QWidget* parent, const QString& title,
                    QColorDialog::ColorDialogOptions options) {
    const QPointer<QColorDialog> dialog = chooser().lend(initial, parent, title, options);
    dialog->exec();
    // The parent, and the dialog with it, may have gone meanwhile.
    if (!dialog)
        return {};
    const QColor chosen = dialog->selectedColor();
    chooser().give_back(dialog);
    return chosen;
}

void open_color_chooser(const QColor& initial, QWidget& parent, const QString& title,
                        std::function<void(const QColor&)> chosen) {
    QColorDialog* dialog = chooser().lend(initial, &parent, title, {});
    const QMetaObject::Connection picked =
        QObject::connect(dialog, &QColorDialog::colorSelected, &parent, std::move(chosen));
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [dialog, picked] {
            QObject::disconnect(picked);
            // Once the dialog has finished closing.
            QTimer::singleShot(0, dialog, [dialog] { chooser().give_back(dialog); });
        },
        Qt::SingleShotConnection);
    dialog->open();
}

} // namespace morvane
