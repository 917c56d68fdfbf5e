/*
 * Shows the accounts in a tree and turns a picked row into a change of the selected account. The
 * accounts last read or handed in are kept, and the whole tree is rebuilt from them; each row that
 * can act carries a payload saying what it stands for. Control runs both ways: a pick calls the
 * selection, and the selection's signal moves the highlight back to the matching row. A flag held
 * during that move keeps it from being taken for a new pick. Release gates decide which remote and
 * broker rows exist, are enabled or may be chosen.
 */
#include "trading/accounts/ui/accounts_dock_view.h"

#include "base/core/guarded_call.h"
#include "base/core/scoped_flag.h"
#include "base/core/trace.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/cached_accounts.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace morvane {
namespace {

// Holds plain pointers, so it must be filled from text that outlives it, such as string literals.
struct AccountsDockColors {
    const char* border;
    const char* background;
    const char* hover;
    const char* selected;
    const char* selected_border;
    const char* text;
    const char* hint;
};

// The palettes are static, so the returned reference stays valid and may be kept.
const AccountsDockColors& accounts_dock_colors(ThemeMode theme) {
    static constexpr AccountsDockColors LIGHT{.border = "rgba(0,0,0,42)",
                                              .background = "rgba(0,0,0,4)",
                                              .hover = "rgba(0,0,0,10)",
                                              .selected = "rgba(37,99,235,28)",
                                              .selected_border = "#2563EB",
                                              .text = "#111111",
                                              .hint = "#5F6368"};
    static constexpr AccountsDockColors DARK{.border = "rgba(255,213,74,120)",
                                             .background = "rgba(255,255,255,4)",
                                             .hover = "rgba(255,213,74,16)",
                                             .selected = "rgba(255,213,74,20)",
                                             .selected_border = "#FFD54A",
                                             .text = "#F5F5F5",
                                             .hint = "#C9C9C9"};
    return theme == ThemeMode::Light ? LIGHT : DARK;
}

// The selected row is left transparent on purpose, because its colours are handed to the tree as
// properties when the theme is applied. The values fill the places in the order background,
// border, text, hover.
QString accounts_tree_sheet(ThemeMode theme) {
    const AccountsDockColors& c = accounts_dock_colors(theme);
    return QString("QTreeWidget#tradeAccountsDockTree { background: %1; border: 1px solid %2; "
                   "border-radius: 10px; padding: 6px; outline: 0; "
                   "selection-background-color: transparent; }"
                   "QTreeWidget#tradeAccountsDockTree::item { padding: 6px 8px; border-radius: "
                   "6px; color: %3; }"
                   "QTreeWidget#tradeAccountsDockTree::item:hover { background: %4; }"
                   "QTreeWidget#tradeAccountsDockTree::item:selected { background: transparent; "
                   "border: none; color: %3; }"
                   "QTreeWidget#tradeAccountsDockTree::branch { background: transparent; "
                   "image: none; }")
        .arg(c.background, c.border, c.text, c.hover);
}

QString accounts_hint_sheet(ThemeMode theme) {
    return QString("* { color:%1; }").arg(accounts_dock_colors(theme).hint);
}

constexpr int PAYLOAD_ROLE = Qt::UserRole;

// What a row stands for. Remote and broker rows use the id and demo rows the account number. Rows
// without a kind are plain notes, and those without a selection key, such as the "manage" rows,
// are never highlighted as the current account.
struct RowPayload {
    QString kind;
    std::int64_t id = 0;
    QString account_no;
    QString selection_key;
};

// The names must match those read back in payload_of, where a missing one quietly turns into an
// empty text or 0.
QVariantMap to_variant(const RowPayload& payload) {
    return {{"kind", payload.kind.trimmed()},
            {"id", QVariant::fromValue<qlonglong>(payload.id)},
            {"account_no", payload.account_no.trimmed()},
            {"selection_key", payload.selection_key.trimmed()}};
}

RowPayload payload_of(const QTreeWidgetItem* item) {
    // A null item or a heading without data gives an empty payload, so callers need only look at
    // the kind.
    const QVariantMap map = item ? item->data(0, PAYLOAD_ROLE).toMap() : QVariantMap();
    return {map.value("kind").toString(), map.value("id").toLongLong(),
            map.value("account_no").toString(), map.value("selection_key").toString()};
}

// Account rows and their "manage" row share a section, so one gate covers both. The data row and
// the notes have none and are not gated.
std::optional<AccountsSection> section_of_kind(const QString& kind) {
    if (kind == "remote-account" || kind == "manage-remote")
        return AccountsSection::Remote;
    if (kind == "broker-account" || kind == "manage-broker")
        return AccountsSection::Broker;
    if (kind == "demo-account" || kind == "manage-demo")
        return AccountsSection::Demo;
    return std::nullopt;
}

} // namespace

