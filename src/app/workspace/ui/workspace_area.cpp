/*
 * Holds one column with a placeholder label and at most one container, which install fills with
 * splitters and empty cells. Cells are numbered row by row, and place puts a panel into the cell
 * of its number, so install has to come first. The cells belong to the container, so clear drops
 * both together before it queues the deletion. The overlay is a child outside the column, which
 * lets it lie over everything else.
 */
#include "app/workspace/ui/workspace_area.h"

#include "base/theming/ui/apply_theme.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace morvane {
namespace {

constexpr int ROW_SPACING = 10;

// Alpha runs to 255 here, so 150 covers what lies beneath by about 59%.
constexpr char OVERLAY_STYLE[] = R"(
    #zellPlanLoadingOverlay { background: rgba(0, 0, 0, 150); }
    #zellPlanLoadingLabel {
        color: white; background: rgba(8, 12, 16, 190); border: 1px solid rgba(255, 255, 255, 90);
        border-radius: 14px; padding: 12px 22px; font-size: 18px; font-weight: 700;
    })";

QWidget* make_loading_overlay(QWidget* parent) {
    auto* overlay = new QWidget(parent);
    overlay->setObjectName("zellPlanLoadingOverlay");
    overlay->setAttribute(Qt::WA_StyledBackground);
    overlay->setStyleSheet(OVERLAY_STYLE);
    // Hidden by a call of its own, or it would appear together with its parent.
    overlay->hide();

    auto* label = new QLabel("Preparing Zell plan ...");
    label->setObjectName("zellPlanLoadingLabel");
    (new QVBoxLayout(overlay))->addWidget(label, 0, Qt::AlignCenter);
    return overlay;
}

QSplitter* add_splitter(QBoxLayout& layout, Qt::Orientation orientation) {
    auto* splitter = new QSplitter(orientation);
    // Keeps a drag of the handle from squeezing a panel down to nothing.
    splitter->setChildrenCollapsible(false);
    layout.addWidget(splitter, 1);
    return splitter;
}

// Appends to the cells already there, so calls made row after row number them in order. Three
// cells on a screen 1920 wide are each given 1920 and end up with a third; only the ratio counts,
// so the width serves a vertical splitter too.
void fill_evenly(QSplitter& splitter, int count, std::vector<QWidget*>& cells) {
    for (int cell = 0; cell < count; ++cell) {
        auto* box = new QWidget;
        (new QVBoxLayout(box))->setContentsMargins({});
        splitter.addWidget(cells.emplace_back(box));
    }
    // Sizes above every panel's minimum are shared out in proportion, whatever the size hints.
    splitter.setSizes(QList<int>(splitter.count(), splitter.screen()->size().width()));
}

} // namespace

WorkspaceArea::LoadingOverlay::LoadingOverlay(WorkspaceArea& area)
    : _overlay(*area._loading_overlay) {
    // No layout manages the overlay, so it takes its size from the area here.
    _overlay.setGeometry(area.rect());
    _overlay.raise();
    _overlay.show();
}

WorkspaceArea::LoadingOverlay::~LoadingOverlay() {
    _overlay.hide();
}

WorkspaceArea::WorkspaceArea(QWidget* parent)
    : QWidget(parent),
      _column(new QVBoxLayout(this)),
      _placeholder(new QLabel),
      _loading_overlay(make_loading_overlay(this)) {
    // Messages of failures are shown here, and a "<" in one must not be read as markup.
    _placeholder->setTextFormat(Qt::PlainText);
    _placeholder->setAlignment(Qt::AlignCenter);
    _column->setContentsMargins({});
    _column->addWidget(_placeholder);
}

void WorkspaceArea::install(LayoutGrid grid, int count) {
    clear();
    _container = new QWidget(this);
    auto* rows = new QVBoxLayout(_container);
    rows->setContentsMargins({});
    rows->setSpacing(ROW_SPACING);
    // A single column is one vertical splitter, so its panels can be resized in height. Otherwise
    // each row has a splitter of its own and the rows share the height evenly.
    if (grid.cols == 1) {
        fill_evenly(*add_splitter(*rows, Qt::Vertical), count, _cells);
    } else {
        for (int row = 0; row < grid.rows; ++row) {
            // With 3 columns, 2 rows and 5 panels, row 0 starts at 0 and gets 3 cells, and row 1
            // starts at 3 and gets the remaining 2. The clamp turns a negative remainder into an
            // empty row.
            const int first = row * grid.cols;
            fill_evenly(*add_splitter(*rows, Qt::Horizontal),
                        std::clamp(count - first, 0, grid.cols), _cells);
        }
    }
    _placeholder->hide();
    _column->addWidget(_container, 1);
}

QWidget* WorkspaceArea::place(int slot, const PanelMaker& make_panel) {
    // Throws for a slot that install made no cell for.
    QWidget& cell = *_cells.at(slot);
    QWidget* panel = make_panel(cell);
    cell.layout()->addWidget(panel);
    // Shown now rather than at a later turn, so that its first polish is part of its own building.
    if (cell.isVisible())
        panel->show();
    return panel;
}

void WorkspaceArea::clear() {
    if (!_container)
        return;
    _cells.clear();
    _column->removeWidget(_container);
    _container->hide();
    // Once the panels are gone, the style sheet lets go of what it kept for their inner parts.
    connect(_container, &QObject::destroyed, qApp,
            [] { QTimer::singleShot(0, qApp, [] { release_style_sheet_caches(*qApp); }); });
    // Forgotten at once, so a second clear before the deletion does nothing and install can add a
    // new container meanwhile.
    std::exchange(_container, nullptr)->deleteLater();
}

void WorkspaceArea::set_placeholder(const QString& text) {
    _placeholder->setText(text);
    _placeholder->show();
}

} // namespace morvane
