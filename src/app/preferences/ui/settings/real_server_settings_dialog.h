// Chooses which lines of the broker's quote the charts show, and their colours.
#pragma once

#include "data/settings/real_server_settings.h"

#include <QDialog>

class QCheckBox;

namespace morvane {

class ColorButton;

class RealServerSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit RealServerSettingsDialog(const RealServerSettings& settings,
                                      QWidget* parent = nullptr);

    RealServerSettings settings() const;

private:
    QCheckBox* _show_ask;
    QCheckBox* _show_bid;
    ColorButton* _ask_color;
    ColorButton* _bid_color;
    QCheckBox* _apply_bid_color;
};

} // namespace morvane
