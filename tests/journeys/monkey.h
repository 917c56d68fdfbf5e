// Uses a window at random: clicks, drags, the wheel and keys. Input enters where the platform's
// does, so popups, modal dialogs, grabs and shortcuts behave as they do for a user.
#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>

namespace morvane {

class Monkey : public QObject {
public:
    // `between_gestures` lets time pass, and tells whether to go on.
    Monkey(quint32 seed, std::function<bool()> between_gestures)
        : _random(seed), _between_gestures(std::move(between_gestures)) {}

    // Returns when told to stop or when the window was closed, and leaves no dialog open.
    void play(QWidget& window);

    // The classes of the windows that it has used.
    const QSet<QString>& visited() const { return _visited; }

    // A place worth more than its share of gestures: a click there, or a drag by `by`.
    struct Aim {
        QPointer<QWidget> widget;
        QPoint at;
        QPoint by;
    };
    // In this share of gestures the monkey asks `aim` where to go; nothing leaves it to chance.
    void aim_at(int percent, std::function<std::optional<Aim>()> aim) {
        _aim_percent = percent;
        _aim = std::move(aim);
    }
    // What the gesture under way does, for a report.
    const QString& gesture() const { return _gesture; }

private:
    void _step();
    void _leave();
    void _plan_gesture();
    void _plan_drag(QPoint from, QPoint by, Qt::MouseButton button);
    void _plan_key();
    QWidget* _pick_window();
    QWidget* _pick_widget(QWidget& window);
    QPoint _pick_point(QWidget& widget);
    bool _chance(int percent) { return _random.bounded(100) < percent; }

    void _send_mouse(QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::NoButton);
    void _send_wheel(QPoint global, int notches);
    QWindow* _receiver() const;

    QRandomGenerator _random;
    std::function<bool()> _between_gestures;
    QEventLoop _loop;
    QWidget* _main_window = nullptr;
    bool _is_leaving = false;

    std::deque<std::function<void()>> _events; // What is left of the gesture.
    QPointer<QWidget> _window;
    Qt::MouseButtons _buttons;
    Qt::KeyboardModifiers _modifiers;
    int _timestamp_ms = 0;

    QSet<QString> _visited;
    int _aim_percent = 0;
    std::function<std::optional<Aim>()> _aim;
    QString _gesture;

    bool _plan_aimed_gesture();
};

} // namespace morvane
