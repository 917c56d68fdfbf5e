// Where the strip at the right end of a trade line puts its label, buttons and menu, and how strips
// of lines at nearly the same price make room for each other. All rectangles are scene pixels.
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace morvane {

inline constexpr char TRADE_PREVIEW_COLOR[] = "#a855f7";

struct StripAction {
    QString id;
    QString label;
    bool accent = false;

    bool operator==(const StripAction&) const = default;
};

// What a line's strip shows, as its owner decides it. The hidden state is the default one.
struct StripState {
    bool visible = false;
    double price = 0.0;
    QString role;
    QString line_color;
    QString label_color;
    QString label;
    QString label_main;
    QString label_pnl;
    QString label_pnl_color;
    QList<StripAction> actions;
    QList<StripAction> menu_actions;

    bool operator==(const StripState&) const = default;
};

struct StripPlace {
    QRectF plot;             // the data area
    QRectF axis;             // the price axis; empty while it is hidden
    std::optional<double> y; // of the line
    // The top of the chart's switches in the plot's bottom right corner: a row pinned to the
    // bottom edge stops above them, so that it does not cover them.
    std::optional<double> floor;
};

struct StripRect {
    QString id;
    QRectF rect;

    bool operator==(const StripRect&) const = default;
};

struct StripLayout {
    QRectF label;
    std::vector<StripRect> buttons; // right to left
    QRectF menu;
    std::vector<StripRect> menu_entries;
    QString label_text;
    QString main_text;
    QString pnl_prefix; // "P/L " as written, or empty
    QString pnl_value;
    std::optional<QColor> pnl_color;
    bool label_clickable = false;
    bool menu_open = false;
    double left_limit = 0.0;

    bool is_empty() const { return buttons.empty() && label.isEmpty() && menu_entries.empty(); }
    // The label and the buttons, without the menu.
    QRectF body() const;
    // Grown by 3 px: what the strip paints and takes the mouse in.
    QRectF bounds() const;
    void shift_x(double dx);

    bool operator==(const StripLayout&) const = default;
};

using TextWidth = std::function<double(const QString&)>;

// Nothing to show gives an empty layout. `menu_open` is what the owner records for the strip.
StripLayout lay_out_strip(const StripState& state, const StripPlace& place, bool menu_open,
                          const TextWidth& width);

// The strips already laid out on the chart, as another strip sees them.
struct StripNeighbour {
    StripNeighbour() = default;
    StripNeighbour(QString shape_id, QString role, QRectF label, QRectF body);

    QString shape_id;
    QString role;
    QRectF label;
    QRectF body;
    int rank = 10; // by the role: entry and order strips 0, stops 1, targets 2, the rest 10
};

// A stop or target sits just left of its entry's strip, and of two strips of one rank at one
// height the loser moves left of the winner; entry and order strips move for no other rank. A
// neighbour of the same id is the strip itself, and is passed over.
void resolve_label_collisions(StripLayout& layout, const QString& shape_id, const QString& role,
                              const std::vector<StripNeighbour>& others);
// Whether `a` wins a place over `b`. Laid out winners first, every strip makes room for where its
// winners are now, not where they were.
bool strip_goes_before(const StripNeighbour& a, const StripNeighbour& b);
// Folds where a winner lies into `key`: a strip whose winners' key and own inputs are as before
// needs no new layout.
std::size_t fold_winner_place(std::size_t key, const StripNeighbour& winner);

// What a point of the strip would act on: a menu entry's or a button's id, LABEL_TARGET, or empty.
inline constexpr char STRIP_LABEL_TARGET[] = "\x01label";
QString action_at(const StripLayout& layout, QPointF scene_pos);

} // namespace morvane
