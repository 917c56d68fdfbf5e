#include "app/panel/ui/trade_panel.h"

#include "app/panel/ui/panel_style.h"
#include "app/panel/ui/trade_controls.h"
#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// The two rows of three controls are equally wide.
struct Metrics {
    QSize type_button;
    QSize tool_button;
    QSize order_button;
    QSize lot_input;
    QMargins padding;        // with room on the right for the collapse button
    int collapse_inset;      // around the button while collapsed
    int open_collapse_inset; // from the corner while open, in line with the first row
    int row_gap;
    bool dividers;
};
constexpr Metrics REGULAR{{56, 18}, {25, 25}, {49, 22}, {70, 22}, {8, 8, 34, 8}, 6, 8, 7, true};
constexpr Metrics COMPACT{{42, 18}, {22, 22}, {36, 20}, {54, 20}, {5, 5, 26, 5}, 2, 2, 4, false};

constexpr QSize COLLAPSE_BUTTON_SIZE{24, 24};
constexpr QSize COLLAPSE_ICON_SIZE{18, 18};

constexpr double LOT_STEP = 0.01;
constexpr double MAX_LOTS = 100'000.0;

// The style sheet picks the controls by their "role" and "segPos" properties.
template <class Button = QToolButton>
Button* make_tool_button(const char* role) {
    auto* button = new Button;
    button->setProperty("role", role);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget* make_row(const QWidgetList& controls, int spacing = 0) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins({});
    layout->setSpacing(spacing);
    for (QWidget* control : controls)
        layout->addWidget(control);
    layout->addStretch();
    return row;
}

QWidget* make_divider() {
    auto* divider = new QFrame;
    divider->setObjectName("tradeSectionDivider");
    divider->setFixedHeight(1);
    return divider;
}

const Metrics& metrics_for(PanelRoom room) {
    return room == PanelRoom::Ample ? REGULAR : COMPACT;
}

// The chosen type is shown in bold, and every type must fit its button in bold. The buttons are
// equally wide while that holds; otherwise the row's width is shared out by the texts' needs, and
// only when even that falls short does the row grow.
std::vector<int> type_button_widths(const QButtonGroup& types, const Metrics& metrics) {
    constexpr int TEXT_MARGIN = 6;
    const QList<QAbstractButton*> buttons = types.buttons();
    std::vector<int> needs;
    for (QAbstractButton* button : buttons) {
        button->ensurePolished();
        QFont bold = button->font();
        bold.setBold(true);
        needs.push_back(QFontMetrics(bold).horizontalAdvance(button->text()) + TEXT_MARGIN);
    }
    const int usual = metrics.type_button.width();
    if (std::ranges::all_of(needs, [usual](int need) { return need <= usual; }))
        return std::vector<int>(needs.size(), usual);
    const int needed = std::accumulate(needs.begin(), needs.end(), 0);
    int spare = std::max(0, usual * static_cast<int>(needs.size()) - needed);
    for (int left = static_cast<int>(needs.size()); int& need : needs) {
        const int share = spare / left--;
        need += share;
        spare -= share;
    }
    return needs;
}

QDoubleSpinBox* make_lot_input() {
    auto* input = new WheelDoubleSpinBox;
    input->setObjectName("tradeLotInput");
    input->setAlignment(Qt::AlignCenter);
    input->setLocale(QLocale::c());
    input->setRange(LOT_STEP, MAX_LOTS);
    input->setSingleStep(LOT_STEP);
    input->setButtonSymbols(QAbstractSpinBox::NoButtons);
    input->setKeyboardTracking(false);
    // It must not get the keyboard by chance: digits typed on a chart mean a timeframe.
    input->setFocusPolicy(Qt::ClickFocus);
    return input;
}

// The lots as the field shows them. A text that the field cannot take yet, such as 0.00 or an
// empty field, leaves its value at the last lots it took; sending those would trade an amount
// the trader no longer sees, so such a text counts as no lots and the order is refused.
double shown_lots(const QDoubleSpinBox& input) {
    bool ok = false;
    const double lots = input.locale().toDouble(input.cleanText(), &ok);
    return ok ? lots : 0.0;
}

const QString& both_modes_sheet() {
    static const QString sheet = sheet_for_both_modes(trade_panel_style(ThemeMode::Dark),
                                                      trade_panel_style(ThemeMode::Light));
    return sheet;
}

} // namespace

