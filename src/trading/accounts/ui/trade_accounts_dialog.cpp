/*
 * Runs the modal dialog in which a trade account is picked, with a demo tab built here and remote
 * and broker tabs made from the linked parts. The demo tab shows what the local cache holds: a
 * fetch runs on the workers, its result replaces the cache, and the list is then read again from
 * there. The list, the details and the select button share one current demo account number, which
 * a reload settles on a listed row or clears. Picking an account emits selection_requested with
 * its key and then accepts the dialog, while Close rejects it without a key.
 */
#include "trading/accounts/ui/trade_accounts_dialog.h"

#include "trading/accounts/ui/account_form_parts.h"
#include "trading/accounts/ui/account_message_box.h"

#include "base/core/date_text.h"
#include "base/core/numbers.h"
#include "base/core/workers.h"
#include "base/theming/plain_tooltip.h"
#include "data/storage/demo_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/desktop_api/account_lists.h"
#include "trading/model/account_selection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace morvane {
namespace {

// Given to the repository as the limit when the cache is listed, so no more than 500 accounts are
// asked for.
constexpr int DEMO_LIMIT = 500;
// Each list row carries its account number under this role, so rows are matched by number and not
// by their label.
constexpr int ACCOUNT_NO_ROLE = Qt::UserRole;
const QString DEMO_TITLE = "Demo Accounts";
// Tooltip of the remote and broker tabs when the dialog is opened with those accounts disabled.
// Tabs that are closed merely because the linked parts are absent do not get it.
const QString DISABLED_MESSAGE =
    "Remote Account and Broker Account are temporarily disabled in this update.";

// Blank text counts as missing: two spaces give a dash, and text with spaces around it comes back
// trimmed.
QString or_dash(const QString& text) {
    return text.trimmed().isEmpty() ? QString("-") : text.trimmed();
}

// Zero and negative codes count as no HTTP status, so 200 reads "200" and 0 reads a dash.
QString status_text(int status) {
    return status > 0 ? QString::number(status) : QString("-");
}

// Where the tab widget keeps its pages. A page made there stays where it is when it is added; one
// moved there is restyled with all its parts, and its panes measure their contents again.
QWidget* pages_of(QTabWidget& tabs) {
    if (auto* stack = tabs.findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return stack;
    // Without such a child the pages are made under the tab widget itself, and adding them as tabs
    // then moves them.
    return &tabs;
}

} // namespace

// The first eight lines stand in each report, with a placeholder for what is missing, so two
// reports can be compared line by line. The lines after them depend on the outcome. `cached` is
// empty when nothing was stored, as after a failed fetch, and its line is then left out.
QString build_demo_fetch_details(const AccountsFetchResult& result, std::optional<int> cached) {
    QStringList lines{
        "Connected Email: " +
            (result.connected_email.isEmpty() ? QString("Not resolved") : result.connected_email),
        "API Base URL: " + or_dash(result.base_url),
        "Demo Endpoint: " + or_dash(result.endpoint),
        "Demo URL: " + or_dash(result.url),
        "Demo HTTP Status: " + status_text(result.status_code),
        "Auth Endpoint: " + or_dash(result.auth_endpoint),
        "Auth URL: " + or_dash(result.auth_url),
        "Auth HTTP Status: " + status_text(result.auth_status_code),
    };
    // The counts belong to a successful fetch; otherwise the error line takes their place.
    if (result.ok) {
        lines << "API List Count: " + QString::number(result.api_count)
              << "Normalized Count: " + QString::number(result.normalized_count());
        if (cached)
            lines << "Cached Count: " + QString::number(*cached);
    } else {
        lines << "Fetch Error: " + or_dash(result.error);
    }
    if (!result.response_preview.isEmpty())
        lines << "Demo Response Preview: " + result.response_preview;
    // Sign-in trouble is reported whatever the outcome, since it may accompany a fetch that
    // succeeded.
    if (!result.auth_error.isEmpty())
        lines << "Auth Error: " + result.auth_error;
    if (!result.auth_response_preview.isEmpty())
        lines << "Auth Response Preview: " + result.auth_response_preview;
    if (!result.attempts.isEmpty()) {
        lines << "Attempts:";
        for (const QString& attempt : result.attempts)
            lines << "  " + attempt;
    }
    return lines.join('\n');
}

// Builds all three pages, fills the demo list from the cache and opens the wanted tab. The section
// name is compared trimmed and in lower case, and a name that matches no case, like the default
// "remote", means tab 1. The demo page must be built before _load_demo_list runs, because that
// writes to its list, labels and button.
TradeAccountsDialog::TradeAccountsDialog(TradeAccountsDialogParts parts, QWidget* parent,
                                         const QString& initial_section,
                                         bool disable_remote_broker_accounts)
    : QDialog(parent),
      _parts(std::move(parts)),
      _initial_section(initial_section.trimmed().toLower()),
      _remote_broker_disabled(disable_remote_broker_accounts) {
    setWindowTitle("Trade Accounts");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(920, 540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);

    auto* title_row = new QHBoxLayout;
    auto* title = new QLabel("Trade Accounts", this);
    QFont font = title->font();
    font.setBold(true);
    // A font sized in pixels reports a point size of -1, which the lower bound turns into 10. A 9
    // point font also becomes 10, and a 12 point font becomes 13.
    font.setPointSizeF(std::max(10.0, font.pointSizeF() + 1));
    title->setFont(font);
    _title_hint = new QLabel(this);
    _title_hint->setObjectName("mutedHint");
    title_row->addWidget(title);
    title_row->addWidget(_title_hint, 1);
    layout->addLayout(title_row);

    // The linked tabs can be used only if their parts were given and the caller did not disable
    // them. If either fails, the dialog opens on the demo tab whatever section was asked for.
    const bool linked_open = _parts.linked && !_remote_broker_disabled;
    int initial = 1;
    if (_initial_section == "demo")
        initial = 0;
    else if (_initial_section == "broker" || _initial_section == "tarnix")
        initial = 2;
    if (!linked_open)
        initial = 0;

    _tabs = new QTabWidget(this);
    QWidget* pages = pages_of(*_tabs);
    std::array<QWidget*, 3> page{};
    page[0] = _build_demo_tab(pages);
    if (_parts.linked) {
        // The flag is set in a copy, so _parts keeps what the caller passed. The tabs are built
        // even when disabled; they just cannot be opened.
        LinkedAccountTabParts linked = *_parts.linked;
        linked.disabled = _remote_broker_disabled;
        _remote = new RemoteAccountsTab(linked, pages);
        _broker = new BrokerAccountsTab(linked, pages);
        page[1] = _remote;
        page[2] = _broker;
        connect(_remote, &RemoteAccountsTab::accounts_changed, this,
                &TradeAccountsDialog::accounts_changed);
        connect(_broker, &BrokerAccountsTab::accounts_changed, this,
                &TradeAccountsDialog::accounts_changed);
        // Both linked tabs end the dialog in the same way as the demo tab: the key goes out first,
        // then the dialog closes as accepted.
        const auto pick = [this](const QString& key) {
            Q_EMIT selection_requested(key);
            accept();
        };
        connect(_remote, &RemoteAccountsTab::selection_requested, this, pick);
        connect(_broker, &BrokerAccountsTab::selection_requested, this, pick);
    } else {
        page[1] = _build_disabled_tab(pages, "Remote accounts are managed on the Morvane website.");
        page[2] = _build_disabled_tab(pages, "Broker accounts are stored locally in this app.");
    }
    // The tab widget shows the first page that it is given, which polishes it and lays it out
    // although the dialog is still hidden; the others wait until they are picked. The page that
    // opens goes in first, and the others take their places about it.
    const std::array<QString, 3> titles{"Morvane – Demo Account", "Morvane – Remote Account",
                                        "Broker Account"};
    // With initial 2, the broker page goes in alone, the demo page is then inserted at 0 and the
    // remote page at 1, so the broker page ends at index 2. Going through the others in rising
    // order is what makes each index come out right.
    _tabs->addTab(page[initial], titles[initial]);
    for (int tab = 0; tab < 3; ++tab) {
        if (tab != initial)
            _tabs->insertTab(tab, page[tab], titles[tab]);
    }
    for (const int tab : {1, 2}) {
        _tabs->setTabEnabled(tab, linked_open);
        if (_remote_broker_disabled)
            _tabs->setTabToolTip(tab, plain_tooltip(DISABLED_MESSAGE));
    }
    layout->addWidget(_tabs, 1);
    // Connected only after the pages are in, so the shifting of tabs while they are inserted does
    // not reach the hint.
    connect(_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        const QString text = _tabs->tabText(index);
        _title_hint->setText(text.isEmpty() ? QString("Trade Accounts") : text);
    });

