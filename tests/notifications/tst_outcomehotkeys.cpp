// The real program under Xvfb with a window manager, a tray and a private session bus: a
// script started by its global hot key that fails, or cannot start, is told by a desktop
// notification (here our recording service), and a click on it brings up the main window.
#include "../dbus/TarnwickProcess.h"
#include "RecordingNotificationService.h"

#include <QDBusMessage>
#include <QProcess>
#include <QtTest>

namespace {

const QByteArray failingId = "B0000000-0000-4000-8000-000000000001";
const QByteArray brokenId = "B0000000-0000-4000-8000-000000000002";
// Control+Shift in the stored modifier flags.
constexpr int controlShift = 0x40000 | 0x20000;

bool xdotool(const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForFinished(10000)) {
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool mainWindowVisible() {
    QByteArray ids;
    return xdotool({"search", "--onlyvisible", "--name", "^Tarnwick$"}, &ids) &&
           !ids.trimmed().isEmpty();
}

} // namespace

class TestOutcomeHotKeys : public QObject {
    Q_OBJECT
private slots:
    void failuresOfHotKeyRunsAreNotifiedAndClicksShowTheWindow();
};

void TestOutcomeHotKeys::failuresOfHotKeyRunsAreNotifiedAndClicksShowTheWindow() {
    TarnwickHome home;
    home.writeLibrary(
        "[\n" +
        record(failingId, "Nightly backup",
               "#!/bin/sh\necho copying\necho 'rsync error: error in file IO (code 11)' >&2\n"
               "exit 11\n",
               "", true) +
        ",\n" + record(brokenId, "Broken", "#!/usr/bin/no-such-python\nprint(1)\n") + "\n]\n");
    QFile hotKeys(home.dataDirectory() + "/HotKeys.json");
    QVERIFY(hotKeys.open(QIODevice::WriteOnly));
    hotKeys.write(QString(R"([{"id":"%1","key":"t","modifiers":%3},)"
                          R"({"id":"%2","key":"y","modifiers":%3}])")
                      .arg(failingId, brokenId)
                      .arg(controlShift)
                      .toUtf8());
    hotKeys.close();

    RecordingNotificationService service;
    QVERIFY(service.start());
    QProcess instance;
    home.startInstance(instance);
    QVERIFY(waitForInstance(true));
    // The start-up sequence (hot keys included) runs before the instance answers a call.
    const QDBusMessage listed = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("io.tarnwick.Tarnwick", "/io/tarnwick/Tarnwick",
                                       "io.tarnwick.Tarnwick", "ListScripts"),
        QDBus::Block, 10000);
    QCOMPARE(listed.type(), QDBusMessage::ReplyMessage);
    // A tray is there and the library is not empty: the window stays hidden.
    QVERIFY(!mainWindowVisible());

    QVERIFY(xdotool({"key", "ctrl+shift+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 1, 10000);
    QCOMPARE(service.calls.at(0).summary, QString::fromUtf8("\u201CNightly backup\u201D failed"));
    QCOMPARE(service.calls.at(0).body,
             QString("Exited with status 11\ncopying\nrsync error: error in file IO (code 11)"));

    QVERIFY(xdotool({"key", "ctrl+shift+y"}));
    QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 2, 10000);
    QCOMPARE(service.calls.at(1).summary, QString::fromUtf8("\u201C"
                                                            "Broken"
                                                            "\u201D could not start"));
    QCOMPARE(service.calls.at(1).body,
             QString("Could not start: The interpreter /usr/bin/no-such-python does not exist."));
    QVERIFY(!mainWindowVisible());

    service.click(service.calls.at(0).id);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindowVisible(), 10000);
    stopInstance(instance);
}

QTEST_GUILESS_MAIN(TestOutcomeHotKeys)
#include "tst_outcomehotkeys.moc"
