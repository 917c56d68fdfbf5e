// Reads and writes the general settings in the database: `settings.get(setting::PAN_SPEED_X)`.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"
#include "data/settings/magnet_mode.h"
#include "data/settings/runtime_profile.h"
#include "data/settings/setting_keys.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

class StateRepository;

// A reader never fails: a missing or unreadable value is the default, and a stored one is kept
// within its limits. A writer returns the value as it was stored. Every call goes to the store, so
// keep what is needed per frame. Only the time zone, which every time text of the trade tables
// asks for, is read once and kept until this store writes it again (`StateRepository::revision`);
// a change that another copy of the program makes to it is not followed.
class Settings {
public:
    explicit Settings(StateRepository& state,
                      RuntimeProfile profile = runtime_profile(ProfileKind::Balanced));

    const RuntimeProfile& profile() const { return _profile; }

    int get(const setting::Whole& setting) const;
    double get(const setting::Decimal& setting) const;
    Result<int> set(const setting::Whole& setting, int value);
    Result<double> set(const setting::Decimal& setting, double value);

    // How many candles a chart loads: the user's wish, lowered to what the profile allows.
    int get_chart_load_candles() const;

    MagnetMode get_magnet_mode() const;
    Result<MagnetMode> set_magnet_mode(MagnetMode mode);

    // "system", "utc", an IANA name or a fixed offset, for `resolve_zone_id`. A read that fails is
    // "system", and is tried again at the next call. The zone is kept without a lock: the GUI
    // thread's, like every view that shows it.
    QString get_time_zone() const;
    Result<QString> set_time_zone(const QString& zone_id);

    // Values to be stored together by `queue`, each kept within its limits as its setter keeps it.
    class Changes {
    public:
        void set(const setting::Whole& setting, int value);
        void set(const setting::Decimal& setting, double value);
        void set_magnet_mode(MagnetMode mode);
        void set_time_zone(const QString& zone_id);

    private:
        friend class Settings;
        std::vector<std::pair<QString, QString>> _texts;
    };
    // Has the changes written as one on the store's thread, so that the caller never waits for
    // another writer; reads answer them at once. `saved` is told how the write went, on any
    // thread (`StateRepository::queue_states`).
    void queue(const Changes& changes, std::function<void(const Result<>&)> saved);

    QString get_relay_probe_password() const;

    // The name by which the broker gateway knows this installation, made on first use.
    QString get_broker_gateway_client_instance_id();

    // The session times that earlier versions cached in the database, if there are any.
    std::optional<Json> get_cached_session_payload() const;

private:
    QString _text(const char* key) const;

    template <class T>
    Result<T> _store(const char* key, const QString& text, T value);

    StateRepository& _state;
    RuntimeProfile _profile;
    // The zone as read at the store's revision of it.
    mutable std::optional<QString> _time_zone;
    mutable std::uint64_t _time_zone_revision = 0;
};

} // namespace morvane