AccountsDockView::AccountsDockView(AccountSelection& selection,
                                   DemoAccountRepository& demo_accounts,
                                   LinkedAccountRepository& linked_accounts, ThemeMode theme,
                                   QWidget* parent)
    : QWidget(parent),
      _selection(selection),
      _demo_accounts(demo_accounts),
      _linked_accounts(linked_accounts),
      _theme(theme) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* header = new QLabel("Trade Accounts", this);
    header->setStyleSheet("font-weight:800;font-size:14px;");
    layout->addWidget(header);

    _tree = new QTreeWidget(this);
    _tree->setObjectName("tradeAccountsDockTree");
    _tree->setHeaderHidden(true);
    _tree->setRootIsDecorated(false);
    _tree->setIndentation(18);
    _tree->setUniformRowHeights(false);
    _tree->setExpandsOnDoubleClick(false);
    // Together with the line above this keeps the user from folding a group; _draw opens them all.
    _tree->setItemsExpandable(false);
    _tree->setAnimated(true);
    _tree->setSelectionMode(QAbstractItemView::SingleSelection);
    _tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tree->setAllColumnsShowFocus(false);
    _tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tree->setItemDelegate(new TradeAccountsTreeItemDelegate(_tree));
    layout->addWidget(_tree, 1);

    _hint = new QLabel(this);
    _hint->setObjectName("tradeAccountsDockHint");
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    layout->addWidget(_hint);

    connect(_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { guarded_call("pick a trade account", [this] { _on_selection_changed(); }); });
    connect(&_selection, &AccountSelection::selection_changed, this,
            [this] { sync_trade_accounts_dock_selection(); });
    // The theme is already stored and the tree still empty, so this only sets the sheets and
    // properties; the refresh after it draws the rows for the first time.
    apply_theme(theme);
    refresh_trade_accounts_dock();
}

QString AccountsDockView::hint_text() const {
    return _hint->text();
}

// Reads the stored accounts again; use show_trade_accounts when they are already at hand.
void AccountsDockView::refresh_trade_accounts_dock() {
    show_trade_accounts(read_cached_accounts(_demo_accounts, _linked_accounts));
}

void AccountsDockView::show_trade_accounts(CachedAccounts accounts) {
    // Kept so that a change of theme can redraw without reading the storage again.
    _accounts = std::move(accounts);
    _draw();
}

