/*
 * Builds an editing form row by row and collects the edited values into one ShapeUpdate. Each add
 * method reads its starting value from the form's own copy of the drawing, makes a field and
 * registers a writer that knows where the value belongs. Nothing is written while the user edits:
 * result() runs the writers in row order, and each reads its field then. The drawing itself is
 * never touched here, so a caller that drops the form drops the edits.
 */
#include "chart/drawings/ui/properties/properties_form.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/theming/ui/color_swatch_button.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/properties/fib_levels_editor.h"
#include "chart/drawings/ui/properties/font_families.h"
#include "chart/drawings/ui/properties/small_editors.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QTextEdit>
#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr int LABEL_SPACING = 12;
constexpr int ROW_SPACING = 10;
constexpr int FIELD_HEIGHT = 28;
constexpr int TEXT_LINES = 5;
constexpr int MIN_LINE_HEIGHT = 16;
constexpr int TEXT_AREA_PADDING = 22;
constexpr int VISIBLE_FAMILIES = 18;

// Returns the field with its own type, so that a new widget can be wrapped where it is created.
template <class Field>
Field* one_line(Field* field) {
    field->setFixedHeight(FIELD_HEIGHT);
    return field;
}

QSpinBox* number_box(int min, int max, int value) {
    auto* box = one_line(new QSpinBox);
    // The range comes first because setValue() clamps to the current one, which starts as 0 to 99.
    // Set the other way round, 150 in a range of 1 to 200 would end up as 99.
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

} // namespace

PropertiesForm::PropertiesForm(DrawingShape shape, QWidget* parent)
    : QWidget(parent), _shape(std::move(shape)), _layout(new QFormLayout(this)) {
    _layout->setContentsMargins({});
    _layout->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _layout->setFormAlignment(Qt::AlignTop);
    _layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    _layout->setHorizontalSpacing(LABEL_SPACING);
    _layout->setVerticalSpacing(ROW_SPACING);
}

void PropertiesForm::add_text(const QString& label) {
    auto* area = new QTextEdit;
    area->setAcceptRichText(false);
    // Tab moves on to the next row instead of typing a tab character into the text.
    area->setTabChangesFocus(true);
    area->setPlainText(_shown_text());
    area->moveCursor(QTextCursor::End);
    // With a line spacing of 18 the area is 18 * 5 + 22 = 112 pixels high; with 12 the minimum of
    // 16 applies and gives 102.
    area->setFixedHeight(std::max(MIN_LINE_HEIGHT, fontMetrics().lineSpacing()) * TEXT_LINES +
                         TEXT_AREA_PADDING);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A text drawing keeps its words in the update's own text and falls back to the default when
    // the area is empty. For other kinds the label is a style key, and an emptied label is written
    // as empty.
    _add_row(label, area, [area, kind = _shape.kind](ShapeUpdate& update) {
        if (kind == ShapeKind::Text)
            update.text = text_or(area->toPlainText(), DEFAULT_DRAWING_TEXT);
        else
            update.style_patch->set(keys::TEXT, area->toPlainText());
    });
}

void PropertiesForm::add_font_family(const QString& label) {
    QStringList families = font_families_for(text_or(_shown_text(), DEFAULT_DRAWING_TEXT));
    const QString stored = _shape.style.get(keys::FONT_FAMILY).trimmed();
    // Without its own row the stored family would not be found, select_item_data() would pick the
    // first row, and result() would then change the font unasked.
    if (!stored.isEmpty() && !families.contains(stored))
        families.prepend(stored);

    auto* combo = one_line(new SearchComboBox);
    combo->setMaxVisibleItems(VISIBLE_FAMILIES);
    for (const QString& family : families)
        combo->addItem(family, family);
    select_item_data(*combo, stored);
    _add_row(label, combo, [combo](ShapeUpdate& update) {
        update.style_patch->set(keys::FONT_FAMILY, combo->currentData().toString());
    });
}

ColorSwatchButton& PropertiesForm::add_color(const QString& label,
                                             std::vector<StyleKey<QString>> color_keys,
                                             const QString& fallback) {
    QString stored;
    // Once a colour is found the later keys no longer count: empty, "#112233", "#445566" gives
    // "#112233".
    for (const StyleKey<QString> key : color_keys)
        stored = text_or(stored, _shape.style.get(key));

    auto* swatch = one_line(new ColorSwatchButton(text_or(stored, fallback)));
    pick_color_on_click(*swatch, "Choose Color");
    _add_row(label, swatch, [swatch, color_keys = std::move(color_keys)](ShapeUpdate& update) {
        for (const StyleKey<QString> key : color_keys)
            update.style_patch->set(key, swatch->colorName());
    });
    return *swatch;
}

