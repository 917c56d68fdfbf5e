/*
 * Drives the colour dialog through its two entries: choose_color, which returns a colour once the
 * dialog closes, and open_color_chooser, which hands the colour to a callback. open_chooser finds
 * the visible dialog among the owner's children, so the tests can act on it as a user would.
 * Because choose_color blocks, those steps are queued with a zero timer first and run in the event
 * loop that the call spins.
 */
#include "base/core/files.h"
#include "base/theming/ui/color_chooser.h"
#include "support/disk_syncs.h"
#include "support/testing.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace morvane {
namespace {

QColorDialog* open_chooser(const QWidget& owner) {
    for (QColorDialog* dialog : owner.findChildren<QColorDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The button is found by its English text, and it stores the current colour, which therefore has
// to be set first.
void add_to_custom_colors(QColorDialog& dialog, const QColor& color) {
    dialog.setCurrentColor(color);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().contains("Custom"))
            button->click();
    }
}

QByteArray saved_settings() {
    return read_file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     "/QtProject.conf")
        .value_or(QByteArray());
}

// The dialog syncs its settings file when it is destroyed after a custom colour was added, which
// on a busy disk kept the window waiting at each Cancel.
TEST(ColorChooser, ACustomColourIsSavedWithoutTheWindowWaitingForTheDisk) {
    QWidget owner;
    owner.show();
    for (const QColor& custom : {QColor("#123456"), QColor("#654321")}) {
        QTimer::singleShot(0, &owner, [&] {
            QColorDialog* dialog = open_chooser(owner);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Level Color");
            add_to_custom_colors(*dialog, custom);
            dialog->reject();
        });
        // The count is this thread's own, so a sync done on another thread does not raise it.
        const int syncs = disk_syncs_on_this_thread();
        EXPECT_FALSE(choose_color(Qt::white, &owner, "Level Color").isValid());
        EXPECT_EQ(disk_syncs_on_this_thread(), syncs);

        // The file may be written after the call returns. The colour is looked for as a decimal
        // number: #123456 with full alpha is 4279383126.
        EXPECT_TRUE(wait_until([&] {
            return saved_settings().contains(QByteArray::number(custom.rgba()));
        })) << saved_settings().toStdString();
    }
}

TEST(ColorChooser, TheOpenDialogTellsTheAcceptedColourToItsOwnerOnly) {
    QWidget owner;
    owner.show();
    QStringList chosen;
    const auto ask = [&] {
        open_color_chooser(QColor("#ffffff"), owner, "Choose Color",
                           [&](const QColor& color) { chosen << color.name(); });
    };

    ask();
    QColorDialog* dialog = open_chooser(owner);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->setCurrentColor(QColor("#336699"));
    dialog->accept();
    ask();
    ASSERT_TRUE(wait_until([&] { return open_chooser(owner) != nullptr; }));
    open_chooser(owner)->reject();
    EXPECT_EQ(chosen, QStringList{"#336699"});

    // An owner that goes while its dialog is open takes the dialog with it; the next asks anew.
    {
        QWidget gone;
        gone.show();
        open_color_chooser(Qt::red, gone, "Choose Color", [&](const QColor&) { chosen << "gone"; });
        ASSERT_TRUE(open_chooser(gone));
    }
    // The dialog is accepted untouched, so the colour it was opened with comes back.
    QTimer::singleShot(0, &owner, [&] { open_chooser(owner)->accept(); });
    EXPECT_EQ(choose_color(QColor("#abcdef"), &owner, "Choose Color").name(), "#abcdef");
    EXPECT_EQ(chosen, QStringList{"#336699"});
}

} // namespace
} // namespace morvane
