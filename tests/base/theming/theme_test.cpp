/*
 * Tests the theme from its tokens to the pixels on screen: the sheet's text, the switching of open
 * windows, the files that record the last theme, and icons tinted for a mode. In several switching
 * tests CurrentTheme holds the mode and calls the frame it was given, which passes the change on
 * to apply_theme or switch_theme_in_steps. Results are read back with color_at, from palettes, or
 * by comparing with a window built in the new mode. Style sheet and applied mode are shared by the
 * whole application, so a test that starts from a certain mode applies it first.
 */
#include "base/core/files.h"
#include "base/core/json.h"
#include "base/platform/data_folder.h"
#include "base/theming/current_theme.h"
#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/theme_showcase_dialog.h"
#include "support/disk_syncs.h"
#include "support/testing.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>

namespace morvane {
namespace {

// Reads the rendered widget, so sheet and palette both count. The point is in the picture's
// pixels, which equal the widget's at a device pixel ratio of 1.
QString color_at(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point).name();
}

// Fills the left 12 of 24 units and leaves the right half clear, which gives the icon tests an
// inked point, a clear one and a sharp edge between them.
void put_icon(const QString& file, const QByteArray& fill) {
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                           R"(<rect width="12" height="24" fill=")" +
                           fill + R"("/></svg>)";
    ASSERT_TRUE(succeeded(write_file(data_path("icons/" + file), svg)));
}

QColor ink_of(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(24, mode).toImage().pixelColor(4, 12);
}

TEST(Theme, TheSharedThemeAnnouncesOnlyRealChanges) {
    // Unknown text means dark, so setting dark next is no change.
    CurrentTheme theme(theme_mode_from_text("anything"));
    QSignalSpy changes(&theme, &CurrentTheme::changed);
    theme.set_mode(ThemeMode::Dark);
    EXPECT_EQ(changes.size(), 0);
    theme.set_mode(theme_mode_from_text(" LIGHT "));
    EXPECT_EQ(changes.size(), 1);
}

TEST(Theme, TheStyleSheetNamesOnlyTokensAndImagesThatExist) {
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const QString sheet = style_sheet_for(mode);
        EXPECT_FALSE(sheet.contains('$'));
        auto images = QRegularExpression(R"(url\((.*?)\))").globalMatch(sheet);
        ASSERT_TRUE(images.hasNext());
        for (const QRegularExpressionMatch& image : images)
            EXPECT_TRUE(QFile::exists(image.captured(1))) << qPrintable(image.captured(1));
    }
}

TEST(Theme, SwitchingRestylesAnOpenWindow) {
    ThemeShowcaseDialog dialog;
    const auto* plain_label = new QLabel(&dialog);
    dialog.show();
    QWidget& rows = *dialog.findChild<QTableWidget*>()->viewport();

    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light, ThemeMode::Dark}) {
        apply_theme(*qApp, mode);
        const ThemeTokens& tokens = tokens_for(mode);
        EXPECT_EQ(applied_theme_mode(), mode);
        EXPECT_EQ(color_at(dialog, {2, 2}), tokens.window.name());
        EXPECT_EQ(color_at(rows, rows.rect().bottomRight()), tokens.surface.name());
        EXPECT_EQ(plain_label->palette().color(QPalette::WindowText).name(), tokens.text.name());
    }
}

// Counts how often each widget is restyled.
class Restylings : public QObject {
public:
    // A filter on the application sees the events of the other objects in this thread too; Qt
    // removes it when this object is destroyed.
    Restylings() { qApp->installEventFilter(this); }
    int of(QObject* widget) const { return _counts.value(widget); }
    void clear() { _counts.clear(); }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++_counts[watched];
        // True would swallow the event, and the widget would miss its own style change.
        return false;
    }
    QHash<QObject*, int> _counts;
};

