// The login dialog: verifies a desktop token against a region, and saves both when it is valid.
#pragma once

#include "base/core/scheduler.h"
#include "base/core/workers.h"
#include "data/auth/credentials.h"
#include "data/auth/regions.h"
#include "data/auth/site.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane {

struct TokenDialogResult {
    QString token;
    QString region;
    Site site;            // Where the token was verified.
    bool changed = false; // The token or the region differs from what was saved before.
};

class TokenDialog : public QDialog {
    Q_OBJECT

public:
    enum class Context { Startup, Settings };
    enum class Reveal { Never, WithEyeToggle };

    TokenDialog(StateRepository& state, Regions regions, Scheduler& scheduler, Context context,
                Reveal reveal, QWidget* parent = nullptr);

    // Tells the user why they are being asked.
    void show_problem(const QString& message);

    // Nothing until a token was verified and saved.
    const std::optional<TokenDialogResult>& result_value() const { return _result; }

    void reject() override;

private:
    QLayout* _build_form(Reveal reveal);
    QLayout* _build_buttons();
    void _add_eye_toggle();
    void _verify();
    void _on_verified(const Credentials& entered, const Result<Site>& site);
    void _set_busy(bool busy);
    void _show_status(const QString& message, const char* role);

    StateRepository& _state;
    Regions _regions;
    Context _context;
    Credentials _saved_before;
    std::optional<TokenDialogResult> _result;

    QComboBox* _region = nullptr;
    QLineEdit* _token = nullptr;
    QLabel* _status = nullptr;
    QPushButton* _submit = nullptr;

    Timer _accept_timer;
    Workers _workers;
};

} // namespace morvane