// Throws away every item and builds the groups afresh, so pointers to items must not be kept
// across a call.
void AccountsDockView::_draw() {
    // Clearing and filling the tree can change its selection, which would otherwise reach
    // _on_selection_changed as if the user had picked a row. The block lasts to the end, the final
    // sync included.
    const QSignalBlocker blocker(_tree);
    _tree->clear();
    // Bound by position, so this relies on the order of the members of CachedAccounts.
    const auto& [demo, remote, broker] = _accounts;
    const ReleaseGates gates = _selection.gates();
    const bool light = _theme == ThemeMode::Light;
    const QColor group_text(light ? "#111827" : "#F9FAFB");
    const QColor group_background(light ? "#E5E7EB" : "#3F3320");
    const QColor muted(light ? "#6B7280" : "#C9C9C9");
    const QString disabled_tip =
        "Remote Account and Broker Account are temporarily disabled in this update.";

    const auto add_group = [&](const QString& title) {
        auto* group = new QTreeWidgetItem(_tree, {title});
        // Enabled but not selectable: a heading keeps its normal look and cannot be picked.
        group->setFlags(Qt::ItemIsEnabled);
        QFont font = group->font(0);
        font.setBold(true);
        group->setFont(0, font);
        group->setForeground(0, group_text);
        group->setBackground(0, group_background);
        group->setFirstColumnSpanned(true);
        return group;
    };
    const auto add_row = [&](QTreeWidgetItem* group, const QString& text, const RowPayload& payload,
                             bool is_muted = false, const QString& tip = {}, bool disabled = false,
                             const QString& status = {}) {
        guarded_call("add an account row", [&] {
            auto* item = new QTreeWidgetItem(group, {text});
            item->setData(0, PAYLOAD_ROLE, to_variant(payload));
            if (!tip.isEmpty())
                item->setToolTip(0, plain_tooltip(tip));
            const auto section = section_of_kind(payload.kind);
            // The caller or the gate of the section can switch a row off; a row without a section
            // depends on the caller alone.
            const bool enabled =
                !disabled && (!section || trade_accounts_dock_item_enabled(*section, gates));
            // Muted is only a look: a "manage" row is drawn like this and can still be picked.
            if (is_muted || !enabled) {
                QFont font = item->font(0);
                font.setItalic(true);
                item->setFont(0, font);
                item->setForeground(0, muted);
            }
            // Comes after the muted colour so that a connection state replaces it, even on a
            // disabled row.
            if (status == "container_disconnected") {
                item->setForeground(0, QColor("#FCA5A5"));
                item->setBackground(0, QColor("#5A1A1A"));
            } else if (status == "mt5_not_connected") {
                item->setForeground(0, QColor("#FBBF24"));
                item->setBackground(0, QColor("#4A3210"));
            }
            if (!enabled)
                item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        });
    };

    QTreeWidgetItem* data = add_group("Morvane Data");
    add_row(data, "Only data from morVane servers", {"morvane", 0, {}, MORVANE_DATA_ONLY_KEY});

    QTreeWidgetItem* demo_group = add_group(QString("Demo Accounts (%1)").arg(demo.size()));
    // Only the kind is given; the empty selection key keeps the row from ever matching the current
    // account.
    add_row(demo_group, "Manage demo accounts...", {"manage-demo"}, true);
    // The empty payload makes this a note: picking it does nothing.
    if (demo.empty())
        add_row(demo_group, "No demo accounts saved", {}, true);
    for (const CachedDemoAccount& account : demo) {
        // Without a number there would be nothing to select the account by.
        if (account.account_no.trimmed().isEmpty())
            continue;
        // The key is made by the same kind of helper for each account, and the sync finds the row
        // by comparing it with the selection's key.
        add_row(demo_group, format_demo_account_label(account),
                {"demo-account", 0, account.account_no, make_morvane_demo_key(account.account_no)});
    }

    const bool off = gates.remote_broker_disabled;
    QString remote_title = QString("Remote Accounts (%1)").arg(remote.size());
    // Being under development goes before being disabled: the title loses its count, and notes
    // take the place of the accounts and the "manage" row.
    if (gates.remote_under_development)
        remote_title = "Remote Accounts (Under Development)";
    else if (off)
        remote_title += " - Temporarily Disabled";
    QTreeWidgetItem* remote_group = add_group(remote_title);
    if (gates.remote_under_development) {
        add_row(remote_group, "Remote account integration is under development", {}, true);
        add_row(remote_group, "This release does not allow defining or selecting remote accounts",
                {}, true);
    } else {
        const QString tip = off ? disabled_tip : QString();
        add_row(remote_group, "Manage remote accounts...", {"manage-remote"}, true, tip, off);
        if (remote.empty())
            add_row(remote_group, "No remote accounts synced yet", {}, true);
        for (const Json& account : remote) {
            // A missing id becomes 0 and is skipped with the invalid ones, as only positive ids
            // can be selected later.
            const std::int64_t id = first_integer(account, {"id"}).value_or(0);
            if (id <= 0)
                continue;
            add_row(remote_group, format_trade_account_label(account),
                    {"remote-account", id, {}, make_morvane_remote_key(id)}, false, tip, off,
                    remote_account_runtime_visual_state(account));
        }
    }

    QString broker_title = QString("Broker Accounts (%1)").arg(broker.size());
    if (off)
        broker_title += " - Temporarily Disabled";
    QTreeWidgetItem* broker_group = add_group(broker_title);
    const QString tip = off ? disabled_tip : QString();
    add_row(broker_group, "Manage broker accounts...", {"manage-broker"}, true, tip, off);
    if (broker.empty())
        add_row(broker_group, "No broker accounts saved", {}, true);
    for (const Json& account : broker) {
        const std::int64_t id = first_integer(account, {"id"}).value_or(0);
        if (id <= 0)
            continue;
        add_row(broker_group, format_broker_account_label(account),
                {"broker-account", id, {}, make_broker_account_key(id)}, false, tip, off);
    }

    _tree->expandAll();
    _hint->setText(QString("%1 demo account(s) cached | %2 remote account(s) synced | %3 broker "
                           "account(s) saved.")
                       .arg(demo.size())
                       .arg(remote.size())
                       .arg(broker.size()));
    // The rebuild dropped the highlight, so it is set again once all rows exist.
    sync_trade_accounts_dock_selection();
}