TradePanel::TradePanel(ThemeMode theme, QWidget* parent) : QWidget(parent), _theme(theme) {
    setObjectName("tradePanel");
    setAttribute(Qt::WA_StyledBackground);
    // Before the rows are measured: a sheet set on a panel whose controls are already styled
    // styles them all again.
    set_sheet_for_both_modes(*this, both_modes_sheet(), theme);

    _type_row = _build_type_row();
    _tool_divider = make_divider();
    _tool_row = _build_tool_row();
    _order_divider = make_divider();
    _order_row = _build_order_row();
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* row : {_type_row, _tool_divider, _tool_row, _order_divider, _order_row})
        column->addWidget(row);

    _collapse_button = make_tool_button("tradeCollapse");
    _collapse_button->setFixedSize(COLLAPSE_BUTTON_SIZE);
    _collapse_button->setParent(this);
    _collapse_button->setToolTip("Collapse / Expand");
    _collapse_button->setIconSize(COLLAPSE_ICON_SIZE);
    connect(_collapse_button, &QToolButton::clicked, this, &TradePanel::_on_collapse_clicked);

    set_trading_enabled(false);
    _show_state();
    apply_theme(theme);
}

void TradePanel::set_trade_ui_state(const TradeUiState& state) {
    const bool type_changed = state.trade_type != _state.trade_type;
    _state = state;
    _show_state();
    if (!type_changed)
        return;
    if (!_is_market())
        set_parallel_tool_active(false);
    if (is_tool_active(TradeTool::Magic))
        set_magic_tool_active(true);
}

void TradePanel::set_trading_enabled(bool enabled) {
    _tool_row->setEnabled(enabled);
    _order_row->setEnabled(enabled);
}

bool TradePanel::is_tool_active(TradeTool tool) const {
    return (tool == TradeTool::Magic ? _magic_button : _parallel_button)->isChecked();
}

void TradePanel::set_magic_tool_active(bool active) {
    if (active)
        set_parallel_tool_active(false);
    show_tool_state(TradeTool::Magic, active);
    Q_EMIT magic_trade_mode_requested(active, _state.trade_type);
}

void TradePanel::set_parallel_tool_active(bool active) {
    const bool wanted = active && _is_market();
    if (wanted)
        set_magic_tool_active(false);
    show_tool_state(TradeTool::Parallel, wanted);
    Q_EMIT parallel_trade_mode_requested(wanted);
}

void TradePanel::clear_trade_tools() {
    set_magic_tool_active(false);
    set_parallel_tool_active(false);
}

void TradePanel::show_tool_state(TradeTool tool, bool active) {
    if (tool == TradeTool::Magic)
        _magic_button->setChecked(active);
    else
        _parallel_button->setChecked(active && _is_market());
}

void TradePanel::cancel_magic_drops_from(QWidget& surface) {
    surface.installEventFilter(this);
}

void TradePanel::set_room(PanelRoom room) {
    if (std::exchange(_room, room) == room)
        return;
    _put_away = room == PanelRoom::Narrow;
    _show_collapse_icon();
    _arrange_rows();
}

void TradePanel::apply_theme(ThemeMode theme) {
    _theme = theme;
    set_sheet_for_both_modes(*this, both_modes_sheet(), theme);
    _magic_button->setIcon(themed_icon("magic", theme));
    _parallel_button->setIcon(themed_icon("parallel_horizen", theme));
    _show_collapse_icon();
}

void TradePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place_collapse_button();
}

// Qt sends a release to the widget that took the press, so only its position tells where it fell.
bool TradePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease || !is_tool_active(TradeTool::Magic))
        return QWidget::eventFilter(watched, event);
    const auto& release = static_cast<const QMouseEvent&>(*event);
    const QPoint position = mapFromGlobal(release.globalPosition().toPoint());
    if (release.button() == Qt::LeftButton && rect().contains(position))
        set_magic_tool_active(false);
    return false;
}

QWidget* TradePanel::_build_type_row() {
    struct Segment {
        TradeType type;
        const char* text;
        const char* position;
    };
    _type_buttons = new QButtonGroup(this);
    QWidgetList buttons;
    for (const Segment& segment :
         {Segment{TradeType::Market, "Market", "left"}, Segment{TradeType::Limit, "Limit", "mid"},
          Segment{TradeType::Stop, "Stop", "right"}}) {
        QToolButton* button = make_tool_button("tradeType");
        button->setText(segment.text);
        button->setProperty("segPos", segment.position);
        button->setCheckable(true);
        _type_buttons->addButton(button, static_cast<int>(segment.type));
        buttons.append(button);
    }
    connect(_type_buttons, &QButtonGroup::idClicked, this,
            [this](int id) { _change_by_user({_state.open, static_cast<TradeType>(id)}); });
    return make_row(buttons);
}

