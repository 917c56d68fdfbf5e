/*
 * Compares, pixel by pixel, controls drawn with the program's own style pictures and the same
 * controls drawn by Qt from the SVG files. drawn_by_qt gets the second kind by putting a changed
 * sheet on the application, rendering a new widget and setting the usual sheet again. The last
 * test counts pictures instead, to show that controls share them and that switches do not pile
 * them up. Sheet and theme belong to the whole application, so each test applies a mode before it
 * draws.
 */
#include "base/theming/style_images.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/theme_showcase_dialog.h"
#include "support/testing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <memory>

namespace morvane {
namespace {

// Each control that the sheet draws an image in, enabled and disabled, and a dock whose title has
// both buttons.
class Controls : public QMainWindow {
public:
    explicit Controls(int rows = 2) {
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        for (int row = 0; row < rows; ++row) {
            auto* combo = new QComboBox;
            combo->addItem("EURUSD");
            auto* menu_button = new QPushButton("Orders");
            menu_button->setMenu(new QMenu(menu_button));
            auto* tool_button = new QToolButton;
            tool_button->setPopupMode(QToolButton::MenuButtonPopup);
            tool_button->setMenu(new QMenu(tool_button));
            auto* partly = new QCheckBox("Partly");
            partly->setTristate();
            partly->setCheckState(Qt::PartiallyChecked);
            auto* checked = new QCheckBox("Checked");
            checked->setChecked(true);
            auto* radio = new QRadioButton("Chosen");
            radio->setChecked(true);
            const QList<QWidget*> controls{combo,  new QSpinBox, menu_button, tool_button,
                                           partly, checked,      radio};
            for (int column = 0; column < controls.size(); ++column) {
                // Even rows are enabled and odd ones disabled, so the default two rows show both
                // looks.
                controls[column]->setEnabled(row % 2 == 0);
                // A control with focus can be drawn differently, and which window gets the focus
                // would then change the picture.
                controls[column]->setFocusPolicy(Qt::NoFocus);
                layout->addWidget(controls[column], row, column);
            }
        }
        setCentralWidget(grid);
        auto* dock = new QDockWidget("Dock");
        dock->setWidget(new QWidget);
        addDockWidget(Qt::BottomDockWidgetArea, dock);
        resize(700, 120 + 30 * rows);
    }
};

QImage picture_of(QWidget& widget) {
    widget.show();
    return widget.grab().toImage();
}

// The pictures as Qt draws the SVG files themselves.
template <typename Widget>
QImage drawn_by_qt(ThemeMode mode) {
    QString sheet = style_sheet_for(mode);
    sheet.replace(QString(".") + STYLE_IMAGE_SUFFIX + ")", ".svg)");
    // Had the replacement matched nothing, Qt would draw from the same sheet and the comparison
    // would prove nothing.
    EXPECT_NE(sheet, style_sheet_for(mode));
    qApp->setStyleSheet(sheet);
    Widget widget;
    const QImage picture = picture_of(widget);
    qApp->setStyleSheet(style_sheet_for(mode));
    return picture;
}

TEST(StyleImages, ControlsLookAsWhenQtDrawsTheSvgFilesInEachModeAfterASwitch) {
    apply_theme(*qApp, ThemeMode::Dark);
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light, ThemeMode::Dark}) {
        SCOPED_TRACE(qPrintable(theme_mode_name(mode)));
        Controls switched;
        // The other mode is applied and drawn first, so that pictures left over from it would show
        // up after the switch.
        apply_theme(*qApp, mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
        picture_of(switched);
        apply_theme(*qApp, mode);
        // The two sides may be evaluated in either order, which works because drawn_by_qt puts the
        // mode's sheet back.
        EXPECT_EQ(picture_of(switched), drawn_by_qt<Controls>(mode));
        // A disabled or selected picture is drawn from the palette.
        for (const QIcon::Mode look : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
            EXPECT_EQ(
                QIcon(":/style/close." + QString(STYLE_IMAGE_SUFFIX)).pixmap(16, look).toImage(),
                QIcon(":/style/close.svg").pixmap(16, look).toImage())
                << look;
        }
        ThemeShowcaseDialog gallery;
        EXPECT_EQ(picture_of(gallery), drawn_by_qt<ThemeShowcaseDialog>(mode));
    }
}

TEST(StyleImages, EachLookIsDrawnOnceForAllControlsAndFewAreKeptThroughSwitches) {
    apply_theme(*qApp, ThemeMode::Dark);
    // The window is destroyed at the end of the statement, so the windows below can match the
    // count only if the pictures outlive the controls they were drawn for.
    picture_of(*std::make_unique<Controls>());
    const std::size_t drawn = drawn_style_pictures();
    picture_of(*std::make_unique<Controls>(40));
    picture_of(*std::make_unique<Controls>(40));
    EXPECT_EQ(drawn_style_pictures(), drawn);

    std::size_t most_kept = 0;
    for (int i = 0; i < 6; ++i) {
        apply_theme(*qApp, i % 2 == 0 ? ThemeMode::Light : ThemeMode::Dark);
        picture_of(*std::make_unique<Controls>(40));
        most_kept = std::max(most_kept, kept_style_pictures());
    }
    // Without this, a count that stayed at 0 would pass the upper limit.
    EXPECT_GT(most_kept, 0u);
    EXPECT_LE(most_kept, 64u);
}

} // namespace
} // namespace morvane
