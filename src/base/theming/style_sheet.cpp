#include "base/theming/style_sheet.h"

#include "base/core/files.h"
#include "base/theming/color.h"
#include "base/theming/named_tokens.h"

namespace morvane {
namespace {

// Of two equally specific rules the later one wins, so the order matters.
constexpr const char* STYLE_FILES[] = {"window", "buttons", "inputs", "views"};

QString read_style_file(const QString& name) {
    return QString::fromUtf8(read_file(":/style/" + name + ".qss").value_or(QByteArray()));
}

} // namespace

QString fill_tokens(QString rules, ThemeMode mode) {
    const ThemeTokens& tokens = tokens_for(mode);
    for (const auto& [name, color] : NAMED_TOKENS)
        rules.replace(QString("${%1}").arg(name), css_color(tokens.*color));
    return rules.replace("${mode}", theme_mode_name(mode));
}

QString style_sheet_for(ThemeMode mode) {
    QString rules;
    for (const char* name : STYLE_FILES)
        rules += read_style_file(name);
    return fill_tokens(rules, mode);
}

QString fill_tokens(QString rules, ThemeMode mode, std::initializer_list<OwnToken> own) {
    for (const OwnToken& token : own)
        rules.replace("${" + QString(token.name) + "}",
                      mode == ThemeMode::Light ? token.light : token.dark);
    return fill_tokens(std::move(rules), mode);
}

} // namespace morvane