void PropertiesForm::add_number(const QString& label, StyleKey<int> key, NumberField field) {
    const int stored = _shape.style.get(key);
    // The box also clamps what is stored: 40 in a field of 1 to 20 shows as 20, and result()
    // writes 20 even if the user leaves it alone.
    QSpinBox* box = number_box(field.min, field.max, stored != 0 ? stored : field.fallback);
    _add_row(label, box,
             [box, key](ShapeUpdate& update) { update.style_patch->set(key, box->value()); });
}

void PropertiesForm::add_choice(const QString& label, StyleKey<QString> key,
                                const QStringList& choices, const QString& fallback) {
    auto* combo = one_line(new SearchComboBox);
    // The item shows "Left" but carries "left", and the lookup below compares the carried data. A
    // value that matches no item leaves the first one selected.
    for (const QString& choice : choices)
        combo->addItem(choice, choice.toLower());
    select_item_data(*combo, _shape.style.choice(key, fallback));
    _add_row(label, combo, [combo, key](ShapeUpdate& update) {
        update.style_patch->set(key, combo->currentData().toString());
    });
}

void PropertiesForm::add_check_box(const QString& text, StyleKey<bool> key) {
    auto* box = new QCheckBox(text);
    box->setChecked(_shape.style.get(key, true));
    // The empty label gives the row no caption, as the box shows its own text.
    _add_row({}, box,
             [box, key](ShapeUpdate& update) { update.style_patch->set(key, box->isChecked()); });
}

void PropertiesForm::add_line_style(const QString& label) {
    auto* combo = one_line(new SearchComboBox);
    populate_line_style_combo(*combo);
    // The combo works with preset ids while the style holds a dash pattern, so the value is
    // converted here and back again in the writer.
    select_item_data(*combo, line_style_id_for_dash(style_dash(_shape.style)));
    _add_row(label, combo, [combo](ShapeUpdate& update) {
        set_dash(*update.style_patch,
                 dash_pattern_for_line_style_id(combo->currentData().toString()));
    });
}

FibLevelsEditor& PropertiesForm::add_fib_levels(const QString& label, ThemeMode theme) {
    const QString guide_color = text_or(_shape.style.get(keys::STROKE_COLOR), DEFAULT_LEVEL_COLOR);
    auto* editor = new FibLevelsEditor(fib_level_specs(_shape.style, guide_color), theme);
    _add_row(label, editor, [editor](ShapeUpdate& update) {
        // Writing no key at all for an empty list is what leaves the stored levels standing when
        // the patch is laid over the drawing.
        if (const QList<FibLevelSpec> levels = editor->levels(); !levels.isEmpty())
            set_fib_levels(*update.style_patch, levels);
    });
    return *editor;
}

void PropertiesForm::add_target_count(const QString& label) {
    QSpinBox* box =
        number_box(1, MAX_TP_LEVEL_COUNT, static_cast<int>(rr_tp_level_specs(_shape.style).size()));
    _add_row(label, box, [box](ShapeUpdate& update) {
        // The count and the list are written together so that they agree: choosing 3 stores 3 and
        // the default specs for three targets.
        update.style_patch->set(keys::TP_LEVELS, box->value());
        set_rr_tp_levels(*update.style_patch, default_rr_tp_level_specs(box->value()));
    });
}

ShapeUpdate PropertiesForm::result() const {
    // The patch must exist before the writers run, since they dereference it without a check.
    // Where two rows write the same key, the later row wins.
    ShapeUpdate update{.style_patch = ShapeStyle()};
    for (const Writer& write : _writers)
        write(update);
    return update;
}

// The layout hands the field to the form as its child, so the raw pointer held by the writer stays
// valid for as long as the form keeps its rows.
void PropertiesForm::_add_row(const QString& label, QWidget* field, Writer writer) {
    field->setAccessibleName(label);
    _layout->addRow(label, field);
    // Level with the text of the field, or with the first line of a tall one.
    if (QWidget* caption = _layout->labelForField(field))
        caption->setFixedHeight(FIELD_HEIGHT);
    _writers.push_back(std::move(writer));
}

// May be empty for a kind other than text; callers that need a sample supply their own default.
QString PropertiesForm::_shown_text() const {
    return _shape.kind == ShapeKind::Text ? text_or(_shape.text, DEFAULT_DRAWING_TEXT)
                                          : _shape.style.get(keys::TEXT);
}

} // namespace morvane::drawings
