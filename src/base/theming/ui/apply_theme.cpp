#include "base/theming/ui/apply_theme.h"

#include "base/theming/palette.h"
#include "base/theming/style_sheet.h"
#include "base/theming/theme_record.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmapCache>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <utility>
#include <vector>

namespace morvane {
namespace {

constexpr const char* THEME_PROPERTY = "theme";
constexpr const char* OWNER_RESTYLES_PROPERTY = "restyledByOwner";

// A label takes the colour of its links from the palette only when it is given its text.
void recolor_links(QLabel& label) {
    const QString text = label.text();
    if (!text.contains("<a "))
        return;
    label.clear();
    label.setText(text);
}

void restyle(QWidget& widget) {
    widget.style()->polish(&widget);
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(&widget, &change);
    if (auto* label = qobject_cast<QLabel*>(&widget))
        recolor_links(*label);
    widget.update();
}

// Notes the widgets that a style change reached, and restyles those left behind hidden when they
// are next shown.
class Restyles : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange) {
            if (noting)
                done.insert(watched);
        } else if (event->type() == QEvent::Show && stale.contains(watched)) {
            // Its owner restyles it when it comes into sight.
            if (watched->property(OWNER_RESTYLES_PROPERTY).toBool())
                return false;
            stale.remove(watched);
            // A widget noted here may have been deleted since, and its address taken by another
            // object: only a widget is restyled, and restyling another is harmless.
            if (watched->isWidgetType())
                restyle(*static_cast<QWidget*>(watched));
            stop_if_done();
        }
        return false;
    }

    void stop_if_done() {
        if (stale.isEmpty())
            QCoreApplication::instance()->removeEventFilter(this);
    }

    // While others restyle for a switch.
    bool noting = false;
    QSet<QObject*> done;
    // Polished, hidden, and not restyled since the last switch.
    QSet<QObject*> stale;
};

Restyles& restyles() {
    static auto* const restyles = new Restyles;
    return *restyles;
}

// Parents first, so that each widget's palette and font are worked out from the new ones.
void collect_tree(QWidget& widget, Restyles& restyles, std::vector<QPointer<QWidget>>& shown) {
    if (widget.testAttribute(Qt::WA_WState_Polished) && !restyles.done.contains(&widget)) {
        if (widget.isVisible())
            shown.emplace_back(&widget);
        else
            restyles.stale.insert(&widget);
    }
    for (QObject* child : widget.children()) {
        if (child->isWidgetType())
            collect_tree(*static_cast<QWidget*>(child), restyles, shown);
    }
}

// Restyles the widgets in sight a slice of time at a time, each slice in a turn of the event loop
// of its own, so that a window full of charts answers input throughout. Meanwhile the windows keep
// the picture they had, and show the new mode all at once, in a turn of its own, when every widget
// is restyled.
class ShownRestyles : public QObject {
public:
    void start(std::vector<QPointer<QWidget>> widgets) {
        finish();
        _widgets = std::move(widgets);
        _next = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                window->installEventFilter(this);
                _held.emplace_back(window);
            }
        }
        // Not in the turn that switched, which has restyled the rest of the window already.
        _later(&ShownRestyles::_step);
    }

    bool busy() const { return !_held.empty(); }

    // Restyles at once what is left, and lets the windows paint.
    void finish() {
        ++_generation;
        _restyle(std::chrono::milliseconds::max());
        _release();
    }

    // Holds back the paints of the windows until every widget is restyled.
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::UpdateRequest;
    }

private:
    static constexpr std::chrono::milliseconds SLICE{25};

    void _restyle(std::chrono::milliseconds slice) {
        QElapsedTimer spent;
        spent.start();
        while (_next < _widgets.size() && std::chrono::milliseconds(spent.elapsed()) < slice) {
            if (QWidget* widget = _widgets[_next++])
                restyle(*widget);
        }
    }

    void _step() {
        _restyle(SLICE);
        _later(_next < _widgets.size() ? &ShownRestyles::_step : &ShownRestyles::_release);
    }

    void _release() {
        _widgets.clear();
        _next = 0;
        for (const QPointer<QWidget>& window : std::exchange(_held, {})) {
            if (!window)
                continue;
            window->removeEventFilter(this);
            // The requests held back leave Qt waiting for one to come.
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        }
    }

    void _later(void (ShownRestyles::*next)()) {
        QTimer::singleShot(0, this, [this, next, generation = _generation] {
            // A later switch has finished this one already.
            if (generation == _generation)
                (this->*next)();
        });
    }

    std::vector<QPointer<QWidget>> _widgets;
    std::size_t _next = 0;
    std::vector<QPointer<QWidget>> _held;
    // Counts the switches finished at once, whose turns still to come are void.
    int _generation = 0;
};

ShownRestyles& shown_restyles() {
    static auto* const restyles = new ShownRestyles;
    return *restyles;
}

