/*
 * Lays out a bar with a grip at each end and shows by the cursor whether it is held: an open hand
 * at rest, a closed one from a left press till the release. The colours come from a style sheet
 * that the owner switches with the theme.
 */
#include "app/shell/ui/docks/dock_grip_title_bar.h"

#include "base/core/text.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace morvane {
namespace {

QLabel* make_grip(const QString& object_name) {
    auto* grip = new QLabel("::");
    grip->setObjectName(object_name);
    // The mouse passes through the label, so a press on a grip arrives at the bar itself.
    grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return grip;
}

} // namespace

DockGripTitleBar::DockGripTitleBar(QWidget* dock) : QWidget(dock) {
    setObjectName("morvaneDockGripTitleBar");
    setCursor(Qt::OpenHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(make_grip("morvaneDockGripLeft"));
    layout->addStretch();
    layout->addWidget(make_grip("morvaneDockGripRight"));
}

void DockGripTitleBar::apply_theme(ThemeMode mode) {
    // Built once, at the first call, with the rules of both modes; later calls only switch the
    // mode.
    static const QString sheet = [] {
        const auto rules = [](const char* color) {
            return format_text(
                "QLabel {{ color: {}; font-weight: 800; font-size: 13px; padding: 0 2px; }}",
                color);
        };
        return sheet_for_both_modes(rules("rgba(255,213,74,220)"), rules("#5c6370"));
    }();
    set_sheet_for_both_modes(*this, sheet, mode);
}

void DockGripTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::ClosedHandCursor);
    event->ignore();
}

void DockGripTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    setCursor(Qt::OpenHandCursor);
    event->ignore();
}

} // namespace morvane
