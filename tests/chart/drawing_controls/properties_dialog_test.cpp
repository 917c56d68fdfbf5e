/*
 * Opens the drawing properties dialog on stored styles and checks the payload it would hand back,
 * then tests the search combo box and the font helpers that go with it. OpenDialog shows a dialog
 * for one kind and style, finds editors by their accessible names and reads the resulting style
 * patch. Tests change an editor and read the result again without closing the dialog.
 */
#include "base/core/json.h"
#include "base/theming/ui/color_swatch_button.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/properties/drawing_properties_dialog.h"
#include "chart/drawings/ui/properties/fib_levels_editor.h"
#include "chart/drawings/ui/properties/font_families.h"
#include "chart/drawings/ui/properties/small_editors.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTextEdit>

namespace morvane::test {
namespace {

using namespace drawings;

// Every dialog starts with the payload text "Note", apart from any text held in the style.
struct OpenDialog {
    OpenDialog(ShapeKind kind, const char* style)
        : dialog({.kind = kind, .style = ShapeStyle(Json::parse(style)), .text = "Note"},
                 ThemeMode::Dark) {
        dialog.show();
    }

    // Finds an editor by type and accessible name. An unknown label throws, which fails the test
    // instead of handing back a null reference.
    template <class Field>
    Field& field(const QString& label) const {
        for (Field* candidate : dialog.findChildren<Field*>()) {
            if (candidate->accessibleName() == label)
                return *candidate;
        }
        throw std::runtime_error("no such row: " + label.toStdString());
    }
    // Dereferences the optional patch, so it may only be called where the dialog yields one.
    ShapeStyle patch() const { return *dialog.result_payload().style_patch; }

    DrawingPropertiesDialog dialog;
};

TEST(PropertiesDialog, WritesExactlyTheKeysOfItsKindAndMendsOddStoredValues) {
    // Font sizes are held between 6 and 64, so 90 becomes 64 and 4 becomes 6, while "big" gives
    // way to 12. Alignments are trimmed and lowercased, and the unknown key "own" is not written
    // back.
    const struct {
        ShapeKind kind;
        // Among the Fibonacci levels, 12 is capped at 10, "x" is dropped and 0.61803 is rounded to
        // 0.618. A level without a colour takes the stroke colour.
        const char* stored;
        // The complete patch, defaults included. For RiskReward the colours go in pairs: the
        // stored tpColor is written as buyColor too.
        const char* written;
    } cases[] = {
        {ShapeKind::Trend, R"({"fontSize":90,"fontFamily":"Rare","textAlign":" LEFT","own":1})",
         R"({"text":"","textColor":"#d9dde3","fontSize":64,"fontFamily":"Rare",
             "textAlign":"left","textVAlign":"middle"})"},
        {ShapeKind::Box,
         R"({"text":"<i>a</i>","textColor":"#AABBCC","fontSize":4,"fontFamily":"Arial"})",
         R"({"text":"<i>a</i>","textColor":"#aabbcc","fontSize":6,"fontFamily":"Arial",
             "textAlign":"right","textVAlign":"middle","textPlacement":"inside"})"},
        {ShapeKind::Text, R"({"fontSize":"big","fontFamily":"Arial","textDirection":"rtl"})",
         R"({"fontSize":12,"fontFamily":"Arial","textAlign":"left","textVAlign":"top",
             "textDirection":"rtl"})"},
        {ShapeKind::Fib,
         R"({"strokeColor":"#112233","dash":[1,2],"fibShowText":false,
             "fibLevels":[12,"x",{"level":0.61803,"visible":false,"color":"#FF0000"}]})",
         R"({"strokeColor":"#112233","lineWidth":1,"dash":[1,2],"fibGuideVisible":true,
             "fibShowText":false,"fibTextSize":8,
             "fibLevels":[{"value":10,"visible":true,"color":"#112233"},
                          {"value":0.618,"visible":false,"color":"#ff0000"}]})"},
        {ShapeKind::RiskReward, R"({"rrTpLevels":[1.5,4],"tpColor":"#00ff00"})",
         R"({"rrGuideVisible":true,"tpLevels":2,"rrTextSize":8,
             "rrTpLevels":[{"value":1,"visible":true},{"value":2,"visible":true}],
             "buyColor":"#00ff00","tpColor":"#00ff00","sellColor":"#ef4444","slColor":"#ef4444",
             "labelColor":"#d4af37","entryColor":"#d4af37"})"},
    };
    for (const auto& [kind, stored, written] : cases) {
        // The dialog is a temporary that dies at the end of this statement; patch returns a copy,
        // so the style outlives it.
        const ShapeStyle patch = OpenDialog(kind, stored).patch();
        EXPECT_TRUE(patch == ShapeStyle(Json::parse(written))) << patch.json().dump();
    }
}