void first_theme(QApplication& application, ThemeMode mode) {
    QApplication::setStyle("Fusion");
    // Fusion keeps what it draws in the pixmap cache under a name that holds the palette's key,
    // and under a style sheet each control has a palette of its own. Every control ever built
    // would leave a name behind that neither clearing nor evicting releases, so memory would grow
    // with each workspace switch. The controls are cheap to draw afresh, and what the program draws
    // for itself keeps its own caches, the sheet's images included (`style_images.h`).
    QPixmapCache::setCacheLimit(0);
    QApplication::setFont(interface_font());
    const QPalette palette = palette_for(mode);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    application.setStyleSheet(style_sheet_for(mode));
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            recolor_links(*label);
        widget->update();
    }
}

void switch_theme(QApplication& application, ThemeMode mode,
                  const std::function<void()>& restyle_others, bool in_steps) {
    shown_restyles().finish();
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->property(SHEET_MODE_PROPERTY).isValid())
            widget->setProperty(SHEET_MODE_PROPERTY, theme_mode_name(mode));
    }
    const QPalette palette = palette_for(mode);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    // Forgets what was worked out for every widget, so that Qt has nothing to restyle for the new
    // sheet.
    QApplication::style()->unpolish(&application);
    application.setStyleSheet(style_sheet_for(mode));

    Restyles& watch = restyles();
    watch.done.clear();
    watch.stale.clear();
    application.installEventFilter(&watch);
    watch.noting = true;
    if (restyle_others)
        restyle_others();
    watch.noting = false;
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        collect_tree(*widget, watch, shown);
    watch.done.clear();
    shown_restyles().start(std::move(shown));
    if (!in_steps)
        shown_restyles().finish();
    if (watch.stale.isEmpty())
        application.removeEventFilter(&watch);
}

void apply(QApplication& application, ThemeMode mode, const std::function<void()>& restyle_others,
           bool in_steps) {
    const QVariant applied = application.property(THEME_PROPERTY);
    if (applied.toString() == theme_mode_name(mode)) {
        if (restyle_others)
            restyle_others();
        return;
    }
    application.setProperty(THEME_PROPERTY, theme_mode_name(mode));
    if (applied.isValid()) {
        switch_theme(application, mode, restyle_others, in_steps);
    } else {
        first_theme(application, mode);
        if (restyle_others)
            restyle_others();
    }
    record_theme(mode);
}

} // namespace

void apply_theme(QApplication& application, ThemeMode mode) {
    apply(application, mode, {}, false);
}

void apply_theme(QApplication& application, ThemeMode mode,
                 const std::function<void()>& restyle_others) {
    apply(application, mode, restyle_others, false);
}

void switch_theme_in_steps(QApplication& application, ThemeMode mode,
                           const std::function<void()>& restyle_others) {
    apply(application, mode, restyle_others, true);
}

bool theme_switch_in_progress() {
    return shown_restyles().busy();
}

bool restyle_waits_for_show(const QWidget& widget) {
    const QSet<QObject*>& stale = restyles().stale;
    return !stale.isEmpty() && stale.contains(const_cast<QWidget*>(&widget));
}

void leave_restyle_to_owner(QWidget& widget) {
    widget.setProperty(OWNER_RESTYLES_PROPERTY, true);
    for (QWidget* inside : widget.findChildren<QWidget*>())
        inside->setProperty(OWNER_RESTYLES_PROPERTY, true);
}

bool restyle_left_behind(QWidget& widget) {
    Restyles& watch = restyles();
    if (watch.stale.isEmpty())
        return false;
    bool restyled = false;
    // Parents first, as a switch restyles them.
    const auto visit = [&](QWidget& each, const auto& self) -> void {
        if (watch.stale.remove(&each)) {
            restyle(each);
            restyled = true;
        }
        for (QObject* child : each.children()) {
            if (child->isWidgetType())
                self(*static_cast<QWidget*>(child), self);
        }
    };
    visit(widget, visit);
    watch.stop_if_done();
    return restyled;
}

void set_sheet_for_both_modes(QWidget& widget, const QString& sheet, ThemeMode mode) {
    const QString name = theme_mode_name(mode);
    const bool new_mode = widget.property(SHEET_MODE_PROPERTY).toString() != name;
    widget.setProperty(SHEET_MODE_PROPERTY, name);
    // Setting a sheet, even the same one, restyles the widget and all inside it.
    if (new_mode || sheet != widget.styleSheet())
        widget.setStyleSheet(sheet);
}

void release_style_sheet_caches(QApplication& application) {
    if (QStyle* style = QApplication::style(); style && !application.styleSheet().isEmpty())
        style->unpolish(&application);
}

ThemeMode applied_theme_mode() {
    return theme_mode_from_text(qApp->property(THEME_PROPERTY).toString());
}

} // namespace morvane
