// The symbol and timeframe drop-downs of a chart. They show what they are told and report what the
// user picks; the panel decides what is selected.
#pragma once

#include "data/market/pair_key.h"

#include <QHash>
#include <QWidget>

namespace morvane {

class BetterComboBox;

class PairSelectors : public QWidget {
    Q_OBJECT

public:
    explicit PairSelectors(QWidget* parent = nullptr);

    // Blank entries and repeats are dropped, and the shown symbol stays in the list. With none
    // shown, the first one is.
    void set_symbols(const QStringList& symbols);
    void set_symbol_tooltips(const QHash<QString, QString>& tooltips);

    // What is not in its list is shown without becoming an entry.
    void show_pair(const PairKey& pair);
    PairKey shown_pair() const;

Q_SIGNALS:
    void picked(const morvane::PairKey& pair);

protected:
    void changeEvent(QEvent* event) override;

private:
    BetterComboBox* _add_combo(const QString& object_name);
    void _apply_tooltips();
    void _fit_width();

    BetterComboBox* _symbol_combo = nullptr;
    BetterComboBox* _tf_combo = nullptr;
    QHash<QString, QString> _symbol_tooltips;
    bool _updating = false;
};

} // namespace morvane
