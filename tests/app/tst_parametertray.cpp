// A script with parameters started from the tray menu of the real application: its form comes
// up, is filled with the X server's key presses, and Enter runs it.
#include "TrayProcess.h"

#include <QtTest>

class TestParameterTray : public QObject {
    Q_OBJECT
private slots:
    void trayStartShowsTheForm() {
        TarnwickHome home;
        {
            QFile library(home.libraryFile());
            QVERIFY(library.open(QIODevice::WriteOnly));
            library.write(
                "[{\"id\": \"E0000000-0000-4000-8000-000000000002\", \"name\": "
                "\"Greet\", \"content\": \"#!/bin/sh\\necho \\\"$4 $TARNWICK_PARAM_who "
                "$TARNWICK_TRIGGER\\\" > \\\"$HOME/received\\\"\\n\", \"keepLog\": false, "
                "\"language\": \"bash\", \"bookmark\": null, \"category\": \"\"}]\n");
            QFile options(home.dataDirectory() + "/ScriptOptions.json");
            QVERIFY(options.open(QIODevice::WriteOnly));
            // The values also as arguments, after the three: "$4" is the first.
            options.write("[{\"id\": \"E0000000-0000-4000-8000-000000000002\", "
                          "\"parametersAsArguments\": true, \"parameters\": [{\"name\": \"who\", "
                          "\"label\": \"Who\", \"default\": \"you\"}]}]\n");
        }
        QProcess app;
        home.start(app);
        const XWindow icon = waitForTrayIcon();
        QVERIFY2(icon.isValid(), "the tray icon did not appear");
        xdotool({"mousemove", QString::number(icon.x + icon.width / 2),
                 QString::number(icon.y + icon.height / 2)});
        xdotool({"click", "1"});
        QVERIFY2(waitForWindow(100).isValid(), "the menu did not open");
        // The script is the last item: Up from nothing selects it.
        xdotool({"key", "Up", "Return"});
        QString form;
        QVERIFY(waitUntil([&] {
            form = runTool("xdotool", {"search", "--onlyvisible", "--name", "^Greet"})
                       .section('\n', 0, 0)
                       .trimmed();
            return !form.isEmpty();
        }));
        QVERIFY(
            waitUntil([&] { return runTool("xdotool", {"getwindowfocus"}).trimmed() == form; }));
        // The default is there; the user adds to it and presses Enter.
        xdotool({"key", "End"});
        xdotool({"type", "--delay", "15", " all"});
        xdotool({"key", "Return"});
        const QString received = home.path("received");
        QVERIFY(waitUntil([&] { return QFileInfo(received).size() > 0; }));
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("you all you all menu\n"));
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        QVERIFY(waitForNoWindows());
    }
};

QTEST_GUILESS_MAIN(TestParameterTray)
#include "tst_parametertray.moc"
