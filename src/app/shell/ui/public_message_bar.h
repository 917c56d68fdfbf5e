// The red strip above the workspace in which the site's public messages appear.
#pragma once

#include <QWidget>

class QLabel;

namespace morvane {

class PublicMessageBar : public QWidget {
    Q_OBJECT

public:
    explicit PublicMessageBar(int height, QWidget* parent = nullptr);

    // Rich text whose links open in the browser, so the server's words must come escaped. An empty
    // text hides the bar.
    void show_message(const QString& html);

private:
    QLabel* _label;
};

} // namespace morvane
