// The small floating bar through which the trader steers a chart's replay. It only emits; the chart
// decides what each button does.
#pragma once

#include <QFrame>
#include <map>

class QLabel;
class QToolButton;

namespace morvane {

class ReplayControls : public QFrame {
    Q_OBJECT

public:
    // Flags that make it a window are best given here: a bar made a window later is styled again.
    explicit ReplayControls(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Checks the button of that speed, and none for another value.
    void set_speed(int speed);
    void set_playing(bool playing);
    // "Ready" for an empty text.
    void set_status_text(const QString& text);

    QString status_text() const;
    bool is_playing_shown() const;
    int checked_speed() const;

Q_SIGNALS:
    void prev_requested();
    void next_requested();
    void play_pause_requested();
    void close_requested();
    void speed_requested(int speed);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QToolButton* _button(const QString& text);

    std::map<int, QToolButton*> _speed_buttons;
    QToolButton* _play = nullptr;
    QLabel* _status = nullptr;
    bool _dragging = false;
    QPoint _drag_origin;
    QPoint _position_at_press;
};

} // namespace morvane
