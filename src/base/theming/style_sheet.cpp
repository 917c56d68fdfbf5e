/*
 * Builds style sheets by filling theme tokens into rules, for one mode or for both in one sheet.
 * `style_sheet_for` joins the built-in files and fills them for a single mode. The two-mode
 * functions rewrite the selectors of the dark and the light rules with a condition on
 * `SHEET_MODE_PROPERTY`, so the value of that property on a widget picks the set that applies.
 * Tokens must be filled before this rewriting, which takes the first closing brace as the end of a
 * rule.
 */
#include "base/theming/style_sheet.h"

#include "base/core/files.h"
#include "base/theming/color.h"
#include "base/theming/named_tokens.h"
#include "base/theming/style_images.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>
#include <vector>

namespace morvane {
namespace {

// Of two equally specific rules the later one wins, so the order matters.
constexpr const char* STYLE_FILES[] = {"window", "buttons", "inputs", "views"};

QString read_style_file(const QString& name) {
    // A file that cannot be read gives empty text, so the sheet is still made from the others.
    return QString::fromUtf8(read_file(":/style/" + name + ".qss").value_or(QByteArray()));
}

struct Compound {
    QString joint; // what joins it to the one before: " " or " > "
    QString text;
};

std::vector<Compound> compounds_of(const QString& selector) {
    std::vector<Compound> compounds;
    QString joint;
    int depth = 0;
    for (const QChar c : selector) {
        // Spaces and `>` inside square brackets belong to an attribute's value and split nothing.
        // In `A > B` the first space sets the joint, `>` overrides it and the second space leaves
        // it alone.
        if (depth == 0 && (c.isSpace() || c == '>')) {
            if (c == '>')
                joint = " > ";
            else if (joint.isEmpty())
                joint = " ";
            continue;
        }
        if (compounds.empty() || !joint.isEmpty())
            compounds.push_back({std::exchange(joint, {}), {}});
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        compounds.back().text += c;
    }
    return compounds;
}

// Before the states and parts, which come last in a compound.
QString with_condition(const QString& compound, const QString& condition) {
    int depth = 0;
    for (qsizetype i = 0; i < compound.size(); ++i) {
        depth += compound[i] == '[' ? 1 : compound[i] == ']' ? -1 : 0;
        // `QLineEdit[a="x:y"]:hover` gets its condition before `:hover`, as the colon inside the
        // brackets is skipped.
        if (depth == 0 && compound[i] == ':')
            return compound.left(i) + condition + compound.mid(i);
    }
    return compound + condition;
}

// Which widgets hold the mode: the one whose sheet it is, or each one that its rules style.
enum class Holder { Any, EachStyled };

// `selector` where the widget that holds the mode is any one of the elements it passes through:
// above the first compound, one of the compounds, or between two of them.
QStringList selectors_in_mode(const QString& selector, const QString& condition, Holder holder) {
    const std::vector<Compound> compounds = compounds_of(selector);
    const auto joined = [&](std::size_t conditioned, std::size_t inserted_before) {
        QString text;
        for (std::size_t i = 0; i < compounds.size(); ++i) {
            text += i == 0 ? QString() : compounds[i].joint;
            if (i == inserted_before)
                text += "*" + condition + (i == 0 ? " " : compounds[i].joint);
            text +=
                i == conditioned ? with_condition(compounds[i].text, condition) : compounds[i].text;
        }
        return text;
    };
    // Wraps to the largest value, which no index reaches.
    constexpr std::size_t NONE = -1;
    if (holder == Holder::EachStyled)
        return {joined(compounds.size() - 1, NONE)};
    // With the condition written as [m], `A B` gives `*[m] A B`, `A[m] B`, `A B[m]` and `A *[m]
    // B`. `A > B` lacks the last form, as nothing can stand between a parent and its child. Each
    // form adds one attribute condition, so the rules keep their order of specificity.
    QStringList forms{joined(NONE, 0)};
    for (std::size_t i = 0; i < compounds.size(); ++i) {
        forms << joined(i, NONE);
        if (i > 0 && compounds[i].joint == " ")
            forms << joined(NONE, i);
    }
    return forms;
}

QString rules_in_mode(QString rules, const QString& mode, Holder holder) {
    static const QRegularExpression comment(R"(/\*.*?\*/)",
                                            QRegularExpression::DotMatchesEverythingOption);
    // Comments go first, since a brace or comma inside one would be taken for part of a rule.
    rules.remove(comment);
    const QString condition = QString("[%1=\"%2\"]").arg(SHEET_MODE_PROPERTY, mode);
    QString result;
    for (qsizetype from = 0;;) {
        const qsizetype open = rules.indexOf('{', from);
        const qsizetype close = rules.indexOf('}', open);
        if (open < 0 || close < 0)
            break;
        QStringList selectors;
        for (const QString& selector : rules.mid(from, open - from).split(',', Qt::SkipEmptyParts))
            selectors << selectors_in_mode(selector.simplified(), condition, holder);
        result += selectors.join(", ") + ' ' + rules.mid(open, close + 1 - open) + '\n';
        from = close + 1;
    }
    return result;
}

} // namespace

QString sheet_for_both_modes(const QString& dark_rules, const QString& light_rules) {
    return rules_in_mode(dark_rules, theme_mode_name(ThemeMode::Dark), Holder::Any) +
           rules_in_mode(light_rules, theme_mode_name(ThemeMode::Light), Holder::Any);
}

QString sheet_for_both_modes_held_by_each(const QString& dark_rules, const QString& light_rules) {
    return rules_in_mode(dark_rules, theme_mode_name(ThemeMode::Dark), Holder::EachStyled) +
           rules_in_mode(light_rules, theme_mode_name(ThemeMode::Light), Holder::EachStyled);
}

QString fill_tokens(QString rules, ThemeMode mode) {
    const ThemeTokens& tokens = tokens_for(mode);
    // The closing brace is part of the text looked for, so `${text}` leaves `${text_muted}` alone
    // and the table's order does not matter.
    for (const auto& [name, color] : NAMED_TOKENS)
        rules.replace(QString("${%1}").arg(name), css_color(tokens.*color));
    return rules.replace("${mode}", theme_mode_name(mode));
}

QString style_sheet_for(ThemeMode mode) {
    // The rules are built in, so each mode's sheet is rendered once.
    static const auto render = [](ThemeMode mode) {
        register_style_images();
        QString rules;
        for (const char* name : STYLE_FILES)
            rules += read_style_file(name);
        return fill_tokens(rules, mode);
    };
    // The first call renders both sheets, whichever mode it asks for.
    static const QString dark = render(ThemeMode::Dark);
    static const QString light = render(ThemeMode::Light);
    return mode == ThemeMode::Light ? light : dark;
}

QString fill_tokens(QString rules, ThemeMode mode, std::initializer_list<OwnToken> own) {
    // Own tokens are filled first, so one that shares a theme token's name wins, and its text may
    // itself hold a token such as `${accent}`.
    for (const OwnToken& token : own)
        rules.replace("${" + QString(token.name) + "}",
                      mode == ThemeMode::Light ? token.light : token.dark);
    return fill_tokens(std::move(rules), mode);
}

QString filled_for_both_modes(const QString& rules, std::initializer_list<OwnToken> own) {
    return sheet_for_both_modes(fill_tokens(rules, ThemeMode::Dark, own),
                                fill_tokens(rules, ThemeMode::Light, own));
}

} // namespace morvane
