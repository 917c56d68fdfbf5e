/*
 * Builds the replay feature's three dialogs and the texts they show. The checking dialog reports
 * progress, the failure dialog shows a message such as replay_failure_message produces and records
 * the answer in _choice, and the participant dialog asks yes or no. Each constructor sets object
 * names and then calls apply_theme, whose style sheet selects by those names, so a renamed object
 * loses its styling. All colours come from replay_dialog_palette.
 */
#include "app/workspace/ui/replay/replay_dialogs.h"

#include "base/core/date_text.h"
#include "base/theming/ui/form_widgets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {
namespace {

// The colours fill the palette's fields by position, so both tables must keep the order in which
// ReplayDialogPalette declares them.
constexpr ReplayDialogPalette LIGHT{"#ffffff", "#f8fafc", "#eef4f8", "#17212f", "#cbd5e1",
                                    "#b42318", "#0f6c7a", "#f8fafc", "#eef2f7", "#0f172a"};
constexpr ReplayDialogPalette DARK{"#0f141b", "#151d27", "#1f2937", "#f8fafc", "#334155",
                                   "#f87171", "#67e8f9", "#1f2937", "#273449", "#f8fafc"};
// Keeps the message to a readable height when many charts fail; the rest are only counted.
constexpr int MAX_LISTED_FAILURES = 8;

// The result is complete, with its markers already replaced. Callers append it after their own
// arg() call, so the two sets of %1, %2 and so on do not mix.
QString button_style(const ReplayDialogPalette& p) {
    return QString("QPushButton{padding:7px 12px; border:1px solid %1; border-radius:6px; "
                   "background:%2; color:%3;} QPushButton:hover{background:%4;}")
        .arg(p.border, p.button_bg, p.button_text, p.button_hover);
}

// Server reasons and symbols are never read as markup.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

// Returns a reference to a constant that lives as long as the program. Each mode other than Light
// gets the dark palette.
const ReplayDialogPalette& replay_dialog_palette(ThemeMode theme) {
    return theme == ThemeMode::Light ? LIGHT : DARK;
}

// Zero and negative times count as unknown and give a dash.
QString replay_time_text(EpochSeconds time) {
    return time <= 0 ? QString("-") : local_text(time);
}

// Writes the start time, one line per failed chart and the earliest common start. With 10
// failures, 8 are listed and the last of these lines reads "... and 2 more chart(s).". The start
// shown is that of the first failure. Times go through time_text, so the caller decides their
// format.
QString replay_failure_message(const ReplayAvailabilityResult& result,
                               const std::function<QString(EpochSeconds)>& time_text) {
    QStringList lines;
    const auto& failures = result.failures;
    if (!failures.empty())
        lines << "Selected start: " + time_text(failures.front().start_time);
    for (std::size_t i = 0; i < failures.size() && i < MAX_LISTED_FAILURES; ++i) {
        const ReplayFailure& f = failures[i];
        // Only two zeros mean that nothing is stored; if just one is zero, both still go to
        // time_text.
        const QString local =
            f.local_first_time == 0 && f.local_last_time == 0
                ? QString("no local data")
                : time_text(f.local_first_time) + " -> " + time_text(f.local_last_time);
        const QString label = f.participant.label().trimmed();
        // One arg() call with three texts replaces all markers at once, so a "%2" inside a label
        // or reason stays as it is. A failure with no label, reason or local times reads "chart:
        // missing data. Local: no local data".
        lines << QString("%1: %2. Local: %3")
                     .arg(label.isEmpty() ? QString("chart") : label,
                          f.reason.isEmpty() ? QString("missing data") : f.reason, local);
    }
    if (failures.size() > MAX_LISTED_FAILURES)
        lines << QString("... and %1 more chart(s).").arg(failures.size() - MAX_LISTED_FAILURES);
    // The empty entry becomes a blank line when the list is joined.
    if (result.earliest_common_start > 0)
        lines << QString() << "Earliest common start: " + time_text(result.earliest_common_start);
    // Reached with no lines only if there are no failures and no common start.
    return lines.isEmpty() ? QString("Replay data is not available for all charts.")
                           : lines.join('\n');
}

ReplayCheckingDialog::ReplayCheckingDialog(QWidget* parent, const QString& message, ThemeMode theme)
    : QDialog(parent) {
    setObjectName("replayCheckingDialog");
    setWindowTitle("Chart Replay");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(360);
    QVBoxLayout* column = make_column(*this, 0, 12);
    column->setContentsMargins(22, 20, 22, 20);
    QLabel* title = plain_label(REPLAY_CHECKING_TITLE, this);
    title->setObjectName("replayDialogTitle");
    title->setAlignment(Qt::AlignCenter);
    _message = plain_label({}, this);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _progress = new QProgressBar(this);
    _progress->setObjectName("replayCheckingProgress");
    column->addWidget(title);
    column->addWidget(_message);
    column->addWidget(_progress);
    // The label and the bar must exist by now, as both setters write to them. The dialog opens in
    // the busy state, with no percentage known.
    set_message(message);
    set_progress(std::nullopt);
    apply_theme(theme);
}

// Can be called again at any time, since setStyleSheet replaces the previous sheet. The accent,
// %3, colours both the title and the filled part of the bar.
void ReplayCheckingDialog::apply_theme(ThemeMode theme) {
    const ReplayDialogPalette& p = replay_dialog_palette(theme);
    setStyleSheet(
        QString("QDialog#replayCheckingDialog{background:%1; color:%2; border-radius:8px;} "
                "QLabel{font-size:13px; color:%2; background:transparent;} "
                "QLabel#replayDialogTitle{font-size:18px; font-weight:700; color:%3; "
                "background:transparent;} "
                "QProgressBar#replayCheckingProgress{border:1px solid %4; border-radius:5px; "
                "background:%5; height:8px;} "
                "QProgressBar#replayCheckingProgress::chunk{background:%3; border-radius:5px;}")
            .arg(p.bg, p.text, p.accent, p.border, p.paper2));
}

void ReplayCheckingDialog::set_message(const QString& message) {
    const QString text = message.trimmed();
    // A message equal to the title is hidden too, so that the same words do not appear twice.
    const bool hidden = text.isEmpty() || text == REPLAY_CHECKING_TITLE;
    _message->setText(hidden ? QString() : text);
    _message->setVisible(!hidden);
}

// Tests isHidden, not isVisible: before the dialog is shown its label is not visible, yet the
// message set on it should be returned.
QString ReplayCheckingDialog::message() const {
    return _message->isHidden() ? QString() : _message->text();
}

// An empty message keeps the present one. No percentage, or a negative one, shows a busy bar; 0 is
// real progress, and 140 is shown as 100.
void ReplayCheckingDialog::set_progress(std::optional<int> percent, const QString& message) {
    if (!message.isEmpty())
        set_message(message);
    if (!percent || *percent < 0) {
        // Qt draws a bar whose minimum and maximum are both 0 as a moving busy indicator, where a
        // percentage would mean nothing.
        _progress->setRange(0, 0);
        _progress->setTextVisible(false);
        return;
    }
    // Restores the range, which an earlier busy state may have set to 0.
    _progress->setRange(0, 100);
    _progress->setValue(std::clamp(*percent, 0, 100));
    _progress->setTextVisible(true);
}

// An empty title or message is replaced by a general text, so the dialog never appears blank.
ReplayFailureDialog::ReplayFailureDialog(QWidget* parent, const QString& title,
                                         const QString& message, bool can_start_earliest,
                                         ThemeMode theme)
    : QDialog(parent) {
    setObjectName("replayFailureDialog");
    setWindowTitle("Chart Replay");
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(520);
    QVBoxLayout* column = make_column(*this, 0, 12);
    column->setContentsMargins(22, 20, 22, 18);
    QLabel* heading = plain_label(title.isEmpty() ? QString("Replay cannot start") : title, this);
    heading->setObjectName("replayFailureTitle");
    QLabel* body =
        plain_label(message.isEmpty() ? QString("Replay data is not available.") : message, this);
    body->setObjectName("replayFailureBody");
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(this);
    // The choice "earliest" can arise only when this button is offered.
    if (can_start_earliest) {
        QPushButton* earliest =
            buttons->addButton("Start from earliest available point", QDialogButtonBox::AcceptRole);
        connect(earliest, &QPushButton::clicked, this, [this] {
            // Set before accept(), so code that reacts to the dialog's end already reads the new
            // choice. The close button keeps the same order.
            _choice = "earliest";
            accept();
        });
    }
    QPushButton* close = buttons->addButton("Close", QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, this, [this] {
        _choice = "close";
        reject();
    });
    column->addWidget(heading);
    column->addWidget(body);
    column->addWidget(buttons);
    apply_theme(theme);
}

// The rules with an object name are more specific than the plain QLabel rule, so the title and the
// boxed body override its size, colour or background.
void ReplayFailureDialog::apply_theme(ThemeMode theme) {
    const ReplayDialogPalette& p = replay_dialog_palette(theme);
    setStyleSheet(QString("QDialog#replayFailureDialog{background:%1; color:%2;} "
                          "QLabel{font-size:13px; color:%2; background:transparent;} "
                          "QLabel#replayFailureTitle{font-size:18px; font-weight:700; color:%3; "
                          "background:transparent;} "
                          "QLabel#replayFailureBody{background:%4; color:%2; border:1px solid "
                          "%5; border-radius:6px; padding:10px;} ")
                      .arg(p.bg, p.text, p.title, p.paper, p.border) +
                  button_style(p));
}

ReplayParticipantChangeDialog::ReplayParticipantChangeDialog(QWidget* parent,
                                                             const QString& message,
                                                             ThemeMode theme)
    : QMessageBox(parent) {
    setObjectName("replayParticipantChangeDialog");
    setWindowTitle("Chart Replay");
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::PlainText);
    setText("Replay is active");
    setInformativeText(message);
    // The box reads its informative text as markup unless told otherwise, label by label.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Pressing Enter at once answers No, so an active replay is not given up by a stray key.
    setDefaultButton(QMessageBox::No);
    apply_theme(theme);
}

// The QLabel rule covers both the main and the informative text, and the appended button rules
// cover Yes and No.
void ReplayParticipantChangeDialog::apply_theme(ThemeMode theme) {
    const ReplayDialogPalette& p = replay_dialog_palette(theme);
    setStyleSheet(QString("QMessageBox#replayParticipantChangeDialog{background:%1; color:%2;} "
                          "QLabel{color:%2; background:transparent;} ")
                      .arg(p.bg, p.text) +
                  button_style(p));
}

} // namespace morvane
