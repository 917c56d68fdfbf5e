// Which replay plan is selected, and the name under which the top bar shows it.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace morvane {

class StateRepository;

// At most 20 characters, a longer name ending in "...".
QString format_reply_plan_label(const QString& name);

class ReplyPlanSelection : public QObject {
    Q_OBJECT

public:
    explicit ReplyPlanSelection(StateRepository& state);

    // May name a plan that has been deleted.
    std::optional<std::int64_t> active_reply_plan_id() const { return _active_id; }
    // Empty when no stored plan is selected.
    QString active_name() const;

    // Also announces the same id again, as is needed after its plan was renamed.
    void set_active_reply_plan(std::optional<std::int64_t> plan_id);

Q_SIGNALS:
    void changed();

private:
    StateRepository& _state;
    std::optional<std::int64_t> _active_id;
};

} // namespace morvane
