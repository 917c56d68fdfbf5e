#include "base/core/files.h"
#include "base/core/json.h"
#include "base/platform/data_folder.h"
#include "base/theming/current_theme.h"
#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/theme_showcase_dialog.h"
#include "support/testing.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>

namespace morvane {
namespace {

QString color_at(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point).name();
}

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

TEST(Theme, TheDataFolderShowsTheThemeAppliedLast) {
    ASSERT_TRUE(succeeded(ensure_data_dir()));
    apply_theme(*qApp, ThemeMode::Dark);
    apply_theme(*qApp, ThemeMode::Light);
    EXPECT_EQ(read_file(data_path("last_stylesheet.qss")), qApp->styleSheet().toUtf8());
    const Json tokens = parse_json(read_file(data_path("last_theme_tokens.json")).value()).value();
    EXPECT_EQ(QColor(as_text(field(tokens, "window"))), tokens_for(ThemeMode::Light).window);
}

TEST(Theme, TheStyleSheetLeavesFixedSizesAlone) {
    apply_theme(*qApp, ThemeMode::Dark);
    QPushButton button("Buy");
    button.setFixedSize(49, 18);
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
    EXPECT_EQ(large.pixelColor(47, 48).name(QColor::HexArgb), "#ffff0000");
    EXPECT_EQ(large.pixelColor(48, 48).alpha(), 0);
}

TEST(Icons, AGoldVariantIsShownAsDrawnInTheDarkModeOnly) {
    put_icon("pair.svg", "#000");
    put_icon("pair_gold.svg", "#123456");
    EXPECT_EQ(ink_of(first_themed_icon({"missing", "pair"}, ThemeMode::Dark)).name(), "#123456");
    EXPECT_EQ(ink_of(themed_icon("pair", ThemeMode::Light)).name(),
              tokens_for(ThemeMode::Light).icon.name());
    EXPECT_TRUE(themed_icon("missing", ThemeMode::Dark).isNull());
}

} // namespace
} // namespace morvane
