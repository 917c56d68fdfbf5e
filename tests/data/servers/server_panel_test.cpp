/*
 * Drives the server panel as a user would, with mouse and keyboard, and watches the signals it
 * sends out. The table must tell a user's click from changes made by the program, and the form
 * must pass on only addresses that can be used.
 */
#include "data/servers/ui/server_panel.h"

#include "support/testing.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace morvane {
namespace {

TEST(ServerPanel, OnlyTheUsersOwnPickBecomesAChoice) {
    ServerPanel panel;
    QStringList picks;
    QObject::connect(&panel, &ServerPanel::server_row_selected,
                     [&](const QString& base_url) { picks << base_url; });
    ServerList servers{*make_server("A", "https://a.example"),
                       *make_server("B", "https://b.example")};
    servers[0].record_ping(12.4);
    servers[1].record_ping(std::nullopt);
    panel.update_servers(servers);
    // The second row is made active by code. Neither this, nor showing the window, nor refilling
    // the table below may be reported as a pick.
    panel.set_active_base_url("https://b.example");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.update_servers(servers);
    auto* table = panel.findChild<QTableWidget*>();

    // The ping of 12.4 is shown in whole milliseconds, and a lost one as words.
    EXPECT_EQ(table->item(0, 1)->text(), "12 ms");
    EXPECT_EQ(table->item(1, 1)->text(), "no answer");
    EXPECT_EQ(panel.selected_base_url(), "https://b.example");
    EXPECT_TRUE(picks.isEmpty());

    // An item view receives its mouse events on the viewport, and visualItemRect gives its
    // position in the viewport's coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(0, 0)).center());
    EXPECT_EQ(picks, QStringList("https://a.example"));
}

TEST(ServerPanel, TheFormAddsOnlyAUsableAddress) {
    ServerPanel panel;
    QStringList added;
    QObject::connect(&panel, &ServerPanel::server_add_requested,
                     [&](const ServerRecord& server) { added << server.base_url; });
    panel.show();
    panel.findChild<QToolButton*>("btn_add")->click();
    auto* host = panel.findChild<QLineEdit*>("host");

    // Nothing, a space inside the host, a port above 65535, and one good entry. The good one comes
    // last because it closes the form.
    const std::pair<QString, QString> entries[] = {
        {"", ""}, {"two words", ""}, {"a.example", "70000"}, {"a.example", "8443"}};
    for (const auto& [host_text, port_text] : entries) {
        host->setText(host_text);
        panel.findChild<QLineEdit*>("port")->setText(port_text);
        QTest::keyClick(host, Qt::Key_Return);
    }

    EXPECT_EQ(added, QStringList("https://a.example:8443"));
    EXPECT_TRUE(panel.isVisible());
    // The panel is still visible, so the field can only be hidden because the form has closed.
    EXPECT_FALSE(host->isVisible());
}

} // namespace
} // namespace morvane
