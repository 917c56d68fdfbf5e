// A drop-down for picking from a fixed list. Made editable, it looks like a field but takes no
// typing, and a click anywhere on it opens the list once.
#pragma once

#include <QComboBox>
#include <QDeadlineTimer>
#include <optional>

namespace morvane {

class BetterComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit BetterComboBox(QWidget* parent = nullptr);

    // Hides QComboBox::setEditable, which is not virtual: call it on this type.
    void setEditable(bool editable);

    void showPopup() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _request_show_popup(const QMouseEvent& press);
    bool _ends_opening_click(const QEvent& event);
    void _apply_popup_theme();
    void _position_popup();

    bool _opening = false;
    QDeadlineTimer _repeat_guard;
    std::optional<QPointF> _opening_press;
};

} // namespace morvane