QWidget* TradePanel::_build_tool_row() {
    _magic_button = make_tool_button<PulsingToolButton>("tradeMini");
    _magic_button->setToolTip("Magic");
    connect(_magic_button, &QToolButton::clicked, this, &TradePanel::set_magic_tool_active);

    _parallel_button = make_tool_button<PulsingToolButton>("tradeMini");
    _parallel_button->setToolTip("Parallel");
    connect(_parallel_button, &QToolButton::clicked, this, &TradePanel::set_parallel_tool_active);
    return make_row({_magic_button, _parallel_button}, 5);
}

QWidget* TradePanel::_build_order_row() {
    _lot_input = make_lot_input();
    return make_row({_make_order_button(Side::Sell, "Sell", "left"), _lot_input,
                     _make_order_button(Side::Buy, "Buy", "right")});
}

QPushButton* TradePanel::_make_order_button(Side side, const QString& text, const char* position) {
    // Without the focus, a later press of the space bar cannot send the order again.
    auto* button = make_tool_button<QPushButton>("tradeAction");
    button->setText(text);
    button->setProperty("side", side_name(side));
    button->setProperty("segPos", position);
    connect(button, &QPushButton::clicked, this, [this, side] {
        const double lots = shown_lots(*_lot_input);
        _lot_input->interpretText();
        Q_EMIT order_clicked(side, lots);
    });
    return button;
}

void TradePanel::_on_collapse_clicked() {
    if (std::exchange(_put_away, false) && _state.open)
        _show_state();
    else
        _change_by_user({!_state.open, _state.trade_type});
}

void TradePanel::_change_by_user(const TradeUiState& state) {
    if (state == _state)
        return;
    set_trade_ui_state(state);
    Q_EMIT trade_ui_changed(state);
}

void TradePanel::_show_state() {
    _type_buttons->button(static_cast<int>(_state.trade_type))->setChecked(true);
    _parallel_button->setVisible(_is_market());
    _show_collapse_icon();
    _arrange_rows();
    Q_EMIT size_hint_changed();
}

void TradePanel::_arrange_rows() {
    const Metrics& metrics = metrics_for(_room);
    const std::vector<int> type_widths = type_button_widths(*_type_buttons, metrics);
    const QList<QAbstractButton*> types = _type_buttons->buttons();
    for (qsizetype index = 0; index < types.size(); ++index)
        types[index]->setFixedSize(type_widths[index], metrics.type_button.height());
    // Whatever the type row grew by, the lot size takes, so that both rows stay equally wide.
    const int growth = std::accumulate(type_widths.begin(), type_widths.end(), 0) -
                       static_cast<int>(types.size()) * metrics.type_button.width();
    for (QWidget* button : {_magic_button, _parallel_button})
        button->setFixedSize(metrics.tool_button);
    for (QWidget* button : _order_row->findChildren<QPushButton*>())
        button->setFixedSize(metrics.order_button);
    _lot_input->setFixedSize(metrics.lot_input + QSize(growth, 0));

    const bool open = _looks_open();
    const bool takes_orders = open && _is_market();
    _type_row->setVisible(open);
    _tool_divider->setVisible(open && metrics.dividers);
    _tool_row->setVisible(open);
    _order_divider->setVisible(takes_orders && metrics.dividers);
    _order_row->setVisible(takes_orders);

    // Collapsed, the margins alone make up the square around the button.
    const int half_square = metrics.collapse_inset + COLLAPSE_BUTTON_SIZE.width() / 2;
    layout()->setContentsMargins(open ? metrics.padding : QMargins() + half_square);
    layout()->setSpacing(metrics.row_gap);
    // The panel is placed at once, before Qt would get round to measuring the rows again.
    for (QWidget* row : {_type_row, _tool_row, _order_row})
        row->updateGeometry();
    _place_collapse_button();
}

void TradePanel::_show_collapse_icon() {
    const QString chevron = _looks_open() ? "chevron_up" : "chevron_down";
    _collapse_button->setIcon(first_themed_icon({chevron + "_bold", chevron}, _theme));
}

void TradePanel::_place_collapse_button() {
    const Metrics& metrics = metrics_for(_room);
    const int inset = _looks_open() ? metrics.open_collapse_inset : metrics.collapse_inset;
    _collapse_button->move(std::max(inset, width() - _collapse_button->width() - inset), inset);
}

} // namespace morvane
