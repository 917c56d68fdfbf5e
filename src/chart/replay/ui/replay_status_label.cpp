#include "chart/replay/ui/replay_status_label.h"

#include "base/core/application_store.h"

#include <QFont>
#include <QMargins>
#include <vector>

namespace morvane {
namespace {

// A few steps of every chart in a replay, whose texts may differ by timeframe.
constexpr std::size_t KEPT_TEXTS = 16;

// What a label's sizes follow besides its text.
struct Look {
    QFont font;
    int dpi = 0;
    QMargins contents;
    int margin = 0;
    int indent = 0;
    int alignment = 0;
    int frame = 0;
    Qt::TextFormat format = Qt::AutoText;
    bool wraps = false;
    QSize minimum;
    QSize maximum;
    QSizePolicy policy;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const Look&) const = default;
};

Look look_of(const QLabel& label) {
    return {label.font(),           label.logicalDpiY(), label.contentsMargins(),
            label.margin(),         label.indent(),      static_cast<int>(label.alignment()),
            label.frameWidth(),     label.textFormat(),  label.wordWrap(),
            label.minimumSize(),    label.maximumSize(), label.sizePolicy(),
            label.layoutDirection()};
}

struct Kept {
    QString text;
    Look look;
    QSize size;
    QSize minimum;
};

std::vector<Kept>& kept_sizes() {
    static ApplicationStore<std::vector<Kept>> kept;
    return *kept;
}

} // namespace

QSize ReplayStatusLabel::sizeHint() const {
    return _hints().size;
}

QSize ReplayStatusLabel::minimumSizeHint() const {
    return _hints().minimum;
}

ReplayStatusLabel::Hints ReplayStatusLabel::_hints() const {
    // The style sheet sets the font and margins when the label is polished.
    ensurePolished();
    const Look look = look_of(*this);
    std::vector<Kept>& kept = kept_sizes();
    for (const Kept& each : kept) {
        if (each.text == text() && each.look == look)
            return {each.size, each.minimum};
    }
    // The label works out both at once.
    const QSize minimum = QLabel::minimumSizeHint();
    const QSize size = QLabel::sizeHint();
    if (kept.size() >= KEPT_TEXTS)
        kept.erase(kept.begin());
    kept.push_back({text(), look, size, minimum});
    return {size, minimum};
}

} // namespace morvane
