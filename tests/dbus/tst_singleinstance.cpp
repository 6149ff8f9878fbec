// One Tarnwick per session, on a real X server with a tray and a session bus: a second start
// shows the first one's window and exits; two starts at the same moment leave exactly one.
#include "TarnwickProcess.h"

#include <QRegularExpression>

namespace {

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Window {
    QString id;
    int width = 0, height = 0;
};

// The mapped windows of every tarnwick process.
QList<Window> visibleWindows() {
    QList<Window> windows;
    for (const QString& id : runTool("xdotool", {"search", "--onlyvisible", "--class", "tarnwick"})
                                 .split('\n', Qt::SkipEmptyParts)) {
        const QString info = runTool("xwininfo", {"-id", id});
        if (!info.contains("IsViewable")) {
            continue;
        }
        const auto w = QRegularExpression(R"(Width: (\d+))").match(info);
        const auto h = QRegularExpression(R"(Height: (\d+))").match(info);
        windows.append({id, w.captured(1).toInt(), h.captured(1).toInt()});
    }
    return windows;
}

int count(bool large) {
    int n = 0;
    for (const Window& w : visibleWindows()) {
        const bool isLarge = w.height >= 150;
        const bool isIcon = w.width > 4 && w.width <= 64 && w.height <= 64;
        n += (large ? isLarge : isIcon) ? 1 : 0;
    }
    return n;
}

QString owner() {
    return QDBusConnection::sessionBus().interface()->serviceOwner("io.tarnwick.Tarnwick").value();
}

QByteArray oneScriptLibrary() {
    return "[\n" +
           record("A0000000-0000-4000-8000-000000000001", "Succeed", "#!/bin/sh\necho out\n") +
           "\n]\n";
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartShowsTheFirstOnesWindowAndExits_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("display");
        QTest::newRow("no command") << QStringList{} << true;
        QTest::newRow("show") << QStringList{"show"} << true;
        // From a shell that shares the session bus but has no display (ssh, tmux).
        QTest::newRow("show without a display") << QStringList{"show"} << false;
    }
    void secondStartShowsTheFirstOnesWindowAndExits() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, display);
        TarnwickHome home;
        home.writeLibrary(oneScriptLibrary());
        const QByteArray library = home.library();
        QProcess first;
        home.startInstance(first);
        QVERIFY(waitForInstance(true, 30000));
        const QString firstOwner = owner();
        // A tray is there and the library is not empty: only the icon shows.
        QVERIFY(waitUntil([] { return count(false) == 1; }));
        QCOMPARE(count(true), 0);

        QProcessEnvironment env = home.environment();
        if (!display) {
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            env.remove("QT_QPA_PLATFORM");
        }
        const CommandResult second = home.command(arguments, env);
        QCOMPARE(second.exitCode, 0);
        QVERIFY(waitUntil([] { return count(true) == 1; }));
        // Still one icon, the same owner of the name, the library file untouched.
        QCOMPARE(count(false), 1);
        QCOMPARE(owner(), firstOwner);
        QCOMPARE(home.library(), library);
        QCOMPARE(first.state(), QProcess::Running);
        QProcess::execute("import", {"-window", "root", home.path("handover.png")});
        if (qEnvironmentVariableIsSet("TARNWICK_SCREENSHOT_DIR")) {
            QFile::copy(home.path("handover.png"),
                        qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR") + "/handover.png");
        }
        stopInstance(first);
        QVERIFY(waitForInstance(false));
        QVERIFY(waitUntil([] { return count(false) == 0 && count(true) == 0; }));
    }

    void twoStartsAtOnceLeaveOne() {
        TarnwickHome home;
        home.writeLibrary(oneScriptLibrary());
        QProcess a, b;
        home.startInstance(a);
        home.startInstance(b);
        QVERIFY(waitForInstance(true, 30000));
        // The loser hands over and ends; the winner stays and shows the window it was asked for.
        QVERIFY(waitUntil([&] {
            return (a.state() == QProcess::NotRunning) != (b.state() == QProcess::NotRunning);
        }));
        QProcess& loser = a.state() == QProcess::NotRunning ? a : b;
        QProcess& winner = a.state() == QProcess::NotRunning ? b : a;
        QCOMPARE(loser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(loser.exitCode(), 0);
        QCOMPARE(owner().isEmpty(), false);
        QVERIFY(waitUntil([] { return count(false) == 1 && count(true) == 1; }));
        QTest::qWait(300);
        QCOMPARE(winner.state(), QProcess::Running);
        QCOMPARE(count(false), 1);
        stopInstance(winner);
        QVERIFY(waitForInstance(false));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
