#include "data/auth/ui/token_dialog.h"

#include "base/theming/icons.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/better_combo_box.h"
#include "data/auth/site_probe.h"
#include "data/auth/token_verification.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr Millis RESTART_NOTICE_TIME = 900ms;
constexpr Millis WORKER_STOP_LIMIT = 200ms;
constexpr int CONTENT_WIDTH = 400;
constexpr int STATUS_LINES = 2;

QLabel* make_label(const QString& text, const char* role) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(CONTENT_WIDTH);
    label->setProperty("role", role);
    return label;
}

Result<Site> verify_in_region(const Region& region, const QString& token,
                              const std::stop_token& stop) {
    const auto site = probe_candidates(region.candidates, stop);
    if (!site)
        return fail(site_unreachable(site.error()));
    if (const VerifyResult verified = verify_desktop_token(*site, token, stop); !verified)
        return fail(verified.error());
    return site;
}

} // namespace

TokenDialog::TokenDialog(StateRepository& state, Regions regions, Scheduler& scheduler,
                         Context context, Reveal reveal, QWidget* parent)
    : QDialog(parent),
      _state(state),
      _regions(std::move(regions)),
      _context(context),
      _saved_before{.token = get_desktop_token(state),
                    .region = region_or_default(_regions, get_region(state)).id},
      _accept_timer(scheduler) {
    setWindowTitle("Authentication");
    setModal(true);

    _status = make_label({}, "muted");
    _status->setObjectName("status");
    _status->setAlignment(Qt::AlignTop);
    _status->setMinimumHeight(STATUS_LINES * fontMetrics().lineSpacing());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(make_label(
        context == Context::Startup ? "Sign in to Morvane" : "Desktop token", "dialogTitle"));
    layout->addWidget(make_label(
        "Paste the desktop token of your account. It is stored encrypted on this computer.",
        "muted"));
    layout->addSpacing(8);
    layout->addLayout(_build_form(reveal));
    layout->addWidget(_status);
    layout->addLayout(_build_buttons());
    _set_busy(false);
}

void TokenDialog::show_problem(const QString& message) {
    _show_status(message, "negative");
}

void TokenDialog::reject() {
    // Once saved, the caller has to hear of the change.
    if (_result) {
        accept();
        return;
    }
    _workers.stop(WORKER_STOP_LIMIT);
    QDialog::reject();
}

QLayout* TokenDialog::_build_form(Reveal reveal) {
    _region = new BetterComboBox(this);
    for (const Region& region : _regions)
        _region->addItem(region.name, region.id);
    _region->setCurrentIndex(_region->findData(_saved_before.region));

    _token = new QLineEdit(_saved_before.token, this);
    _token->setEchoMode(QLineEdit::Password);
    _token->setPlaceholderText("Desktop token");
    if (reveal == Reveal::WithEyeToggle)
        _add_eye_toggle();

    auto* form = new QFormLayout;
    form->addRow("&Region", _region);
    form->addRow("&Token", _token);
    return form;
}

void TokenDialog::_add_eye_toggle() {
    QAction* eye = _token->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setCheckable(true);
    const auto show_token = [this, eye](bool shown) {
        _token->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(themed_icon(shown ? "token_hide" : "token_show", applied_theme_mode()));
        eye->setText(shown ? "Hide token" : "Show token");
    };
    connect(eye, &QAction::toggled, this, show_token);
    show_token(false);
}

QLayout* TokenDialog::_build_buttons() {
    const bool at_startup = _context == Context::Startup;
    auto* cancel = new QPushButton(at_startup ? "Exit" : "Cancel", this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &TokenDialog::reject);

    _submit = new QPushButton(at_startup ? "Sign in" : "Save", this);
    _submit->setObjectName("submit");
    _submit->setProperty("role", "primary");
    _submit->setDefault(true);
    connect(_submit, &QPushButton::clicked, this, &TokenDialog::_verify);

    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(_submit);
    return row;
}

void TokenDialog::_verify() {
    const Credentials entered{.token = _token->text().trimmed(),
                              .region = _region->currentData().toString()};
    _set_busy(true);
    _show_status("Verifying...", "muted");
    _workers.run(
        this,
        [region = region_or_default(_regions, entered.region), token = entered.token](
            const std::stop_token& stop) { return verify_in_region(region, token, stop); },
        [this, entered](const Result<Site>& site) { _on_verified(entered, site); });
}

void TokenDialog::_on_verified(const Credentials& entered, const Result<Site>& site) {
    if (!site) {
        _set_busy(false);
        show_problem(site.error().message);
        return;
    }
    if (const auto saved = save_credentials(_state, entered); !saved) {
        _set_busy(false);
        show_problem("The token is valid, but it could not be saved: " + saved.error().message);
        return;
    }

    _result = TokenDialogResult{entered.token, entered.region, *site, entered != _saved_before};
    if (_context == Context::Settings && _result->changed) {
        _show_status("Saved. Morvane will restart to apply authentication changes.", "positive");
        _accept_timer.start(RESTART_NOTICE_TIME, [this] { accept(); });
    } else {
        accept();
    }
}

void TokenDialog::_set_busy(bool busy) {
    _region->setEnabled(!busy);
    _token->setEnabled(!busy);
    _submit->setEnabled(!busy);
    if (!busy) {
        _token->setFocus();
        _token->selectAll();
    }
}

void TokenDialog::_show_status(const QString& message, const char* role) {
    _status->setText(message);
    _status->setProperty("role", role);
    _status->style()->polish(_status);
}

} // namespace morvane
