/*
 * Shows the selected template on a button-like frame and lets the user pick, save, reset or delete
 * through a popup list. The popup reports a row id, the frame updates its own selection and text
 * where needed, and the request then leaves as a signal through the scheduler. The selected id and
 * the row highlighted in the popup are separate: they are brought together when a selection is set
 * or the popup opens, but may differ while it is open. No template is stored or removed here; that
 * is left to whoever receives the signals.
 */
#include "chart/drawings/ui/properties/template_combo_box.h"

#include "base/core/scheduler.h"
#include "base/core/text.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/drawings/ui/properties/template_popup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr int SIDE_MARGIN = 6;
constexpr int ARROW_SPACING = 4;
constexpr int ARROW_WIDTH = 8;
// Margin and one pixel of border on both sides, then the gap and the arrow: 2 * (6 + 1) + 4 + 8 =
// 26. It has to follow the layout and the border width in RULES, or the text is cut at the wrong
// width.
constexpr int WIDTH_AROUND_TEXT = 2 * (SIDE_MARGIN + 1) + ARROW_SPACING + ARROW_WIDTH;

constexpr char RULES[] = R"(
    #templateComboButton { background: ${background}; border: 1px solid ${outline}; border-radius: 8px; }
    #templateComboButton:hover { background: ${hovered}; }
    #templateComboLabel { background: transparent; color: ${ink}; font-size: 9px; }
    #templateComboArrow { background: transparent; image: url(:/style/chevron_down.stylesvg); })";

QList<TemplateRow> template_rows(const QList<DrawingTemplate>& templates) {
    QList<TemplateRow> rows{{"Save as New Template", TEMPLATE_ACTION_SAVE_ID},
                            {"Reset Default Template", TEMPLATE_ACTION_RESET_ID},
                            {"Default Template", DEFAULT_TEMPLATE_ID}};
    for (const DrawingTemplate& entry : templates) {
        // Lower ids get no row here, so a stored template cannot repeat the default row above. An
        // entry with id 7 and a blank name is listed as "Template 7".
        if (entry.id > DEFAULT_TEMPLATE_ID)
            rows.append(
                {text_or(entry.name.trimmed(), format_text("Template {}", entry.id)), entry.id});
    }
    return rows;
}

// A tool tip takes whatever looks like markup for markup.
QString plain_tool_tip(const QString& text) {
    // The tag makes Qt treat the tip as rich text, so the escaped characters show as typed, and it
    // keeps a long name on one line.
    return "<nobr>" + text.toHtmlEscaped() + "</nobr>";
}

} // namespace

TemplateComboBox::TemplateComboBox(Scheduler& scheduler, QWidget* parent)
    : QFrame(parent),
      _scheduler(scheduler),
      _label(new QLabel(this)),
      _popup(new TemplatePopup(this)) {
    setObjectName("templateComboButton");
    setCursor(Qt::PointingHandCursor);
    _label->setObjectName("templateComboLabel");
    _label->setTextFormat(Qt::PlainText);
    auto* arrow = new QLabel(this);
    arrow->setObjectName("templateComboArrow");
    arrow->setFixedWidth(ARROW_WIDTH);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    layout->setSpacing(ARROW_SPACING);
    layout->addWidget(_label, 1);
    layout->addWidget(arrow);

    connect(_popup, &TemplatePopup::activated, this, &TemplateComboBox::_on_activated);
    connect(_popup, &TemplatePopup::delete_requested, this, &TemplateComboBox::_confirm_delete);
    // Both calls reach into the popup, so they wait until it and the label exist. The empty list
    // still yields the fixed rows, which gives the button a text from the start.
    set_theme(ThemeMode::Dark);
    populate({});
}

void TemplateComboBox::set_theme(ThemeMode theme) {
    static const QString sheet =
        filled_for_both_modes(RULES, {{"background", "#ffffff", "rgba(255,255,255,0.05)"},
                                      {"outline", "rgba(0,0,0,0.16)", "rgba(255,255,255,0.15)"},
                                      {"hovered", "rgba(0,0,0,0.05)", "rgba(255,255,255,0.08)"},
                                      {"ink", "#0f172a", "#f8fafc"}});
    set_sheet_for_both_modes(*this, sheet, theme);
    _popup->set_theme(theme);
}