TEST(Theme, WidgetsKeepTheirOwnSheetsThroughASwitchAndEachIsRestyledAtMostTwice) {
    apply_theme(*qApp, ThemeMode::Dark);
    QWidget window;
    window.resize(200, 200);
    auto* kept = new QLabel("kept", &window);
    kept->setStyleSheet("QLabel { background: #123456; }");
    auto* group = new QWidget(&window);
    group->move(0, 50);
    group->setStyleSheet("QLabel { background: #654321; }");
    // Ten levels separate the label from the sheet above it, so a restyle repeated for each level
    // would go well past the two allowed.
    QWidget* deepest = group;
    for (int level = 0; level < 10; ++level)
        deepest = new QWidget(deepest);
    auto* inner = new QLabel("inner", deepest);
    window.show();

    CurrentTheme theme(ThemeMode::Dark);
    // The change goes on to apply_theme as a function, so that the application's sheet and the
    // sheets that listeners set belong to one switch. theme.mode() must already be the new mode
    // here.
    theme.set_change_frame([&theme](const std::function<void()>& change) {
        apply_theme(*qApp, theme.mode(), change);
    });
    QObject::connect(&theme, &CurrentTheme::changed, group, [group](ThemeMode mode) {
        group->setStyleSheet(mode == ThemeMode::Light ? "QLabel { background: #abcdef; }"
                                                      : "QLabel { background: #654321; }");
    });

    Restylings restylings;
    for (const auto& [mode, owned] :
         {std::pair{ThemeMode::Light, "#abcdef"}, std::pair{ThemeMode::Dark, "#654321"}}) {
        restylings.clear();
        theme.set_mode(mode);
        EXPECT_EQ(applied_theme_mode(), mode);
        EXPECT_EQ(kept->styleSheet(), "QLabel { background: #123456; }");
        EXPECT_EQ(color_at(*kept, {1, 1}), "#123456");
        EXPECT_EQ(color_at(*inner, {1, 1}), owned);
        // Once for each of the two that Qt restyles when a sheet is set, and not again after.
        EXPECT_LE(restylings.of(inner), 2);
        // Its own sheet stays the same, so the application's new one is the single cause.
        EXPECT_EQ(restylings.of(kept), 1);
    }
}

// A few controls under the application's sheet and under a sheet for both modes, one of them
// hidden until after the switch.
class Sample : public QWidget {
public:
    explicit Sample(ThemeMode mode) {
        resize(240, 90);
        owner->setObjectName("owner");
        owner->setGeometry(0, 0, 240, 60);
        direct->setObjectName("direct");
        direct->setGeometry(4, 4, 60, 20);
        deep->setGeometry(70, 4, 60, 20);
        button->setGeometry(140, 4, 90, 24);
        later->setGeometry(4, 64, 100, 20);
        later->setProperty("role", "muted");
        later->hide();
        apply(mode);
    }

    void apply(ThemeMode mode) {
        // Both modes' rules are in one text, built at the first call and shared by later samples;
        // a switch passes a different mode with the same sheet.
        static const QString sheet =
            sheet_for_both_modes(rules(ThemeMode::Dark), rules(ThemeMode::Light));
        set_sheet_for_both_modes(*owner, sheet, mode);
    }

    // Members are made in the order they stand here, before the constructor's body, so owner has
    // to come before the widgets it holds. later is not under owner, and so owner's sheet does not
    // reach it.
    QWidget* owner = new QWidget(this);
    QLabel* direct = new QLabel("direct", owner);
    QLabel* deep = new QLabel("deep", new QWidget(owner));
    QPushButton* button = new QPushButton("button", owner);
    QLabel* later = new QLabel("later", this);

private:
    static QString rules(ThemeMode mode) {
        // Each row names a token, its light value and its dark one: ${ground} becomes #f0e0d0 in
        // light and #102030 in dark.
        return fill_tokens(R"(
            QWidget#owner { background: ${ground}; }
            QLabel { color: ${ink}; }
            QWidget#owner > QLabel#direct { background: ${mark}; }
            QPushButton:hover, QPushButton { border: 2px solid ${ink}; })",
                           mode,
                           {{"ground", "#f0e0d0", "#102030"},
                            {"ink", "#203040", "#e0d0c0"},
                            {"mark", "#c0ffc0", "#004000"}});
    }
};

