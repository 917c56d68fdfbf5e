/*
 * Shows a message in the bar and activates links of several schemes, expecting only http and https
 * to reach the desktop services.
 */
#include "app/shell/ui/public_message_bar.h"

#include "support/testing.h"

#include <QDesktopServices>
#include <QLabel>

namespace morvane {
namespace {

class OpenedLinks : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(PublicMessageBar, opens_web_links_only) {
    OpenedLinks links;
    // Schemes that must stay closed get a handler too, so a wrongly opened link would appear in
    // the list instead of starting a program.
    for (const char* scheme : {"http", "https", "file", "morvane"})
        QDesktopServices::setUrlHandler(scheme, &links, "open");
    PublicMessageBar bar(22);
    bar.show_message(R"(<a href="https://a.test/">a</a>)");
    EXPECT_FALSE(bar.isHidden());
    auto* label = bar.findChild<QLabel*>();
    ASSERT_TRUE(label);
    for (const char* link : {"https://a.test/", "http://b.test/x", "file:///etc/passwd",
                             "morvane://run", "javascript:alert(1)"})
        Q_EMIT label->linkActivated(link);
    EXPECT_EQ(links.opened, (QList<QUrl>{QUrl("https://a.test/"), QUrl("http://b.test/x")}));
    // Handlers are registered for the whole process, so they must go before the local receiver
    // does.
    for (const char* scheme : {"http", "https", "file", "morvane"})
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace
} // namespace morvane

#include "public_message_bar_test.moc"
