// The real program under Xvfb with a window manager, a tray and a private session bus: a
// script started by its global hot key that fails, or cannot start, is told by a desktop
// notification (here our recording service), and a click on it brings up the main window. A
// start that failed is no run to the bus or to the run counts; the window shows it (photographed).
#include "../dbus/TarnwickProcess.h"
#include "RecordingNotificationService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QImage>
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

// Where the main window is on the screen (its contents, without the frame).
QRect mainWindowFrame() {
    QByteArray ids;
    if (!xdotool({"search", "--onlyvisible", "--name", "^Tarnwick$"}, &ids)) {
        return {};
    }
    QProcess info;
    info.start("xwininfo", {"-id", QString::fromLatin1(ids.split('\n').first())});
    if (!info.waitForFinished(10000) || info.exitCode() != 0) {
        return {};
    }
    QMap<QString, int> values;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        const QStringList pair = line.trimmed().split(QStringLiteral(": "));
        if (pair.size() == 2) {
            values[pair[0]] = pair[1].toInt();
        }
    }
    return QRect(values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                 values["Height"]);
}

// The pixels of the failure's red (the row's icon, the heading's) in a picture.
int failureRedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - 0xe0) < 24 && qAbs(c.green() - 0x1b) < 24 &&
                qAbs(c.blue() - 0x24) < 24) {
                ++count;
            }
        }
    }
    return count;
}

// The runs the instance lists: their names.
QStringList listedRuns() {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("io.tarnwick.Tarnwick", "/io/tarnwick/Tarnwick",
                                       "io.tarnwick.Tarnwick", "ListRuns"),
        QDBus::Block, 10000);
    QStringList names;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        names.append("(no answer)");
        return names;
    }
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QVariantMap run;
        list >> run;
        names.append(run.value("name").toString());
    }
    list.endArray();
    return names;
}

} // namespace

class TestOutcomeHotKeys : public QObject {
    Q_OBJECT
public slots:
    void runStarted(const QString& runId, const QString&) { started.append(runId); }

private:
    QStringList started;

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
        ",\n" + record(brokenId, "Broken", "#!/usr/bin/nosuch\nprint(1)\n") + "\n]\n");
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
    QVERIFY(QDBusConnection::sessionBus().connect("io.tarnwick.Tarnwick", "/io/tarnwick/Tarnwick",
                                                  "io.tarnwick.Tarnwick", "RunStarted", this,
                                                  SLOT(runStarted(QString, QString))));
    // A tray is there and the library is not empty: the window stays hidden.
    QVERIFY(!mainWindowVisible());

    QVERIFY(xdotool({"key", "ctrl+shift+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 1, 10000);
    QCOMPARE(service.calls.at(0).summary, QString::fromUtf8("\u201CNightly backup\u201D failed"));
    QCOMPARE(service.calls.at(0).body,
             QString("Exited with status 11\ncopying\nrsync error: error in file IO (code 11)"));
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);

    QVERIFY(xdotool({"key", "ctrl+shift+y"}));
    QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 2, 10000);
    QCOMPARE(service.calls.at(1).summary, QString::fromUtf8("\u201C"
                                                            "Broken"
                                                            "\u201D could not start"));
    QCOMPARE(service.calls.at(1).body,
             QString("Could not start: The interpreter /usr/bin/nosuch named on the "
                     "first line does not exist."));
    QVERIFY(!mainWindowVisible());
    // No run to the bus: not listed, and no RunStarted (a signal sent before the answer to
    // ListRuns reaches this process before that answer).
    QCOMPARE(listedRuns(), QStringList{"Nightly backup"});
    QCoreApplication::processEvents();
    QCOMPARE(started.size(), 1);

    // The click brings up the window on the failed row, with the failure's red icon.
    service.click(service.calls.at(1).id);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindowVisible(), 10000);
    const QString picture = QStringLiteral(SCREENSHOT_DIR) + "/failed-start.png";
    int red = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QRect frame = mainWindowFrame();
            if (frame.isEmpty() || QProcess::execute("import", {"-window", "root", "-crop",
                                                                QString("%1x%2+%3+%4")
                                                                    .arg(frame.width())
                                                                    .arg(frame.height())
                                                                    .arg(frame.x())
                                                                    .arg(frame.y()),
                                                                "+repage", picture}) != 0) {
                return false;
            }
            red = failureRedPixels(QImage(picture));
            return red > 40; // the row's icon and the heading's
        }(),
        15000);
    qInfo() << "window with the failed start written to" << picture << "red pixels" << red;

    stopInstance(instance);
    // The run counts hold the run, not the start that failed.
    QFile statistics(home.dataDirectory() + "/RunStatistics.json");
    QVERIFY(statistics.open(QIODevice::ReadOnly));
    const QByteArray counts = statistics.readAll();
    QVERIFY2(counts.contains(failingId), counts.constData());
    QVERIFY2(!counts.contains(brokenId), counts.constData());
}

QTEST_GUILESS_MAIN(TestOutcomeHotKeys)
#include "tst_outcomehotkeys.moc"