    _load_demo_list();
    _tabs->setCurrentIndex(initial);
    // Set by hand because setCurrentIndex emits nothing when that tab is already the current one.
    _title_hint->setText(_tabs->tabText(initial));
    // Queued, so the refresh starts from the event loop after the constructor has returned, when
    // the caller has had the chance to connect its signals.
    if (_remote && initial == 1)
        QMetaObject::invokeMethod(_remote, &RemoteAccountsTab::refresh_from_site,
                                  Qt::QueuedConnection);
}

// Makes the page that stands in for a linked tab when the linked parts are absent: a wrapped hint
// at the top, with the stretch taking the remaining height.
QWidget* TradeAccountsDialog::_build_disabled_tab(QWidget* pages, const QString& hint) {
    auto* tab = new QWidget(pages);
    auto* layout = new QVBoxLayout(tab);
    auto* label = new QLabel(hint, tab);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
    return tab;
}

// Creates the list, labels and buttons that the other demo methods use without a null check, so it
// has to run before any of them. The frame supplies the list and two empty sides; the left one
// gets the buttons and the right one the details.
QWidget* TradeAccountsDialog::_build_demo_tab(QWidget* pages) {
    auto* tab = new QWidget(pages);
    const AccountTab frame = make_account_tab(
        tab,
        "Fetch the demo accounts that the user created on the Morvane website. Fetched accounts "
        "are cached locally and appear in the Accounts panel as mVn-Demo-{AccountNo}.",
        "demoAccountsList");
    _demo_list = frame.list;
    QWidget* left = frame.left;
    QVBoxLayout* left_layout = frame.left_layout;
    QWidget* right = frame.right;
    _fetch = make_hand_button("Fetch", left);
    _select_demo = make_hand_button("Select This Account", left);
    // Stays off until _on_demo_item has found the current account in the cache.
    _select_demo->setEnabled(false);
    auto* left_buttons = new QHBoxLayout;
    left_buttons->addWidget(_fetch);
    left_buttons->addWidget(_select_demo);
    left_layout->addLayout(left_buttons);

    auto* right_layout = new QVBoxLayout(right);
    QFormLayout* form = make_account_form();
    _name = make_value_label(right);
    _email = make_value_label(right);
    _number = make_value_label(right);
    _margin = make_value_label(right);
    _leverage = make_value_label(right);
    _fetched_at = make_value_label(right);
    form->addRow("Display Name", _name);
    form->addRow("Connected Email", _email);
    form->addRow("Account No", _number);
    form->addRow("Initial Margin", _margin);
    form->addRow("Leverage", _leverage);
    form->addRow("Fetched At", _fetched_at);
    right_layout->addLayout(form);
    _demo_status = add_account_status(right, right_layout,
                                      "Use Fetch to load the demo accounts from the website.");
    auto* close = add_account_buttons(right, right_layout, {});

    connect(_fetch, &QPushButton::clicked, this, &TradeAccountsDialog::fetch_demo_accounts);
    connect(_select_demo, &QPushButton::clicked, this,
            &TradeAccountsDialog::select_current_demo_account);
    // The press that begins a double click has already made the item current, so the slot needs no
    // item and takes the current account number.
    connect(_demo_list, &QListWidget::itemDoubleClicked, this,
            &TradeAccountsDialog::select_current_demo_account);
    connect(_demo_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { _on_demo_item(item); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return tab;
}

QString TradeAccountsDialog::demo_status() const {
    return _demo_status->text();
}

// Opens the tab that belongs to the key and marks its account there. For a remote or broker key
// whose tabs are closed it falls back to the demo tab and leaves the demo choice as it was. A key
// of none of the four kinds changes nothing.
void TradeAccountsDialog::set_current_selection_key(const QString& key) {
    const SelectedTradeAccount selection = parse_selected_trade_account_state(key);
    const bool closed = _remote_broker_disabled || !_remote;
    if (selection.is_demo()) {
        // Set before the reload, which looks for this number. If the cache does not list it, the
        // reload moves on to the first row and that row's number replaces it.
        _current_demo_account_no = selection.account_no;
        _tabs->setCurrentIndex(0);
        _load_demo_list();
    } else if (selection.is_remote()) {
        if (closed) {
            _tabs->setCurrentIndex(0);
            return;
        }
        // An id of zero or below means that no particular account is named, which is passed on as
        // an empty optional. The account is remembered before the list is loaded, so the load can
        // take it into account.
        _remote->remember(selection.local_account_id > 0 ? std::optional(selection.local_account_id)
                                                         : std::nullopt);
        _tabs->setCurrentIndex(1);
        _remote->load_remote_list();
    } else if (selection.is_broker()) {
        if (closed) {
            _tabs->setCurrentIndex(0);
            return;
        }
        _broker->remember(selection.local_account_id);
        _tabs->setCurrentIndex(2);
        _broker->load_broker_list();
    } else if (selection.is_tarnix()) {
        // This key names no account to mark, so only the tab changes.
        _tabs->setCurrentIndex(closed ? 0 : 2);
    }
}

// Rebuilds the list from the cache and keeps the current account if it is still there, else takes
// the first row. If the cache cannot be read, the list ends up empty, just as with an empty cache,
// and the details are cleared.
void TradeAccountsDialog::_load_demo_list() {
    const auto accounts = _parts.demo_accounts.list_demo_accounts_cache(DEMO_LIMIT);
    // Copied, because filling in the details rewrites the member.
    const QString remembered = _current_demo_account_no;
    {
        // Without the blocker, clearing the list could report a lost current item, and
        // _on_demo_item would wipe the details and the current number midway. The scope ends
        // before a row is chosen, so that change is announced as usual.
        const QSignalBlocker blocker(_demo_list);
        _demo_list->clear();
        if (accounts) {
            for (const CachedDemoAccount& account : *accounts) {
                auto* item = new QListWidgetItem(format_demo_account_label(account), _demo_list);
                item->setData(ACCOUNT_NO_ROLE, account.account_no);
            }
        }
    }
    QListWidgetItem* current = nullptr;
    for (int row = 0; row < _demo_list->count() && !current; ++row) {
        if (_demo_list->item(row)->data(ACCOUNT_NO_ROLE).toString() == remembered)
            current = _demo_list->item(row);
    }
    if (!current && _demo_list->count() > 0)
        current = _demo_list->item(0);
    if (current) {
        _demo_list->setCurrentItem(current);
        // Called directly, so the details are filled without relying on the list to report a
        // change of its current item.
        _on_demo_item(current);
    } else {
        _clear_demo_details();
    }
}

// Empties the number together with the button, so that nothing can be selected without an account
// behind it. The email label is left alone: it belongs to the last fetch, not to a row.
void TradeAccountsDialog::_clear_demo_details() {
    _current_demo_account_no.clear();
    for (QLabel* label : {_name, _number, _margin, _leverage, _fetched_at})
        label->setText("-");
    _select_demo->setEnabled(false);
}

// Reads the account anew from the cache rather than from the row, which holds only its number. A
// null item, a failed read and an account that is gone all end in cleared details.
void TradeAccountsDialog::_on_demo_item(QListWidgetItem* item) {
    const QString number = item ? item->data(ACCOUNT_NO_ROLE).toString() : QString();
    const auto cached = number.isEmpty() ? Result<std::optional<CachedDemoAccount>>(std::nullopt)
                                         : _parts.demo_accounts.get_demo_account_cache(number);
    // Two levels are checked: the outer one says whether the read worked, the inner one whether
    // the account exists.
    if (!cached || !cached->has_value()) {
        _clear_demo_details();
        return;
    }
    // Refers into `cached`, which has to live as long as the labels are being filled.
    const CachedDemoAccount& account = **cached;
    _current_demo_account_no = number;
    _name->setText(format_demo_account_label(account));
    _number->setText(account.account_no);
    _margin->setText(shortest_text(account.initial_margin));
    // A leverage of 100 reads "1:100"; zero or less counts as unknown.
    _leverage->setText(account.leverage > 0 ? "1:" + QString::number(account.leverage)
                                            : QString("-"));
    _fetched_at->setText(account.fetched_at > 0 ? local_text(account.fetched_at) : QString("-"));
    _select_demo->setEnabled(true);
}

// Checks the settings, then hands the request to the workers and returns at once; the answer
// arrives in _on_demo_fetched. While a fetch is under way further calls do nothing, which also
// covers calls that do not come from the disabled button.
void TradeAccountsDialog::fetch_demo_accounts() {
    if (_demo_fetching)
        return;
    QString base = _parts.site_base.trimmed();
    // Takes off all trailing slashes, so a base that ends in two of them loses both.
    while (base.endsWith('/'))
        base.chop(1);
    // The token is asked for at each fetch, so a sign-in made since the last one counts. An unset
    // function must not be called, as std::function would throw.
    const QString token = _parts.desktop_token ? _parts.desktop_token().trimmed() : QString();
    if (base.isEmpty()) {
        _message(true, DEMO_TITLE, "Desktop API base URL is not configured.");
        return;
    }
    if (token.isEmpty()) {
        _message(true, DEMO_TITLE, "Desktop token is missing. Please sign in first.");
        return;
    }
    _demo_fetching = true;
    _fetch->setEnabled(false);
    _demo_status->setText("Fetching demo accounts from the website...");
    _email->setText("Resolving...");
    const AccountsRequest request{
        .site_base = base, .token = token, .timeout = _parts.fetch_timeout};
    // The work captures a copy of the request and a bare pointer to the clock, so it needs nothing
    // from the dialog itself, but the clock has to outlive it.
    const Clock* clock = &_parts.clock;
    _parts.workers.run(
        this,
        [request, clock](std::stop_token stop) -> Result<AccountsFetchResult> {
            return fetch_demo_accounts_detailed(request, *clock, stop);
        },
        [this, base](Result<AccountsFetchResult> answer) {
            // An answer that is only an error is put into a result with the base and the message,
            // so both kinds of failure go through the same report.
            AccountsFetchResult result;
            if (answer) {
                result = std::move(*answer);
            } else {
                result.base_url = base;
                result.error = answer.error().message;
            }
            _on_demo_fetched(result);
        });
}

// Ends a fetch: it reports a failure, or stores the items, reloads the list and tells the
// listeners, in that order. The cache and the list stay as they were if the fetch failed.
void TradeAccountsDialog::_on_demo_fetched(const AccountsFetchResult& result) {
    // Reset ahead of the early returns, so that another fetch can be started after any outcome.
    _demo_fetching = false;
    _fetch->setEnabled(true);
    const QString email =
        result.connected_email.isEmpty() ? QString("Not resolved") : result.connected_email;
    _email->setText(email);
    if (!result.ok) {
        const QString error = result.error.isEmpty() ? QString("error") : result.error;
        _demo_status->setText("Fetch failed: " + error);
        _message(true, DEMO_TITLE, "Failed to fetch demo accounts.",
                 "Connected Email: " + email + "\nDemo HTTP Status: " +
                     status_text(result.status_code) + "\nError: " + or_dash(result.error),
                 build_demo_fetch_details(result, std::nullopt));
        return;
    }
    const Result<int> stored = _parts.demo_accounts.replace_demo_accounts_cache(result.items);
    if (!stored) {
        // The cache was not replaced: what the list shows is still what is stored.
        const QString text = "Could not save the fetched accounts: " + stored.error().message;
        _demo_status->setText(text);
        _message(true, DEMO_TITLE, text);
        return;
    }
    const int count = *stored;
    // Makes the first fetched account the current one, replacing an earlier choice. The reload
    // below looks for this number and takes the first row if it is not listed.
    _current_demo_account_no = count > 0 && !result.items.empty()
                                   ? first_text(result.items.front(), {"account_no"})
                                   : QString();
    _load_demo_list();
    _demo_status->setText(QString("Fetched %1 demo account(s) from the website. HTTP %2; API "
                                  "returned %3 item(s).")
                              .arg(count)
                              .arg(status_text(result.status_code))
                              .arg(result.api_count));
    // Emitted only once the new accounts are stored, so a listener that reads the cache finds
    // them, and before the message is shown.
    Q_EMIT accounts_changed();
    _message(false, DEMO_TITLE, "Demo accounts fetched successfully.",
             "Connected Email: " + email +
                 "\nDemo HTTP Status: " + status_text(result.status_code) + "\nAPI List Count: " +
                 QString::number(result.api_count) + "\nCached Count: " + QString::number(count),
             build_demo_fetch_details(result, count));
}

// Does nothing and leaves the dialog open while no account is current, which is the case after
// _clear_demo_details.
void TradeAccountsDialog::select_current_demo_account() {
    if (_current_demo_account_no.isEmpty())
        return;
    // The key goes out before accept, so listeners have it by the time the dialog reports that it
    // is done.
    Q_EMIT selection_requested(make_morvane_demo_key(_current_demo_account_no));
    accept();
}

void TradeAccountsDialog::_message(bool warning, const QString& title, const QString& text,
                                   const QString& informative, const QString& details) {
    show_account_message(this, warning, title, text, informative, details);
}

} // namespace morvane
