#include "base/theming/ui/apply_theme.h"

#include "base/theming/palette.h"
#include "base/theming/style_sheet.h"
#include "base/theming/theme_record.h"

#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

namespace morvane {
namespace {

constexpr const char* THEME_PROPERTY = "theme";

// A label takes the colour of its links from the palette only when it is given its text.
void recolor_links(QLabel& label) {
    const QString text = label.text();
    if (!text.contains("<a "))
        return;
    label.clear();
    label.setText(text);
}

bool sheets_held_aside = false;

} // namespace

struct OwnStyleSheetsAside::Held {
    std::vector<std::pair<QPointer<QWidget>, QString>> sheets;
};

OwnStyleSheetsAside::OwnStyleSheetsAside() {
    if (std::exchange(sheets_held_aside, true))
        return;
    _held = std::make_unique<Held>();
    for (QWidget* widget : QApplication::allWidgets()) {
        if (QString sheet = widget->styleSheet(); !sheet.isEmpty())
            _held->sheets.emplace_back(widget, std::move(sheet));
    }
    for (const auto& [widget, sheet] : _held->sheets) {
        if (widget)
            widget->setStyleSheet({});
    }
}

OwnStyleSheetsAside::~OwnStyleSheetsAside() {
    if (!_held)
        return;
    sheets_held_aside = false;
    for (const auto& [widget, sheet] : _held->sheets) {
        if (widget && widget->styleSheet().isEmpty())
            widget->setStyleSheet(sheet);
    }
}

void apply_theme(QApplication& application, ThemeMode mode) {
    const QVariant applied = application.property(THEME_PROPERTY);
    if (applied.toString() == theme_mode_name(mode))
        return;
    application.setProperty(THEME_PROPERTY, theme_mode_name(mode));
    const OwnStyleSheetsAside aside;

    // A styled widget holds on to the palette it was polished with; clearing the sheet releases it.
    application.setStyleSheet({});
    if (!applied.isValid()) {
        QApplication::setStyle("Fusion");
        // Fusion keeps what it draws in the pixmap cache under a name that holds the palette's
        // key, and under a style sheet each control has a palette of its own. Every control ever
        // built would leave a name behind that neither clearing nor evicting releases, so memory
        // would grow with each workspace switch. The controls are cheap to draw afresh, and what
        // the program draws for itself keeps its own caches.
        QPixmapCache::setCacheLimit(0);
        QApplication::setFont(interface_font());
    }
    const QPalette palette = palette_for(mode);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    application.setStyleSheet(style_sheet_for(mode));

    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            recolor_links(*label);
        widget->update();
    }
    record_theme(mode);
}

void release_style_sheet_caches(QApplication& application) {
    if (QStyle* style = QApplication::style(); style && !application.styleSheet().isEmpty())
        style->unpolish(&application);
}

ThemeMode applied_theme_mode() {
    return theme_mode_from_text(qApp->property(THEME_PROPERTY).toString());
}

} // namespace morvane
