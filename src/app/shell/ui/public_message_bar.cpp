#include "app/shell/ui/public_message_bar.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <algorithm>

namespace morvane {
namespace {

constexpr int MIN_HEIGHT = 22;

} // namespace

PublicMessageBar::PublicMessageBar(int height, QWidget* parent)
    : QWidget(parent), _label(new QLabel) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("background: #b10000; color: #ffffff;");
    setFixedHeight(std::max(height, MIN_HEIGHT));
    // A long message is cut off rather than widening the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _label->setTextFormat(Qt::RichText);
    _label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Only web addresses are opened: a message must not reach files or other handlers.
    _label->setOpenExternalLinks(false);
    connect(_label, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == "http" || url.scheme() == "https")
            QDesktopServices::openUrl(url);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    layout->addWidget(_label, 1);
    hide();
}

void PublicMessageBar::show_message(const QString& html) {
    _label->setText("<style>a { color: #ffffff; }</style>" + html);
    setVisible(!html.isEmpty());
}

} // namespace morvane
