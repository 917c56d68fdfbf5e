/*
 * Words a stored alert for the trader. The message is built with line breaks, and one_line() turns
 * those same breaks into dashes where a single line is wanted.
 */
#include "chart/alerts/alert_texts.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

namespace morvane {

QString alert_condition_label(AlertCondition condition) {
    switch (condition) {
    case AlertCondition::cross_up:
        return "Crossing up (↑)";
    case AlertCondition::cross_down:
        return "Crossing down (↓)";
    case AlertCondition::cross:
        break;
    }
    return "Crossing (any)";
}

QString AlertNotice::one_line() const {
    // Works on a copy, since replace() changes the string it is called on.
    return title + ": " + QString(message).replace('\n', " — ");
}

AlertNotice alert_notice(const PriceAlertRecord& alert, double hit_price) {
    QString message = format_text("Triggered at {} ({})\nCurrent: {}", shortest_text(alert.price),
                                  alert_condition_label(alert.condition), shortest_text(hit_price));
    // Trimmed before the test, so that a note of mere spaces adds no blank line.
    if (const QString note = alert.note.trimmed(); !note.isEmpty())
        message += '\n' + note;
    return {.title = "Price Alert — " + alert.symbol, .message = message};
}

} // namespace morvane
