// Daily times in the real program under a moved wall clock (libfaketime, the monotonic clock
// left alone): on the spring-forward night in Europe/Berlin, 02:30 does not happen and runs at
// 03:30 as the shifted time; on the fall-back night 02:30 happens twice and runs once.
#include "TarnwickProcess.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

const QByteArray nightlyId = "C0000000-0000-4000-8000-000000000001";

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestTriggerClock : public QObject {
    Q_OBJECT

    // Starts Tarnwick with its clock at `start`, a daily 02:30 trigger,
    // and answers the wall-clock times at which its runs began within `seconds` of real time.
    QString library;

    QStringList runsFrom(const QDateTime& start, int seconds) {
        TarnwickHome home;
        const QString out = home.path("nightly.out");
        home.writeLibrary("[\n" +
                          record(nightlyId, "Nightly",
                                 "#!/bin/sh\necho \"$(date '+%F %T %Z') $TARNWICK_TRIGGER\" >> '" +
                                     out.toUtf8() + "'\n") +
                          "\n]\n");
        QFile options(home.dataDirectory() + "/ScriptOptions.json");
        if (!options.open(QIODevice::WriteOnly)) {
            return {QStringLiteral("options not written")};
        }
        options.write("[{\"id\": \"" + nightlyId +
                      "\", \"triggers\": [{\"kind\": \"daily\", \"time\": \"02:30\"}]}]");
        options.close();
        QProcessEnvironment environment = home.environment();
        environment.insert("TZ", "Europe/Berlin");
        // The library itself rather than the faketime command, which would stand between the
        // test and the instance it stops; the clock as an offset, unambiguous in any zone.
        environment.insert("LD_PRELOAD", library);
        environment.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        environment.insert("FAKETIME",
                           QStringLiteral("%1%2")
                               .arg(QDateTime::currentDateTimeUtc().secsTo(start) >= 0 ? "+" : "")
                               .arg(QDateTime::currentDateTimeUtc().secsTo(start)));
        QProcess instance;
        instance.setProcessEnvironment(environment);
        instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        instance.start(TARNWICK_EXECUTABLE, {});
        if (!instance.waitForStarted() || !waitForInstance(true, 30000)) {
            stopInstance(instance);
            return {QStringLiteral("no instance")};
        }
        QTest::qWait(seconds * 1000);
        stopInstance(instance);
        return linesOf(out);
    }

private slots:
    void initTestCase() {
        for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                 "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                                 "/usr/lib/faketime/libfaketime.so.1"}) {
            if (QFile::exists(path)) {
                library = QString::fromLatin1(path);
            }
        }
        if (library.isEmpty()) {
            QSKIP("libfaketime (Debian's faketime) is not installed");
        }
    }

    void aTimeInTheSpringGapRunsShifted() {
        // 02:00 CET becomes 03:00 CEST on 28 March 2027: 02:30 runs at 03:30.
        const QStringList runs =
            runsFrom(QDateTime(QDate(2027, 3, 28), QTime(1, 29, 52), QTimeZone::utc()), 20);
        QVERIFY2(runs.size() == 1, qPrintable(runs.join(" | ")));
        QVERIFY2(runs.first().startsWith("2027-03-28 03:30:0") &&
                     runs.first().endsWith("CEST schedule"),
                 qPrintable(runs.first()));
    }

    void aTimeThatHappensTwiceRunsAtTheFirst() {
        // 03:00 CEST becomes 02:00 CET on 31 October 2027; started at 02:29:52 CEST.
        const QStringList runs =
            runsFrom(QDateTime(QDate(2027, 10, 31), QTime(0, 29, 52), QTimeZone::utc()), 20);
        QVERIFY2(runs.size() == 1, qPrintable(runs.join(" | ")));
        QVERIFY2(runs.first().startsWith("2027-10-31 02:30:0") &&
                     runs.first().endsWith("CEST schedule"),
                 qPrintable(runs.first()));
    }
};

QTEST_GUILESS_MAIN(TestTriggerClock)
#include "tst_triggerclock.moc"