void TemplateComboBox::set_delete_icon(const QIcon& icon) {
    _popup->set_delete_icon(icon);
}

void TemplateComboBox::populate(const QList<DrawingTemplate>& templates,
                                TemplateId selected_template_id) {
    // Read before the rows are replaced, so that the user's place in an open list can be restored.
    const TemplateId highlighted = _popup->current_row_id();
    _popup->populate(template_rows(templates));
    // While the list is open only its highlight is set, and the button keeps its id and text. A
    // highlight on the default row counts as none and gives way to the given selection.
    if (!_popup->isVisible())
        set_current_template_id(selected_template_id);
    else
        _popup->set_current_template_id(highlighted != DEFAULT_TEMPLATE_ID ? highlighted
                                                                           : selected_template_id);
}

void TemplateComboBox::set_current_template_id(TemplateId id) {
    // An id below the default is raised to it, so the selection never holds one. The text is
    // looked up among the popup's rows, which must therefore be filled before this is called.
    _selected_id = std::max(DEFAULT_TEMPLATE_ID, id);
    _current_text = _popup->row_label_for_template_id(_selected_id);
    _popup->set_current_template_id(_selected_id);
    setToolTip(plain_tool_tip(_current_text));
    _show_current_text();
}

QSize TemplateComboBox::sizeHint() const {
    // The style sheet sets the font size, and before polishing the metrics could still be those of
    // the default font.
    _label->ensurePolished();
    // One more for the fraction that the advance drops, which would have the text cut short.
    const int text_width = _label->fontMetrics().horizontalAdvance(_current_text) + 1;
    // Measured from the full text rather than the shortened one on the label, so a squeezed button
    // still asks for all the room it needs. A text 80 pixels wide asks for 81 + 26 = 107.
    return {text_width + WIDTH_AROUND_TEXT, QFrame::sizeHint().height()};
}

void TemplateComboBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
    } else if (_popup->isVisible()) {
        _popup->hide();
    } else {
        // Puts the highlight back on the selection, since browsing or a refill may have left it on
        // another row.
        _popup->set_current_template_id(_selected_id);
        _popup->popup_for(*this);
    }
}

void TemplateComboBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The shortened text depends on the width, so it is worked out again from the full text after
    // each resize.
    _show_current_text();
}

void TemplateComboBox::_show_current_text() {
    _label->ensurePolished();
    _label->setText(_label->fontMetrics().elidedText(_current_text, Qt::ElideRight,
                                                     width() - WIDTH_AROUND_TEXT));
}

void TemplateComboBox::_on_activated(TemplateId id) {
    // Saving only starts a request that may still be cancelled, so the current selection stays.
    // Other ids take effect on the button before the signal goes out.
    if (id != TEMPLATE_ACTION_SAVE_ID)
        set_current_template_id(id);
    // Posted rather than emitted here, which keeps the receivers' work out of the popup's own
    // signal handler.
    _scheduler.post(this, [this, id] {
        if (id == TEMPLATE_ACTION_SAVE_ID)
            Q_EMIT save_requested();
        else if (id == TEMPLATE_ACTION_RESET_ID)
            Q_EMIT reset_requested();
        else
            Q_EMIT template_selected(id);
    });
}

void TemplateComboBox::_confirm_delete(TemplateId id) {
    auto* question =
        new QMessageBox(QMessageBox::Question, "Delete Template",
                        format_text("Delete '{}'?", _popup->row_label_for_template_id(id)),
                        QMessageBox::Yes | QMessageBox::No, this);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Template names are typed by users, so one that contains markup must appear literally.
    question->setTextFormat(Qt::PlainText);
    question->setDefaultButton(QMessageBox::No);
    // The question does not block, so the id is captured by value. Closing it with Escape counts
    // as No.
    connect(question, &QDialog::finished, this, [this, id](int answer) {
        if (answer != QMessageBox::Yes)
            return;
        // The button leaves the doomed template before the request goes out, so it does not go on
        // showing a name that is about to disappear.
        if (id == _selected_id)
            set_current_template_id(DEFAULT_TEMPLATE_ID);
        _scheduler.post(this, [this, id] { Q_EMIT delete_requested(id); });
    });
    question->open();
}

} // namespace morvane::drawings
