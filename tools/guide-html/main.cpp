// guide-html IN.md OUT.html: the user guide as an HTML page, written whole or not at all.
#include "GuideHtml.h"

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv) {
    // Fonts need a GUI application; no display is needed to build.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: guide-html IN.md OUT.html\n", stderr);
        return 64;
    }
    QFile in(arguments.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "guide-html: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QString html = GuideHtml::fromMarkdown(QString::fromUtf8(in.readAll()),
                                                 QStringLiteral("Tarnwick user guide"));
    QSaveFile out(arguments.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(html.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "guide-html: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
