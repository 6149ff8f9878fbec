// Triggers that run also while Tarnwick is closed, against a real systemd user manager started
// for the test (tests/support/with-user-systemd.sh): the timers Tarnwick writes elapse on time;
// each run lives in a unit of its own, so that the script's run policy decides while Tarnwick
// runs ("allow" overlaps, "stop" stops the running one, "ignore" and "queue" never overlap);
// with Tarnwick closed the runs go on in the data folder given at its launch; a trigger taken
// away takes its units.
#include "TarnwickProcess.h"

#include <QProcess>
#include <algorithm>

namespace {

const QByteArray tickId = "F0000000-0000-4000-8000-000000000001";
const QByteArray allowId = "F0000000-0000-4000-8000-000000000002";
const QByteArray ignoreId = "F0000000-0000-4000-8000-000000000003";
const QByteArray queueId = "F0000000-0000-4000-8000-000000000004";
const QByteArray stopId = "F0000000-0000-4000-8000-000000000005";

// "start <time> <trigger>", then after `seconds` "end <time>"; "stopped <time>" when stopped.
QByteArray lasting(const QString& file, int seconds) {
    const QByteArray f = "'" + file.toUtf8() + "'";
    return "#!/bin/bash\ntrap 'echo \"stopped $(date +%s.%N)\" >> " + f +
           "; exit 130' INT\necho \"start $(date +%s.%N) $TARNWICK_TRIGGER\" >> " + f + "\nsleep " +
           QByteArray::number(seconds) + " & wait $!\necho \"end $(date +%s.%N)\" >> " + f + "\n";
}

QByteArray everyTwoSeconds(const QByteArray& id, const QByteArray& policy) {
    return "{\"id\": \"" + id + "\", \"policy\": \"" + policy +
           "\", \"triggers\": [{\"kind\": \"every\", \"interval\": 2, \"unit\": \"seconds\", "
           "\"alsoWhenNotRunning\": true}]}";
}

struct Line {
    QString what;
    double at = 0;
    QString trigger;
};

QList<Line> linesOf(const QString& path) {
    QFile file(path);
    QList<Line> lines;
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QString& text : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = text.split(' ');
        lines.append({words.value(0), words.value(1).toDouble(), words.value(2)});
    }
    return lines;
}

QList<double> startsOf(const QList<Line>& lines) {
    QList<double> starts;
    for (const Line& line : lines) {
        if (line.what == "start") {
            starts << line.at;
        }
    }
    return starts;
}

// The most runs that went on at once.
int mostAtOnce(const QList<Line>& lines) {
    int now = 0;
    int most = 0;
    for (const Line& line : lines) {
        now += line.what == "start" ? 1 : -1;
        most = std::max(most, now);
    }
    return most;
}

