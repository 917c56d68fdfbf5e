#include "base/theming/style_sheet.h"

#include "base/core/files.h"
#include "base/theming/color.h"
#include "base/theming/theme_tokens.h"

namespace morvane {
namespace {

struct NamedToken {
    const char* name;
    QColor ThemeTokens::* color;
};

constexpr NamedToken NAMED_TOKENS[] = {
    {"window", &ThemeTokens::window},
    {"chrome", &ThemeTokens::chrome},
    {"surface", &ThemeTokens::surface},
    {"surface_alt", &ThemeTokens::surface_alt},
    {"popup", &ThemeTokens::popup},
    {"control", &ThemeTokens::control},
    {"control_hover", &ThemeTokens::control_hover},
    {"control_pressed", &ThemeTokens::control_pressed},
    {"hover", &ThemeTokens::hover},
    {"selection", &ThemeTokens::selection},
    {"divider", &ThemeTokens::divider},
    {"border", &ThemeTokens::border},
    {"border_strong", &ThemeTokens::border_strong},
    {"focus", &ThemeTokens::focus},
    {"accent_border", &ThemeTokens::accent_border},
    {"text", &ThemeTokens::text},
    {"text_muted", &ThemeTokens::text_muted},
    {"text_disabled", &ThemeTokens::text_disabled},
    {"link", &ThemeTokens::link},
    {"icon", &ThemeTokens::icon},
    {"accent", &ThemeTokens::accent},
    {"accent_hover", &ThemeTokens::accent_hover},
    {"accent_soft", &ThemeTokens::accent_soft},
    {"on_accent", &ThemeTokens::on_accent},
    {"positive", &ThemeTokens::positive},
    {"negative", &ThemeTokens::negative},
    {"negative_soft", &ThemeTokens::negative_soft},
    {"warning", &ThemeTokens::warning},
};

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
