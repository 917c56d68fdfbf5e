#include "app/bootstrap/ui/splash.h"

#include "base/platform/app_info.h"
#include "base/theming/icons.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/apply_theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr QSize SPLASH_SIZE(380, 230);
constexpr QSize LOGO_SIZE(56, 56);
constexpr QSize ACTIVITY_BAR_SIZE(180, 4);

QLabel* make_logo() {
    auto* logo = new QLabel;
    logo->setPixmap(
        tinted_icon("morvane", tokens_for(applied_theme_mode()).accent).pixmap(LOGO_SIZE));
    return logo;
}

QProgressBar* make_activity_bar() {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(ACTIVITY_BAR_SIZE);
    return bar;
}

} // namespace

Splash::Splash() : QWidget(nullptr, Qt::SplashScreen), _status(new QLabel) {
    setWindowTitle(APP_NAME);
    setFixedSize(SPLASH_SIZE);
    move(screen()->availableGeometry().center() - rect().center());

    auto* name = new QLabel(APP_NAME);
    name->setStyleSheet("font-size: 24px; font-weight: 600;");
    _status->setProperty("role", "muted");

    auto* card = new QFrame;
    card->setProperty("role", "card");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins({});
    outer->addWidget(card);

    auto* layout = new QVBoxLayout(card);
    layout->addStretch();
    layout->addWidget(make_logo(), 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    layout->addWidget(make_activity_bar(), 0, Qt::AlignHCenter);
    layout->addWidget(_status, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void Splash::show_status(const QString& status) {
    _status->setText(status);
    show();
}

} // namespace morvane