TEST(PropertiesDialog, AClearedTextDrawingSaysTextWhileALabelMayBeEmpty) {
    const OpenDialog text(ShapeKind::Text, "{}");
    EXPECT_EQ(text.dialog.result_payload().text, "Note");
    // Focus arrives only once the window is active, so the test waits for it.
    EXPECT_TRUE(wait_until([&] { return text.field<QTextEdit>("Text").hasFocus(); }));
    text.field<QTextEdit>("Text").clear();
    EXPECT_EQ(text.dialog.result_payload().text, "Text");

    const OpenDialog line(ShapeKind::HLine, R"({"text":"Support"})");
    line.field<QTextEdit>("Text").clear();
    // A line's label is kept in the style, where an empty string is a valid value. The payload's
    // own text stays unset.
    EXPECT_EQ(line.patch().find(keys::TEXT), "");
    EXPECT_FALSE(line.dialog.result_payload().text);
}

TEST(PropertiesDialog, FibonacciLevelsAreAddedRemovedRecolouredAndReset) {
    const OpenDialog fib(ShapeKind::Fib, R"({"fibLevels":[9.95]})");
    auto& editor = fib.field<FibLevelsEditor>("Levels");
    auto& add = child<QPushButton>(editor, "fibLevelAdd");
    add.click();
    // Adding after 9.95 stops at the upper limit of 10.
    EXPECT_EQ(editor.levels().last().value, 10.0);

    // The buttons are collected once, before the first click changes the rows.
    for (QPushButton* remove : editor.findChildren<QPushButton*>("fibLevelRemove"))
        remove->click();
    // With no levels left the key is absent from the patch, not an empty list.
    EXPECT_FALSE(fib.patch().json().contains("fibLevels"));

    add.click();
    pick_color(*editor.findChildren<ColorSwatchButton*>().last(), "#00ff00");
    // The first level added to an empty list is 1.272.
    EXPECT_EQ(editor.levels(), (QList<FibLevelSpec>{{1.272, true, "#00ff00"}}));

    auto& guide = fib.field<ColorSwatchButton>("Guide color");
    pick_color(guide, "#123456");
    // This pick is made with false and must not stick: the levels checked below still derive from
    // #123456.
    pick_color(guide, Qt::red, false);
    const auto& buttons = child<QDialogButtonBox>(fib.dialog);
    // The button is found by its role, so the test does not depend on its caption.
    for (QAbstractButton* button : buttons.buttons()) {
        if (buttons.buttonRole(button) == QDialogButtonBox::ResetRole)
            button->click();
    }
    EXPECT_EQ(fib_level_specs(fib.patch(), {}), default_fib_level_specs("#123456"));
    EXPECT_TRUE(fib.dialog.isVisible());
}

TEST(SearchComboBox, TypingSelectsAnItemAndNeverAddsOne) {
    SearchComboBox combo;
    combo.addItems({"Left", "Center", "Right"});
    // " center " matches despite spaces and case. "nothing" matches no item, so the earlier choice
    // and its text come back.
    for (const QString typed : {" center ", "nothing"}) {
        combo.lineEdit()->setText(typed);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(combo.currentIndex(), 1);
        EXPECT_EQ(combo.currentText(), "Center");
    }
    // An editable QComboBox inserts unknown text on Return by default; the count shows that this
    // one does not.
    EXPECT_EQ(combo.count(), 3);
}

TEST(FontFamilies, ATextThatNoFamilyCanWriteIsOfferedThemAll) {
    // Ends in a code point that Unicode leaves unassigned, so no font is expected to have a glyph
    // for it.
    const QString unassigned = QString::fromUcs4(U"a\U000E0FFF");
    // The space and the line break must not count against a font.
    EXPECT_TRUE(font_family_supports("Arial", "a b\n"));
    EXPECT_FALSE(font_family_supports("Arial", unassigned));
    // The fallback keeps the list of choices from being empty.
    EXPECT_EQ(font_families_for(unassigned), cached_font_families());
}

} // namespace
} // namespace morvane::test
