// The box in a chart's top left corner: order type, the Magic and Parallel tools, Sell, lot size
// and Buy. It decides nothing about trading; the view carries out the tools' gestures.
#pragma once

#include "app/panel/placement_policy.h"
#include "app/panel/trade_ui_state.h"
#include "base/theming/theme_mode.h"

#include <QWidget>

class QButtonGroup;
class QDoubleSpinBox;
class QPushButton;
class QToolButton;

namespace morvane {

enum class TradeTool { Magic, Parallel };

class TradePanel : public QWidget {
    Q_OBJECT

public:
    // Styled in `theme` from the start, so that its controls are not styled a second time.
    explicit TradePanel(ThemeMode theme, QWidget* parent = nullptr);

    TradeUiState trade_ui_state() const { return _state; }
    // Does not emit `trade_ui_changed`.
    void set_trade_ui_state(const TradeUiState& state);

    // The two tools, Sell, the lot size and Buy are disabled until something carries them out.
    void set_trading_enabled(bool enabled);

    bool is_tool_active(TradeTool tool) const;
    // Each switches the other off. Parallel exists only for market orders.
    void set_magic_tool_active(bool active);
    void set_parallel_tool_active(bool active);
    void clear_trade_tools();
    // For the view's reports: moves the button and asks nothing of the view in return.
    void show_tool_state(TradeTool tool, bool active);

    // A Magic gesture that was begun on `surface` and is released over this box is called off
    // before the surface hears of the release.
    void cancel_magic_drops_from(QWidget& surface);

    // With less room the same controls are packed more tightly. In a narrow panel the box looks
    // collapsed until its button is clicked, which is no change of its `TradeUiState`.
    void set_room(PanelRoom room);
    void apply_theme(ThemeMode theme);

Q_SIGNALS:
    void trade_ui_changed(const morvane::TradeUiState& state);
    void order_clicked(morvane::Side side, double volume);
    // What the view is to do.
    void magic_trade_mode_requested(bool enabled, morvane::TradeType order_type);
    void parallel_trade_mode_requested(bool enabled);
    void size_hint_changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _build_type_row();
    QWidget* _build_tool_row();
    QWidget* _build_order_row();
    QPushButton* _make_order_button(Side side, const QString& text, const char* position);

    bool _is_market() const { return _state.trade_type == TradeType::Market; }
    bool _looks_open() const { return _state.open && !_put_away; }
    void _on_collapse_clicked();
    void _change_by_user(const TradeUiState& state);
    void _show_state();
    void _arrange_rows();
    void _show_collapse_icon();
    void _place_collapse_button();

    TradeUiState _state;
    PanelRoom _room = PanelRoom::Ample;
    bool _put_away = false;
    ThemeMode _theme = ThemeMode::Dark;

    QButtonGroup* _type_buttons = nullptr;
    QToolButton* _magic_button = nullptr;
    QToolButton* _parallel_button = nullptr;
    QDoubleSpinBox* _lot_input = nullptr;
    QToolButton* _collapse_button = nullptr;
    QWidget* _type_row = nullptr;
    QWidget* _tool_divider = nullptr;
    QWidget* _tool_row = nullptr;
    QWidget* _order_divider = nullptr;
    QWidget* _order_row = nullptr;
};

} // namespace morvane
