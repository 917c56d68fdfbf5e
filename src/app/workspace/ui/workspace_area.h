// The middle of the window, in which a workspace's panels are laid out as a grid.
#pragma once

#include "data/market/plan_layout.h"

#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QLabel;

namespace morvane {

class WorkspaceArea : public QWidget {
    Q_OBJECT

public:
    // Dims the area and says that a workspace is being prepared, for as long as it lives.
    class [[nodiscard]] LoadingOverlay {
    public:
        explicit LoadingOverlay(WorkspaceArea& area);
        LoadingOverlay(const LoadingOverlay&) = delete;
        LoadingOverlay& operator=(const LoadingOverlay&) = delete;
        ~LoadingOverlay();

    private:
        QWidget& _overlay;
    };

    explicit WorkspaceArea(QWidget* parent = nullptr);

    // Makes the panel of a slot, and returns it, inside the widget that will keep it.
    using PanelMaker = std::function<QWidget*(QWidget& parent)>;

    // Lays out the grid row by row with `count` empty cells, which show the plain background until
    // their panels are placed.
    void install(LayoutGrid grid, int count);
    // Builds the panel of a cell in its place: a widget moved to another parent is styled again,
    // with all that it holds.
    QWidget* place(int slot, const PanelMaker& make_panel);
    // Destroys the panels at the next turn of the event loop, since a handler of theirs may be
    // running.
    void clear();
    // Shown above the panels, if there are any, until the next workspace is installed.
    void set_placeholder(const QString& text);

private:
    QBoxLayout* _column;
    QLabel* _placeholder;
    QWidget* _loading_overlay;
    QWidget* _container = nullptr;
    std::vector<QWidget*> _cells;
};

} // namespace morvane