QString systemctl(const QStringList& arguments) {
    QProcess process;
    process.start("systemctl", QStringList{"--user", "--no-pager", "--no-legend"} + arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestSystemdTimers : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QProcess instance;

    QString library() const { return dir.filePath("library"); }
    QString data() const { return library() + "/io.tarnwick.Tarnwick"; }
    QString out(const char* name) const { return dir.filePath(QString::fromLatin1(name) + ".out"); }

    void startInstance() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        instance.setProcessEnvironment(environment);
        instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The data folder given at launch only: the timers' command must be told it.
        instance.start(TARNWICK_EXECUTABLE, {"-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", library()});
        QVERIFY(instance.waitForStarted());
        QVERIFY(waitForInstance(true, 30000));
    }

    void writeOptions(const QList<QByteArray>& entries) {
        QFile file(data() + "/ScriptOptions.json");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[" + entries.join(", ") + "]");
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TARNWICK_USER_SYSTEMD")) {
            QSKIP("needs the user systemd manager of tests/support/with-user-systemd.sh");
        }
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(data()));
        QFile libraryFile(data() + "/Tarnwick.json");
        QVERIFY(libraryFile.open(QIODevice::WriteOnly));
        libraryFile.write("[\n" +
                          QList<QByteArray>{record(tickId, "Tick", lasting(out("tick"), 0)),
                                            record(allowId, "Allow", lasting(out("allow"), 5)),
                                            record(ignoreId, "Ignore", lasting(out("ignore"), 5)),
                                            record(queueId, "Queue", lasting(out("queue"), 3)),
                                            record(stopId, "Stop", lasting(out("stop"), 5))}
                              .join(",\n") +
                          "\n]\n");
        libraryFile.close();
        writeOptions({everyTwoSeconds(tickId, "allow"), everyTwoSeconds(allowId, "allow"),
                      everyTwoSeconds(ignoreId, "ignore"), everyTwoSeconds(queueId, "queue"),
                      everyTwoSeconds(stopId, "stop")});
        startInstance();
        QVERIFY2(waitUntil(
                     [] {
                         return systemctl({"list-timers", "tarnwick-*"}).count(".timer") == 5;
                     },
                     30000),
                 qPrintable(systemctl({"list-timers", "--all"})));
    }

    void cleanupTestCase() { stopInstance(instance); }

    // Handed over to the running instance, whose policies decide.
    void withTarnwickRunningThePoliciesHold() {
        QVERIFY(waitUntil([&] { return startsOf(linesOf(out("tick"))).size() >= 6; }, 40000));
        const QList<double> ticks = startsOf(linesOf(out("tick")));
        for (qsizetype i = 1; i < ticks.size(); ++i) {
            // systemd's default accuracy of a minute would put them anywhere in it (the start of
            // each run, in the script, also has the hand-over's latency).
            const double apart = ticks[i] - ticks[i - 1];
            QVERIFY2(apart > 1.0 && apart < 3.5, qPrintable(QString::number(apart)));
        }
        QVERIFY(waitUntil([&] { return startsOf(linesOf(out("stop"))).size() >= 3; }, 30000));
        const QList<Line> allow = linesOf(out("allow"));
        QVERIFY2(mostAtOnce(allow) >= 2, "\"allow\" never let two runs overlap");
        const QList<Line> ignore = linesOf(out("ignore"));
        QCOMPARE(mostAtOnce(ignore), 1);
        const QList<Line> queue = linesOf(out("queue"));
        QCOMPARE(mostAtOnce(queue), 1);
        const QList<Line> stop = linesOf(out("stop"));
        QVERIFY2(std::any_of(stop.begin(), stop.end(),
                             [](const Line& line) { return line.what == "stopped"; }),
                 "\"stop\" never stopped the running one");
        QCOMPARE(mostAtOnce(stop), 1);
        for (const Line& line : allow) {
            QVERIFY(line.what != "start" || line.trigger == "schedule");
        }
    }

    // Tarnwick closed: the timers' own command finds the library of the launch argument.
    void withTarnwickClosedTheRunsGoOn() {
        stopInstance(instance);
        QVERIFY(waitForInstance(false, 20000));
        const qsizetype before = startsOf(linesOf(out("tick"))).size();
        QVERIFY2(
            waitUntil([&] { return startsOf(linesOf(out("tick"))).size() >= before + 3; }, 30000),
            qPrintable(systemctl({"list-units", "--all", "tarnwick-*"})));
        // Each run in a unit of its own while it goes on.
        QVERIFY2(waitUntil(
                     [] {
                         return systemctl({"list-units", "tarnwick-*-run-*"}).contains("-run-");
                     },
                     10000),
                 qPrintable(systemctl({"list-units", "--all"})));
    }

    void aTriggerTakenAwayTakesItsUnits() {
        writeOptions({everyTwoSeconds(allowId, "allow")});
        startInstance();
        const QString folder = QDir::homePath() + "/.config/systemd/user/";
        const QString tick = "tarnwick-" + QString::fromLatin1(tickId) + ".timer";
        const QString allow = "tarnwick-" + QString::fromLatin1(allowId) + ".timer";
        QVERIFY2(waitUntil([&] { return !QFile::exists(folder + tick); }, 60000),
                 qPrintable(systemctl({"list-timers", "--all"})));
        QVERIFY2(waitUntil(
                     [&] {
                         return systemctl({"is-active", tick, allow}).split('\n').mid(0, 2) ==
                                QStringList{"inactive", "active"};
                     },
                     60000),
                 qPrintable(systemctl({"is-active", tick, allow}) +
                            systemctl({"list-timers", "--all"})));
        QVERIFY(!QFile::exists(folder + "tarnwick-" + tickId + ".service"));
        QVERIFY(QFile::exists(folder + allow));
        QVERIFY(!systemctl({"list-unit-files", "tarnwick-*"}).contains(tick));
    }
};

QTEST_GUILESS_MAIN(TestSystemdTimers)
#include "tst_systemdtimers.moc"
