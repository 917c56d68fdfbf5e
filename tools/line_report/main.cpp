// morvane-line-report: counts the files, text lines and bytes of a source tree by extension.
#include "line_report/line_report.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream errors(stderr);
    return morvane::line_report::run(QCoreApplication::arguments(),
                                     QCoreApplication::applicationDirPath(), out, errors);
}
