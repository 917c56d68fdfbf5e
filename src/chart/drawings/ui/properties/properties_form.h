// A form over one drawing. Each row is bound to the style keys that it starts from and writes back.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/drawings/edit/update_policy.h"

#include <QWidget>
#include <functional>
#include <vector>

class QFormLayout;

namespace morvane {
class ColorSwatchButton;
}

namespace morvane::drawings {

class FibLevelsEditor;

struct NumberField {
    int min = 0;
    int max = 0;
    int fallback = 0; // For a stored value that is absent, zero or unreadable.
};

class PropertiesForm : public QWidget {
    Q_OBJECT

public:
    explicit PropertiesForm(DrawingShape shape, QWidget* parent = nullptr);

    // The text of a text drawing, or the label of another kind.
    void add_text(const QString& label);
    // Offers the families that can write the text, and the stored one whatever it can write.
    void add_font_family(const QString& label);
    // Starts from the first of the keys that has a colour, and writes them all.
    ColorSwatchButton& add_color(const QString& label, std::vector<StyleKey<QString>> color_keys,
                                 const QString& fallback);
    void add_number(const QString& label, StyleKey<int> key, NumberField field);
    // What is stored for a choice is its label in lower case.
    void add_choice(const QString& label, StyleKey<QString> key, const QStringList& choices,
                    const QString& fallback);
    // On unless the style says otherwise.
    void add_check_box(const QString& text, StyleKey<bool> key);
    void add_line_style(const QString& label);
    // With every row removed, the drawing keeps the levels it had.
    FibLevelsEditor& add_fib_levels(const QString& label, ThemeMode theme);
    // Rewrites the targets as 1 up to the count.
    void add_target_count(const QString& label);

    // The values of all rows, to be laid over the drawing.
    ShapeUpdate result() const;

private:
    using Writer = std::function<void(ShapeUpdate&)>;

    void _add_row(const QString& label, QWidget* field, Writer writer);
    QString _shown_text() const;

    DrawingShape _shape;
    QFormLayout* _layout;
    std::vector<Writer> _writers;
};

} // namespace morvane::drawings