TEST(Theme, AWindowSwitchedLooksAsOneBuiltInTheNewMode) {
    for (const bool in_steps : {false, true}) {
        SCOPED_TRACE(in_steps ? "in steps" : "at once");
        apply_theme(*qApp, ThemeMode::Dark);
        CurrentTheme theme(ThemeMode::Dark);
        theme.set_change_frame([&](const std::function<void()>& change) {
            if (in_steps)
                switch_theme_in_steps(*qApp, theme.mode(), change);
            else
                apply_theme(*qApp, theme.mode(), change);
        });
        Sample switched(ThemeMode::Dark);
        QObject::connect(&theme, &CurrentTheme::changed, &switched, &Sample::apply);
        switched.show();

        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme.set_mode(mode);
            // A switch in steps goes on after set_mode returns, and comparing earlier could catch
            // it half done.
            ASSERT_TRUE(wait_until([] { return !theme_switch_in_progress(); }));
            // Hidden during the switch, it has to take on the new mode by the time it is drawn.
            switched.later->show();
            Sample built(mode);
            built.later->show();
            built.show();
            EXPECT_EQ(switched.grab().toImage(), built.grab().toImage())
                << qPrintable(theme_mode_name(mode));
            // What paints for itself reads the palette.
            for (const auto& [was, is] :
                 {std::pair{switched.later, built.later}, std::pair{switched.deep, built.deep}})
                EXPECT_EQ(was->palette(), is->palette()) << qPrintable(was->text());
            // The point lies below the button, on bare ground. It shows that the mode is right and
            // not just that both windows agree.
            EXPECT_EQ(color_at(*switched.owner, {200, 50}),
                      mode == ThemeMode::Light ? "#f0e0d0" : "#102030");
            switched.later->hide();
        }
    }
}

// Each widget that such a sheet styles holds its mode itself, so that Qt need not look for it in
// every widget above.
TEST(Theme, ASheetHeldByEachStylesAWidgetByTheModeItHolds) {
    const auto rules = [](ThemeMode mode) {
        return fill_tokens("QLabel { background: ${mark}; }", mode,
                           {{"mark", "#c0ffc0", "#004000"}});
    };
    QWidget owner;
    owner.resize(200, 40);
    auto* held = new QLabel(&owner);
    held->setGeometry(0, 0, 60, 20);
    // Set before the sheet, because Qt does not look at property selectors again when a property
    // changes.
    held->setProperty(SHEET_MODE_PROPERTY, "dark");
    auto* other = new QLabel(&owner);
    other->setGeometry(100, 0, 60, 20);
    owner.setProperty(SHEET_MODE_PROPERTY, "light");
    owner.setStyleSheet(
        sheet_for_both_modes_held_by_each(rules(ThemeMode::Dark), rules(ThemeMode::Light)));
    owner.show();
    EXPECT_EQ(color_at(*held, {1, 1}), "#004000");
    // The owner holds "light", yet this label holds nothing itself and so must not get the light
    // background.
    EXPECT_NE(color_at(*other, {1, 1}), "#c0ffc0");
}

