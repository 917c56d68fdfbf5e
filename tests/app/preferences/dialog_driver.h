// Works dialogs as a user would, also those that block.
#pragma once

#include "data/loading/loading_host.h"
#include "data/storage/candle_store.h"
#include "data/storage/database.h"
#include "support/child_widget.h"
#include "support/testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QTimer>

namespace morvane {

// The first button in sight with this text.
inline void click(const QWidget& parent, const QString& text) {
    for (QAbstractButton* button : parent.findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisibleTo(&parent))
            return button->click();
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Runs `work` in the next dialog that blocks, and rejects the dialog if it is still open then.
template <class Dialog = QDialog, class Work>
void in_next_dialog(Work work) {
    QTimer::singleShot(0, [work] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        work(*dialog);
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->reject();
    });
}

inline void pick_color(const QWidget& parent, const QString& caption, const QColor& color) {
    in_next_dialog<QColorDialog>([color](QColorDialog& chooser) {
        chooser.setCurrentColor(color);
        chooser.accept();
    });
    click(parent, caption);
}

inline void run_sql(CandleStore& store, const char* script) {
    store.database().write([script](Sql& sql) { sql.run_script(script); }).value();
}

// Says yes to every question.
class RecordedPrompts final : public UserPrompts {
public:
    bool confirm(const QString&, const QString&) override { return true; }
    void warn(const QString& title, const QString& text) override { shown << title + ": " + text; }
    void inform(const QString& title, const QString& text) override { warn(title, text); }

    QStringList shown;
};

} // namespace morvane
