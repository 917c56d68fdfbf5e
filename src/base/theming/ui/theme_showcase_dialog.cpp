/*
 * Fills a dialog with sample controls, among them a disabled button and several marked with a
 * role. The helpers return layouts and widgets without a parent; the constructor hangs them into
 * one layout tree, through which the dialog comes to own every control. Only the Close button is
 * connected to anything.
 */
#include "base/theming/ui/theme_showcase_dialog.h"

#include "base/theming/icons.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/color_swatch_button.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace morvane {
namespace {

constexpr int TABLE_ROWS = 4;
constexpr int TABLE_COLUMNS = 3;

// Widget needs a default constructor and setText. The role is set before the widget is first
// shown, so the style sheet finds it when it first styles the widget; a role changed later would
// need a repolish.
template <typename Widget>
Widget* with_role(const QString& text, const char* role) {
    auto* widget = new Widget;
    widget->setText(text);
    widget->setProperty("role", role);
    return widget;
}

QLayout* inputs_column() {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText("QLineEdit placeholder…");
    auto* combo = new QComboBox;
    combo->addItems({"One", "Two", "Three"});

    auto* column = new QVBoxLayout;
    column->addWidget(with_role<QLabel>("Inputs", "sectionTitle"));
    column->addWidget(edit);
    column->addWidget(combo);
    column->addWidget(new ColorSwatchButton("#22c55e"));
    // The stretch takes the spare height, which keeps the inputs together at the top.
    column->addStretch();
    return column;
}

QLayout* tool_button_row() {
    auto* toggle = with_role<QToolButton>("S", "textToggle");
    toggle->setCheckable(true);
    toggle->setChecked(true);
    toggle->setFixedSize(26, 22);

    auto* reload = with_role<QToolButton>({}, "chartTool");
    reload->setProperty("iconName", "reload");
    // The icon is made for the theme applied at this moment; the iconName property keeps its name
    // alongside.
    reload->setIcon(themed_icon("reload", applied_theme_mode()));
    reload->setFixedSize(28, 28);

    auto* row = new QHBoxLayout;
    row->addWidget(with_role<QToolButton>("Tool", "panelTool"));
    row->addWidget(toggle);
    row->addWidget(reload);
    row->addStretch();
    return row;
}

QLayout* buttons_column() {
    auto* disabled = new QPushButton("Disabled QPushButton");
    disabled->setEnabled(false);

    auto* column = new QVBoxLayout;
    column->addWidget(with_role<QLabel>("Buttons", "sectionTitle"));
    column->addWidget(new QPushButton("Default QPushButton"));
    column->addWidget(disabled);
    column->addWidget(with_role<QPushButton>("Danger QPushButton", "danger"));
    column->addLayout(tool_button_row());
    return column;
}

QWidget* sample_table() {
    auto* table = new QTableWidget(TABLE_ROWS, TABLE_COLUMNS);
    table->setHorizontalHeaderLabels({"Col A", "Col B", "Col C"});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table takes ownership of its items. Their labels count from 1, so row 0, column 2 reads
    // "R1C3".
    for (int row = 0; row < TABLE_ROWS; ++row) {
        for (int column = 0; column < TABLE_COLUMNS; ++column)
            table->setItem(row, column,
                           new QTableWidgetItem(QString("R%1C%2").arg(row + 1).arg(column + 1)));
    }
    return table;
}

} // namespace

ThemeShowcaseDialog::ThemeShowcaseDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Theme Showcase");
    resize(720, 520);

    auto* columns = new QHBoxLayout;
    // Equal stretch factors, so neither column is favoured when the dialog is widened.
    columns->addLayout(inputs_column(), 1);
    columns->addLayout(buttons_column(), 1);

    auto* close_button = new QPushButton("Close");
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(with_role<QLabel>("Theme Showcase", "dialogTitle"));
    layout->addLayout(columns);
    layout->addWidget(with_role<QLabel>("Table", "sectionTitle"));
    // Only the table has a stretch factor in this layout, so extra height goes to it.
    layout->addWidget(sample_table(), 1);
    layout->addWidget(close_button, 0, Qt::AlignRight);
}

} // namespace morvane
