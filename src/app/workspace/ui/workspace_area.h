// The middle of the window, in which a workspace's panels are laid out as a grid.
#pragma once

#include "data/market/plan_layout.h"

#include <QWidget>
#include <span>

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

    // Takes the panels over and fills the grid with them row by row.
    void install(LayoutGrid grid, std::span<QWidget* const> panels);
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
};

} // namespace morvane
