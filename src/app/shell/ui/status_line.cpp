/*
 * Keeps a row of labels in a status bar up to date with connection states, the feed's speed and
 * chart diagnostics. The constructor creates each label once through one of two helpers; after
 * that the show methods only overwrite text, colour and tooltip, so a label created hidden stays
 * hidden however often it is updated. A mouse press on the speed label reaches the bar through an
 * event filter and leaves it as a signal.
 */
#include "app/shell/ui/status_line.h"

#include "app/shell/connection_states.h"
#include "base/core/text.h"
#include "data/loading/chart_diagnostics.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>

namespace morvane {
namespace {

constexpr int LINE_HEIGHT = 18;
constexpr bool SHOWN = true;
constexpr bool HIDDEN = false;

const char* state_color(ServerStatus state) {
    // Any state other than Connected or Connecting falls through to the red colour.
    if (state == ServerStatus::Connected)
        return "#16C172";
    return state == ServerStatus::Connecting ? "#F59E0B" : "#FF5A52";
}

void show_state(QLabel& label, ServerStatus state) {
    label.setText(connection_state_text(state));
    label.setStyleSheet(format_text("color: {}; font-weight: 800;", state_color(state)));
}

void show_text(QLabel& label, const LabelText& text) {
    label.setText(text.text);
    label.setToolTip(text.tooltip);
}

} // namespace

// The fields are initialised in the order the header declares them, and each helper adds its label
// to the bar, so that order is also the order on screen.
StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent),
      _data_server(_add_connection("Data-server :", "dataServerState", SHOWN)),
      _proxy_server(_add_connection(" | Proxy-server :", "proxyServerState", HIDDEN)),
      _meta_trader(_add_connection(" | Meta Trader :", "metaTraderState", HIDDEN)),
      _speed(_add_permanent("-/-", "feedSpeed", SHOWN)),
      _chart_source(_add_permanent({}, "chartSource", HIDDEN)),
      _chart_diagnostics(_add_permanent({}, "chartDiagnostics", HIDDEN)) {
    setSizeGripEnabled(false);
    setFixedHeight(LINE_HEIGHT);
    setContentsMargins(6, 0, 6, 0);
    setStyleSheet("QLabel { font-size: 11px; }");
    _speed->setCursor(Qt::PointingHandCursor);
    _speed->installEventFilter(this);
}

void StatusLine::show_connection_states(const ConnectionStates& states) {
    show_state(*_data_server, states.data_server());
    show_state(*_proxy_server, states.proxy_server());
    show_state(*_meta_trader, states.meta_trader());
}

void StatusLine::show_speed(const QString& text) {
    _speed->setText(text);
}

void StatusLine::show_chart_diagnostics(const LabelText& source, const LabelText& diagnostics) {
    show_text(*_chart_source, source);
    show_text(*_chart_diagnostics, diagnostics);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
    // Everything but a press on the speed label goes on to the base class; returning true for the
    // press keeps it from the label itself.
    if (watched != _speed || event->type() != QEvent::MouseButtonPress)
        return QStatusBar::eventFilter(watched, event);
    Q_EMIT speed_pressed();
    return true;
}

QLabel* StatusLine::_add_connection(const QString& title, const QString& object_name, bool shown) {
    auto* state = new QLabel;
    state->setObjectName(object_name);
    for (QLabel* label : {new QLabel(title), state}) {
        addWidget(label);
        // Shown only after addWidget has given the label a parent, since a visible label without
        // one would open as its own window.
        label->setVisible(shown);
    }
    return state;
}

QLabel* StatusLine::_add_permanent(const QString& text, const QString& object_name, bool shown) {
    auto* label = new QLabel(text);
    label->setObjectName(object_name);
    addPermanentWidget(label);
    label->setVisible(shown);
    return label;
}

} // namespace morvane
