// The thin line at the bottom of the window: the data server's state and the feed's speed.
#pragma once

#include <QStatusBar>

class QLabel;

namespace morvane {

class ConnectionStates;
struct LabelText;

// The trade connection's and the chart diagnostics' labels are kept up to date but not shown.
class StatusLine : public QStatusBar {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    void show_connection_states(const ConnectionStates& states);
    void show_speed(const QString& text);
    void show_chart_diagnostics(const LabelText& source, const LabelText& diagnostics);

Q_SIGNALS:
    void speed_pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* _add_connection(const QString& title, const QString& object_name, bool shown);
    QLabel* _add_permanent(const QString& text, const QString& object_name, bool shown);

    QLabel* _data_server;
    QLabel* _proxy_server;
    QLabel* _meta_trader;
    QLabel* _speed;
    QLabel* _chart_source;
    QLabel* _chart_diagnostics;
};

} // namespace morvane
