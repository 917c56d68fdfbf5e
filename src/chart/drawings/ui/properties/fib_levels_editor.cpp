/*
 * Shows one row of widgets per level in a scrolling column, under a line of titles and above an
 * add button. Rows come and go only through _append_row and _remove_row, which keep the row list
 * and the layout in the same order and then refresh the separators. Nothing is announced when a
 * level is edited: the owner calls levels(), which reads the widgets as they stand.
 */
#include "chart/drawings/ui/properties/fib_levels_editor.h"

#include "base/core/text.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/color_swatch_button.h"
#include "base/theming/ui/theme_toggle.h"
#include "chart/drawings/ui/properties/small_editors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace morvane::drawings {
namespace {

// The spin box clamps to this on both sides, so a level of 12 is shown, and later returned, as 10.
constexpr double MAX_RATIO = 10.0;
constexpr double RATIO_STEP = 0.1;
constexpr int RATIO_DECIMALS = 4;
// Used only when a level is added to an empty list; adding another then gives 1.372.
constexpr double FIRST_EXTENSION_RATIO = 1.272;

constexpr int SWITCH_COLUMN_WIDTH = 32;
constexpr QSize VALUE_SIZE{80, 24};
constexpr QSize CHIP_SIZE{46, 24};
constexpr QSize REMOVE_SIZE{24, 24};
constexpr QSize ADD_SIZE{28, 28};
constexpr int COLUMN_SPACING = 8;
constexpr int SPACING = 6;
constexpr int MIN_LIST_HEIGHT = 210;

// The ids match the object names set below, and fill_tokens replaces the ${...} parts by theme.
// The transparent rule lets the background of the scroll area show through its viewport and
// content.
constexpr char RULES[] = R"(
    #fibLevels { background: ${background}; border: 1px solid ${outline}; border-radius: 10px; }
    #fibLevels > QWidget, #fibLevelColumn { background: transparent; }
    #fibLevels QScrollBar:vertical { width: 10px; margin: 6px 3px 6px 0; }
    #fibLevels QScrollBar::handle:vertical { background: rgba(212,175,55,0.75); border-radius: 3px; margin: 0; min-height: 24px; }
    #fibLevelSeparator { border: 0; border-top: 1px dashed ${separator}; }
    QDoubleSpinBox#fibLevelValue { background: ${field}; border-radius: 6px; padding: 0 2px 0 5px; }
    #fibLevelAdd, #fibLevelRemove { border-radius: 6px; padding: 0; font-size: 15px; })";

// The colour alone, without its name.
class FibColorChip : public ColorSwatchButton {
public:
    FibColorChip(const QString& color, QWidget* parent) : ColorSwatchButton(color, parent) {
        setFixedSize(CHIP_SIZE);
    }

protected:
    // Replaces the base class's painting altogether. The outline is opaque with the keyboard focus
    // and faint without it.
    void paintEvent(QPaintEvent*) override {
        constexpr int RADIUS = 6;
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlpha(hasFocus() ? 255 : 48);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(outline);
        painter.setBrush(color());
        // The inset keeps the antialiased outline from being cut off at the widget's edge: a chip
        // of 46 by 24 draws a shape of 43 by 21.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), RADIUS, RADIUS);
    }
};

QPushButton* square_button(const QString& text, const QString& name, QSize size) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedSize(size);
    // In a dialog, Enter could otherwise press this button and add or remove a level.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* header_line() {
    auto* line = new QHBoxLayout;
    const auto add_title = [line](const QString& text, int width, Qt::Alignment alignment) {
        auto* title = new QLabel(text);
        title->setProperty("role", "muted");
        title->setFixedWidth(width);
        title->setAlignment(alignment);
        line->addWidget(title);
    };
    // Puts the titles above their columns: 6 for the margin inside the list plus 1 for its border.
    line->setContentsMargins(SPACING + 1, 0, SPACING + 1, 0);
    line->setSpacing(COLUMN_SPACING);
    add_title("On", SWITCH_COLUMN_WIDTH, Qt::AlignCenter);
    add_title("Level", VALUE_SIZE.width(), Qt::AlignLeft | Qt::AlignVCenter);
    line->addStretch();
    add_title("Color", CHIP_SIZE.width(), Qt::AlignCenter);
    // Stands in for the untitled remove button and the gap before it, 8 + 24 = 32, so that "Color"
    // ends where the chips do.
    line->addSpacing(COLUMN_SPACING + REMOVE_SIZE.width());
    return line;
}

} // namespace

// Its widgets are the only place where the level is kept.
class FibLevelRow : public QWidget {
public:
    explicit FibLevelRow(const FibLevelSpec& level)
        : _switch(new ThemeToggle(this, {.show_icons = false, .scale = 0.5})),
          _value(new QDoubleSpinBox(this)),
          _chip(new FibColorChip(text_or(level.color, DEFAULT_LEVEL_COLOR), this)),
          _remove(square_button("-", "fibLevelRemove", REMOVE_SIZE)),
          _separator(new QFrame(this)) {
        _switch->setChecked(level.visible);
        _value->setObjectName("fibLevelValue");
        // Keeps the decimal point a point, whatever the system's locale.
        _value->setLocale(QLocale::c());
        // Decimals and range have to come before the value. With the spin box's defaults of two
        // decimals and a minimum of 0, 0.618 would become 0.62 and -0.5 would become 0.
        _value->setDecimals(RATIO_DECIMALS);
        _value->setRange(-MAX_RATIO, MAX_RATIO);
        _value->setSingleStep(RATIO_STEP);
        _value->setValue(level.value);
        _value->setFixedSize(VALUE_SIZE);
        pick_color_on_click(*_chip, "Choose Level Color");
        _separator->setObjectName("fibLevelSeparator");
        // The line itself is the dashed top border from the style sheet.
        _separator->setFixedHeight(1);

        auto* controls = new QHBoxLayout;
        controls->setSpacing(COLUMN_SPACING);
        controls->addWidget(_switch);
        controls->addWidget(_value);
        controls->addStretch();
        controls->addWidget(_chip);
        controls->addWidget(_remove);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins({});
        layout->setSpacing(SPACING - 1);
        layout->addLayout(controls);
        layout->addWidget(_separator);
    }

