#include "data/settings/real_server_settings.h"

#include "data/settings/setting_keys.h"
#include "data/storage/state_repository.h"

#include <QColor>
#include <utility>

namespace morvane {
namespace {

QString stored(StateRepository& state, const TextSetting& setting) {
    const Result<QString> text = state.get_state(setting.key);
    return text ? text->trimmed().toLower() : QString();
}

bool on_unless_off(StateRepository& state, const TextSetting& setting) {
    const QString text = stored(state, setting);
    return !(text == "0" || text == "no" || text == "off" || text == "false");
}

bool off_unless_on(StateRepository& state, const TextSetting& setting) {
    const QString text = stored(state, setting);
    return text == "1" || text == "on" || text == "yes" || text == "true";
}

QString colour(StateRepository& state, const TextSetting& setting) {
    const QColor parsed(stored(state, setting));
    return (parsed.isValid() ? parsed : QColor(setting.default_value)).name().toLower();
}

QString colour_text(const QString& text, const TextSetting& setting) {
    const QColor parsed(text.trimmed());
    return (parsed.isValid() ? parsed : QColor(setting.default_value)).name().toLower();
}

} // namespace

RealServerSettings load_real_server_settings(StateRepository& state) {
    using namespace setting;
    return {on_unless_off(state, REAL_SERVER_SHOW_ASK_LINE),
            on_unless_off(state, REAL_SERVER_SHOW_BID_LINE),
            colour(state, REAL_SERVER_ASK_LINE_COLOR), colour(state, REAL_SERVER_BID_LINE_COLOR),
            off_unless_on(state, REAL_SERVER_APPLY_BID_LINE_COLOR)};
}

void save_real_server_settings(StateRepository& state, const RealServerSettings& settings,
                               std::function<void(const Result<>&)> saved) {
    using namespace setting;
    const auto flag = [](bool on) { return QString(on ? "1" : "0"); };
    state.queue_states(
        {{REAL_SERVER_SHOW_ASK_LINE.key, flag(settings.show_ask_line)},
         {REAL_SERVER_SHOW_BID_LINE.key, flag(settings.show_bid_line_instead_of_price_line)},
         {REAL_SERVER_ASK_LINE_COLOR.key,
          colour_text(settings.ask_line_color, REAL_SERVER_ASK_LINE_COLOR)},
         {REAL_SERVER_BID_LINE_COLOR.key,
          colour_text(settings.bid_line_color, REAL_SERVER_BID_LINE_COLOR)},
         {REAL_SERVER_APPLY_BID_LINE_COLOR.key, flag(settings.apply_bid_line_color)}},
        std::move(saved));
}

} // namespace morvane