// A view that holds far more rows than it shows restyles itself, a few at a time, the widgets that
// a switch left behind hidden, rather than have them all restyled in the turn that shows it.
TEST(Theme, AWidgetLeftToItsOwnerIsRestyledByItsOwnerAndNotAsItIsShown) {
    apply_theme(*qApp, ThemeMode::Dark);
    QWidget window;
    window.resize(200, 40);
    auto* owned = new QWidget(&window);
    auto* inner = new QLabel("owned", owned);
    auto* other = new QLabel("other", &window);
    other->move(100, 0);
    leave_restyle_to_owner(*owned);
    // Showing and hiding styles the widgets in dark once, so the switch finds them hidden with old
    // colours to replace.
    window.show();
    window.hide();
    apply_theme(*qApp, ThemeMode::Light);
    window.show();
    const QColor text = tokens_for(ThemeMode::Light).text;
    EXPECT_EQ(other->palette().color(QPalette::WindowText), text);
    EXPECT_TRUE(restyle_waits_for_show(*owned));
    EXPECT_TRUE(restyle_waits_for_show(*inner));
    EXPECT_NE(inner->palette().color(QPalette::WindowText), text);
    // True says that there was something to restyle. The call covers the label inside as well, and
    // a second one finds nothing left and returns false.
    EXPECT_TRUE(restyle_left_behind(*owned));
    EXPECT_FALSE(restyle_waits_for_show(*inner));
    EXPECT_EQ(inner->palette().color(QPalette::WindowText), text);
    EXPECT_FALSE(restyle_left_behind(*owned));
}

TEST(Theme, TheDataFolderShowsTheThemeAppliedLast) {
    ASSERT_TRUE(succeeded(ensure_data_dir()));
    apply_theme(*qApp, ThemeMode::Dark);
    const int syncs = disk_syncs_on_this_thread();
    apply_theme(*qApp, ThemeMode::Light);
    // A switch does not wait for the disk: a record that a power cut tears is written again.
    EXPECT_EQ(disk_syncs_on_this_thread(), syncs);
    // Nor for the files to be written, which follows soon after, in the order of the switches.
    const auto tokens_window = [] {
        // A missing file or one that does not parse counts as an empty object, so the wait below
        // goes on instead of failing.
        const Json tokens =
            parse_json(read_file(data_path("last_theme_tokens.json")).value_or("{}"))
                .value_or(Json{});
        return QColor(as_text(field(tokens, "window")));
    };
    ASSERT_TRUE(wait_until([&] {
        return read_file(data_path("last_stylesheet.qss")) == qApp->styleSheet().toUtf8() &&
               tokens_window() == tokens_for(ThemeMode::Light).window;
    }));
}

TEST(Theme, TheStyleSheetLeavesFixedSizesAlone) {
    apply_theme(*qApp, ThemeMode::Dark);
    QPushButton button("Buy");
    button.setFixedSize(49, 18);
    // Applies the sheet without showing the button; before that the size would be untouched and
    // prove nothing.
    button.ensurePolished();
    EXPECT_EQ(button.minimumSize(), QSize(49, 18));
}

TEST(Icons, OneDrawingIsTintedForEachThemeAndState) {
    put_icon("half.svg", "#000");
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light})
        EXPECT_EQ(ink_of(themed_icon("half", mode)).name(), tokens_for(mode).icon.name());

    const QIcon icon = tinted_icon("half", Qt::red);
    EXPECT_LT(ink_of(icon, QIcon::Disabled).alpha(), 128);
    const QImage large = icon.pixmap(96).toImage();
    // At 96 pixels the edge falls at 48, so pixel 47 is full red and 48 is clear. An icon enlarged
    // from a small picture would have a blurred edge here.
    EXPECT_EQ(large.pixelColor(47, 48).name(QColor::HexArgb), "#ffff0000");
    EXPECT_EQ(large.pixelColor(48, 48).alpha(), 0);
}

TEST(Icons, AGoldVariantIsShownAsDrawnInTheDarkModeOnly) {
    put_icon("pair.svg", "#000");
    put_icon("pair_gold.svg", "#123456");
    // "missing" has no file, so the next name is taken, and its gold drawing keeps its own fill
    // instead of the icon colour.
    EXPECT_EQ(ink_of(first_themed_icon({"missing", "pair"}, ThemeMode::Dark)).name(), "#123456");
    EXPECT_EQ(ink_of(themed_icon("pair", ThemeMode::Light)).name(),
              tokens_for(ThemeMode::Light).icon.name());
    EXPECT_TRUE(themed_icon("missing", ThemeMode::Dark).isNull());
}

} // namespace
} // namespace morvane
