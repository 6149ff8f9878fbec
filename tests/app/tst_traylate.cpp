#include "TrayProcess.h"

#include <QtTest>

// No tray at start-up: the user gets the scripts window at once, and the icon appears as soon
// as a tray does.
class TestTrayLate : public QObject {
    Q_OBJECT
private slots:
    void windowWithoutTrayThenIconWhenTrayAppears();
};

void TestTrayLate::windowWithoutTrayThenIconWhenTrayAppears() {
    QVERIFY2(runTool("xdotool", {"search", "--class", "trayer"}).trimmed().isEmpty(),
             "a tray already runs on this display");
    TarnwickHome home;
    home.writeLibrary();
    QProcess app;
    home.start(app);
    const XWindow window = waitForWindow(100);
    QVERIFY2(window.isValid(), "without a tray the scripts window was not shown");
    // A short look that proves no icon comes up without a tray.
    QVERIFY(!waitForTrayIcon(300).isValid());

    QProcess tray;
    tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                          "24", "--SetDockType", "true", "--expand", "true"});
    QVERIFY(tray.waitForStarted());
    const XWindow icon = waitForTrayIcon();
    QVERIFY2(icon.isValid(), "the icon did not appear when the tray did");

    app.terminate();
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitCode(), 0);
    tray.terminate();
    tray.waitForFinished(3000);
}

QTEST_GUILESS_MAIN(TestTrayLate)
#include "tst_traylate.moc"
