// The real tarnwick under Xvfb with a window manager: the quick launcher is opened by the
// command line (over the bus), by its own global hot key and from nothing else; keys are real
// key presses sent by xdotool to the X server.
#include "TarnwickProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

QString runTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The visible windows with exactly this title.
QStringList visibleWindows(const QString& title) {
    const QString found = runTool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    return found.isEmpty() ? QStringList{} : found.split('\n');
}

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

const QString launcherTitle = QStringLiteral("Run script");

// The title of the window that has the focus (the window manager's idea of it).
QString activeWindowName() {
    return runTool({"getactivewindow", "getwindowname"});
}

} // namespace

class TestQuickLauncherX11 : public QObject {
    Q_OBJECT

    TarnwickHome home;
    QProcess instance;

    QByteArray library() const {
        QList<QByteArray> records = {
            record("B0000000-0000-4000-8000-000000000001", "Backup home",
                   "#!/bin/sh\necho backup\n", "Files"),
            record("B0000000-0000-4000-8000-000000000002", "Write marker",
                   "#!/bin/sh\necho ran >> '" + home.path("marker").toUtf8() + "'\n", "Tools"),
            record("B0000000-0000-4000-8000-000000000003", "Weather report",
                   "#!/bin/sh\necho sunny\n", "Net"),
        };
        return "[\n" + records.join(",\n") + "\n]\n";
    }

    void openByCommand() {
        const CommandResult result = home.command({"launcher"});
        QCOMPARE(result.exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(launcherTitle).size(), 1, 10000);
    }

    QByteArray marker() const {
        QFile file(home.path("marker"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray statistics() const {
        QFile file(home.dataDirectory() + "/RunStatistics.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        home.writeLibrary(library());
        // Ctrl+F6 opens the launcher: stored under its key, given as a launch argument.
        home.startInstance(instance, {"-QuickLauncherHotKey", "262144:F6"});
        QVERIFY(waitForInstance(true));
        // With scripts in the library the main window stays hidden.
        QVERIFY(visibleWindows(launcherTitle).isEmpty());
    }

    void cleanupTestCase() { stopInstance(instance); }

    void typingAndEnterRunsTheMatch() {
        openByCommand();
        // Scattered letters of "Write marker"; the others do not have them in order.
        QVERIFY(xdotool({"type", "--delay", "20", "wrmk"}));
        QVERIFY(xdotool({"key", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(marker(), QByteArray("ran\n"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(launcherTitle).isEmpty(), 10000);
    }

    void downChoosesTheNextRow() {
        openByCommand();
        // "w": "Write marker" and "Weather report" both start with it; the one run before ranks
        // first, so Down chooses "Weather report" and the marker is not written again.
        QVERIFY(xdotool({"type", "--delay", "20", "w"}));
        QVERIFY(xdotool({"key", "Down", "Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(launcherTitle).isEmpty(), 10000);
        // Both runs are counted in the statistics beside the library, with how they ended.
        QTRY_VERIFY_WITH_TIMEOUT(statistics().contains("B0000000-0000-4000-8000-000000000003"),
                                 10000);
        const QJsonObject scripts =
            QJsonDocument::fromJson(statistics()).object()["scripts"].toObject();
        QCOMPARE(scripts["B0000000-0000-4000-8000-000000000002"].toObject()["runs"].toInt(), 1);
        QCOMPARE(
            scripts["B0000000-0000-4000-8000-000000000002"].toObject()["lastOutcome"].toString(),
            QString("succeeded"));
        QVERIFY(!scripts.contains("B0000000-0000-4000-8000-000000000001"));
        QCOMPARE(marker(), QByteArray("ran\n"));
    }

    void escapeCloses() {
        openByCommand();
        QVERIFY(xdotool({"type", "--delay", "20", "er"}));
        QTest::qWait(300);
        // The letters matched are marked in the rows (looked at for the guide).
        const QStringList shown = visibleWindows(launcherTitle);
        QCOMPARE(shown.size(), 1);
        QVERIFY(QProcess::execute(
                    "import", {"-window", shown.first(),
                               QStringLiteral(SCREENSHOT_DIR "/quick-launcher-marks.png")}) == 0);
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(launcherTitle).isEmpty(), 10000);
        QCOMPARE(marker(), QByteArray("ran\n"));
    }

    void hotKeyOpensAndAnotherWindowClosesIt() {
        QVERIFY(xdotool({"key", "ctrl+F6"}));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(launcherTitle).size(), 1, 10000);
        // It has the keyboard focus (opened from a grabbed key, focus is easily refused).
        QTRY_VERIFY_WITH_TIMEOUT(activeWindowName().startsWith(launcherTitle), 10000);
        // The main window takes the focus: the launcher goes.
        QCOMPARE(home.command({"show"}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(launcherTitle).isEmpty(), 10000);
    }

    void controlEnterOpensTheScriptInTheMainWindow() {
        openByCommand();
        QVERIFY(xdotool({"type", "--delay", "20", "backup"}));
        QVERIFY(xdotool({"key", "ctrl+Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(launcherTitle).isEmpty(), 10000);
        // Nothing ran, and the main window shows the script (its editor's name field).
        QCOMPARE(marker(), QByteArray("ran\n"));
        QVERIFY(!visibleWindows("Tarnwick").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQuickLauncherX11)
#include "tst_quicklauncher_x11.moc"