// Walks the tree depth first, in the order shown, and takes the rows that have a kind. Headings
// and notes are left out, while "manage" rows are included.
std::vector<QTreeWidgetItem*> AccountsDockView::leaf_items() const {
    std::vector<QTreeWidgetItem*> items;
    const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (!payload_of(item).kind.isEmpty())
            items.push_back(item);
        for (int child = 0; child < item->childCount(); ++child)
            walk(item->child(child));
    };
    for (int top = 0; top < _tree->topLevelItemCount(); ++top)
        walk(_tree->topLevelItem(top));
    return items;
}

void AccountsDockView::sync_trade_accounts_dock_selection() {
    // The gates take part in choosing the row, so the key looked for need not be the selection's
    // own.
    const QString target =
        selection_key_for_account_dock_sync(_selection.selection().key, _selection.gates());
    // Moving the highlight emits the same signal as a click. The flag covers each way out of this
    // method, the early return included.
    const ScopedFlag syncing(_syncing);
    for (QTreeWidgetItem* item : leaf_items()) {
        const QString key = payload_of(item).selection_key;
        // Rows without a key are skipped first, otherwise an empty target would match a "manage"
        // row.
        if (!key.isEmpty() && key == target) {
            _tree->setCurrentItem(item);
            _tree->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
    // No row stands for the selection, so none may stay highlighted and look like the current
    // account.
    _tree->clearSelection();
    _tree->setCurrentItem(nullptr);
}

// Acts on a row the user picked, by the kind in its payload. Each branch changes the selection or
// opens the manager; a kind that fits no branch is ignored.
void AccountsDockView::_on_selection_changed() {
    if (_syncing)
        return;
    QTreeWidgetItem* item = _tree->currentItem();
    if (!item)
        return;
    const RowPayload payload = payload_of(item);
    const QString kind = payload.kind.trimmed().toLower();
    if (kind.isEmpty())
        return;
    const ReleaseGates gates = _selection.gates();
    if (kind == "morvane") {
        _selection.select_morvane();
    } else if (kind == "demo-account") {
        if (!payload.account_no.isEmpty())
            _selection.select_demo(payload.account_no);
    } else if (kind.startsWith("manage-")) {
        // What follows the prefix names the section to open: "manage-demo" opens "demo".
        const QString section = kind.mid(QString("manage-").size());
        _selection.open_trade_accounts_manager(section);
        // Opening the manager selects no account, so the highlight returns from the "manage" row
        // to the account in use.
        sync_trade_accounts_dock_selection();
    } else if (kind == "remote-account" || kind == "broker-account") {
        const bool remote = kind == "remote-account";
        const TradeAccountGatePlan plan = remote ? remote_trade_account_selection_plan(gates)
                                                 : broker_trade_account_selection_plan(gates);
        // The gates are asked again at the moment of the pick. On a refusal the highlight goes
        // back, as the selection has not moved to the picked account.
        if (!_selection.apply_trade_account_gate_plan(plan)) {
            sync_trade_accounts_dock_selection();
            return;
        }
        if (payload.id <= 0)
            return;
        if (remote)
            _selection.select_remote(payload.id);
        else
            _selection.select_broker(payload.id);
    }
}

void AccountsDockView::apply_theme(ThemeMode theme) {
    // Compared before the new theme is stored, since afterwards the two would always be equal.
    const bool changed = theme != _theme;
    _theme = theme;
    const AccountsDockColors& colors = accounts_dock_colors(theme);
    // These carry the look of the selected row, which the style sheet leaves transparent.
    _tree->setProperty("tradeAccountsSelectedBg", QString(colors.selected));
    _tree->setProperty("tradeAccountsSelectedBorder", QString(colors.selected_border));
    _tree->setProperty("tradeAccountsSelectedText", QString(colors.text));
    // Built once for both modes and shared by all views; a later change of theme only passes
    // another mode along with the same text.
    static const QString tree_sheet = sheet_for_both_modes(accounts_tree_sheet(ThemeMode::Dark),
                                                           accounts_tree_sheet(ThemeMode::Light));
    static const QString hint_sheet = sheet_for_both_modes(accounts_hint_sheet(ThemeMode::Dark),
                                                           accounts_hint_sheet(ThemeMode::Light));
    set_sheet_for_both_modes(*_tree, tree_sheet, theme);
    set_sheet_for_both_modes(*_hint, hint_sheet, theme);
    // The rows' own colours follow the theme they were built in.
    if (changed && _tree->topLevelItemCount() > 0)
        _draw();
}

} // namespace morvane
