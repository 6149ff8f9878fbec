#include "TrayProcess.h"

#include <QtTest>
#include <csignal>

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void clickOpensTheMenuAndAScriptRuns();
    void quitFromTheMenuSavesTheLibrary();
    void signalSavesTheLibrary_data();
    void signalSavesTheLibrary();
};

namespace {

XWindow openMenu(const XWindow& icon) {
    xdotool({"mousemove", QString::number(icon.x + icon.width / 2),
             QString::number(icon.y + icon.height / 2)});
    xdotool({"click", "1"});
    return waitForWindow(100, 5000);
}

} // namespace

void TestTray::clickOpensTheMenuAndAScriptRuns() {
    TarnwickHome home;
    home.writeLibrary();
    QProcess app;
    home.start(app);
    const XWindow icon = waitForTrayIcon();
    QVERIFY2(icon.isValid(), "the tray icon did not appear");
    // With scripts in the library the application starts with its icon only.
    QVERIFY(!waitForWindow(100, 300).isValid());

    const XWindow menu = openMenu(icon);
    QVERIFY2(menu.isValid(), "a left click did not open the menu");
    // The menu opens by the icon, under it.
    QVERIFY(menu.y >= icon.y + icon.height - 2);
    // The script is the last item: Up from nothing selects it.
    xdotool({"key", "Up", "Return"});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.marker()), 5000);

    // A right click opens the same menu.
    QTRY_VERIFY(!waitForWindow(100, 100).isValid());
    xdotool({"click", "3"});
    const XWindow again = waitForWindow(100, 5000);
    QVERIFY2(again.isValid(), "a right click did not open the menu");
    QCOMPARE(again.height, menu.height);
    xdotool({"key", "Escape"});

    app.terminate();
    QVERIFY(app.waitForFinished(5000));
    waitForNoWindows();
}

void TestTray::quitFromTheMenuSavesTheLibrary() {
    waitForNoWindows();
    TarnwickHome home;
    const QByteArray original = home.writeLibrary();
    QProcess app;
    home.start(app);
    const XWindow icon = waitForTrayIcon();
    QVERIFY(icon.isValid());
    QVERIFY(openMenu(icon).isValid());
    // Write marker, Open scripts window, Quit.
    xdotool({"key", "Up", "Up", "Up", "Return"});
    QVERIFY2(app.waitForFinished(5000), "Quit did not end the application");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QByteArray saved = home.library();
    QVERIFY(saved != original);
    QVERIFY(saved.startsWith(
        "[{\"id\":\"6B1D4C3E-0000-4000-8000-000000000001\",\"name\":\"Write marker\""));
    QVERIFY(!QFile::exists(home.marker()));
    waitForNoWindows();
}

void TestTray::signalSavesTheLibrary_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTray::signalSavesTheLibrary() {
    QFETCH(int, signalNumber);
    waitForNoWindows();
    TarnwickHome home;
    const QByteArray original = home.writeLibrary();
    QProcess app;
    home.start(app);
    QVERIFY(waitForTrayIcon().isValid());
    ::kill(pid_t(app.processId()), signalNumber);
    QVERIFY(app.waitForFinished(5000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QByteArray saved = home.library();
    QVERIFY(saved != original);
    QVERIFY(saved.contains("\"name\":\"Write marker\""));
    waitForNoWindows();
}

QTEST_GUILESS_MAIN(TestTray)
#include "tst_tray.moc"
