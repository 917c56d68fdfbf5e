// Chooses which lines of the broker's quote the charts show, and their colours.
#pragma once

#include "data/settings/real_server_settings.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace morvane {

class StateRepository;
class StatusMessages;

class RealServerSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // Starts from what `state` holds.
    RealServerSettingsDialog(StateRepository& state, StatusMessages& status,
                             QWidget* parent = nullptr);

    RealServerSettings settings() const;

    // What OK does: writes the choice and closes, telling the trader when a write failed.
    void save();

private:
    void _choose_color(QPushButton* button, const QString& title);
    void _show_colors();

    StateRepository& _state;
    StatusMessages& _status;
    QCheckBox* _show_ask;
    QCheckBox* _show_bid;
    QPushButton* _ask_color;
    QPushButton* _bid_color;
    QCheckBox* _apply_bid_color;
    QString _ask;
    QString _bid;
};

} // namespace morvane