    // Gives the value as the spin box holds it, so it can differ from the one passed in: 0.61803
    // comes back as 0.618.
    FibLevelSpec level_spec() const {
        return {_value->value(), _switch->isChecked(), _chip->colorName()};
    }
    QPushButton* remove_button() const { return _remove; }
    void show_separator(bool shown) { _separator->setVisible(shown); }

private:
    ThemeToggle* _switch;
    QDoubleSpinBox* _value;
    FibColorChip* _chip;
    QPushButton* _remove;
    QFrame* _separator;
};

FibLevelsEditor::FibLevelsEditor(const QList<FibLevelSpec>& levels, ThemeMode theme,
                                 QWidget* parent)
    : QWidget(parent), _scroll_area(new QScrollArea(this)), _column(new QVBoxLayout) {
    _column->setContentsMargins(QMargins() + SPACING);
    _column->setSpacing(SPACING - 2);
    // Takes up the spare height, so that a few rows stay at the top. It must remain the last item
    // of the column.
    _column->addStretch();
    auto* content = new QWidget;
    content->setObjectName("fibLevelColumn");
    content->setLayout(_column);

    _scroll_area->setObjectName("fibLevels");
    _scroll_area->setWidget(content);
    _scroll_area->setWidgetResizable(true);
    _scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll_area->setMinimumHeight(MIN_LIST_HEIGHT);

    QPushButton* add = square_button("+", "fibLevelAdd", ADD_SIZE);
    connect(add, &QPushButton::clicked, this, &FibLevelsEditor::_add_level);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(SPACING);
    layout->addLayout(header_line());
    layout->addWidget(_scroll_area);
    layout->addWidget(add, 0, Qt::AlignRight);

    setStyleSheet(fill_tokens(RULES, theme,
                              {{"background", "rgba(0,0,0,0.02)", "rgba(255,255,255,0.02)"},
                               {"field", "#ffffff", "rgba(255,255,255,0.05)"},
                               {"outline", "rgba(0,0,0,0.12)", "rgba(255,255,255,0.10)"},
                               {"separator", "rgba(0,0,0,0.16)", "rgba(255,255,255,0.18)"}}));
    // Comes last, as adding rows needs the finished column. The usual levels stand in for an empty
    // list only here; set_levels with an empty list leaves no rows.
    set_levels(levels.isEmpty() ? default_fib_level_specs(DEFAULT_LEVEL_COLOR) : levels);
}

void FibLevelsEditor::set_levels(const QList<FibLevelSpec>& levels) {
    // Ends because _remove_row takes the row off the list at once, although the widget is deleted
    // later.
    while (!_rows.isEmpty())
        _remove_row(_rows.last());
    for (const FibLevelSpec& level : levels)
        _append_row(level);
}

QList<FibLevelSpec> FibLevelsEditor::levels() const {
    QList<FibLevelSpec> levels;
    for (const FibLevelRow* row : _rows)
        levels.append(row->level_spec());
    return levels;
}

void FibLevelsEditor::_add_level() {
    // Continues from the last row, not from the highest ratio: after rows 1.618 and 0.5 the new
    // one is 0.6. Past the maximum the spin box clamps, so a row added after 10 is 10 again.
    _append_row({.value = _rows.isEmpty() ? FIRST_EXTENSION_RATIO
                                          : _rows.last()->level_spec().value + RATIO_STEP});
    // The new row is laid out later, and would appear out of sight.
    QScrollBar* bar = _scroll_area->verticalScrollBar();
    // Once only, so that later changes of the range do not move the list again. With the row as
    // context, the connection also goes when the row is deleted first.
    connect(
        bar, &QScrollBar::rangeChanged, _rows.last(), [bar](int, int end) { bar->setValue(end); },
        Qt::SingleShotConnection);
}

void FibLevelsEditor::_append_row(const FibLevelSpec& level) {
    auto* row = new FibLevelRow(level);
    connect(row->remove_button(), &QPushButton::clicked, this, [this, row] { _remove_row(row); });
    // The number of rows is also the index of the stretch: with three rows the new one goes in at
    // 3 and pushes the stretch to 4. So this has to run before the row is appended to the list.
    _column->insertWidget(static_cast<int>(_rows.size()), row);
    _rows.append(row);
    _refresh_separators();
}

void FibLevelsEditor::_remove_row(FibLevelRow* row) {
    _rows.removeOne(row);
    _column->removeWidget(row);
    // Out of the layout, the row is still a child of the content until it is deleted, and would
    // stay visible at its old place.
    row->hide();
    // The call may come from the click of the row's own button, which must outlive its signal.
    row->deleteLater();
    _refresh_separators();
}

void FibLevelsEditor::_refresh_separators() {
    // The last row has no line below it. Adding or removing a row can change which one that is, so
    // all are set again.
    for (FibLevelRow* row : _rows)
        row->show_separator(row != _rows.last());
}

} // namespace morvane::drawings
