// A symbol and a timeframe for each chart of a replay plan. Whatever the user has not set in the
// later rows follows the first.
#pragma once

#include "data/storage/plan_repository.h"

#include <QScrollArea>
#include <vector>

class QComboBox;
class QGridLayout;

namespace morvane {

class ReplyChartRows : public QScrollArea {
    Q_OBJECT

public:
    explicit ReplyChartRows(QWidget* parent = nullptr);

    // The given charts count as set by the user; those beyond `count` are dropped.
    void rebuild_chart_rows(int count, const QStringList& symbols,
                            const std::vector<PlanChart>& charts = {});
    std::vector<PlanChart> charts() const;
    // True while the rows are as a build without charts left them.
    bool shows_defaults() const { return _shows_defaults; }

private:
    struct ChartRow {
        QComboBox* symbol;
        QComboBox* timeframe;
        QWidget* number;
        bool sym_user_modified = false;
        bool tf_user_modified = false;
    };

    void _build_grid(int count, const QStringList& symbols);
    void _add_row();
    void _on_changed(std::size_t row, bool ChartRow::* modified);
    void _apply_defaults_from_first();

    std::vector<ChartRow> _rows;
    // The page of rows and the symbols its lists hold, while there is one.
    QGridLayout* _grid = nullptr;
    QStringList _row_symbols;
    bool _filling = false;
    bool _shows_defaults = false;
};

} // namespace morvane
