// Triggers that run also while Tarnwick is closed, against a real systemd user manager started
// for the test (tests/support/with-user-systemd.sh): the timers Tarnwick writes elapse on time;
// each run lives in a unit of its own, so that the script's run policy decides while Tarnwick
// runs ("allow" overlaps, "stop" stops the running one, "ignore" and "queue" never overlap);
// with Tarnwick closed the runs go on in the data folder given at its launch; a trigger taken
// away takes its units.
#include "TarnwickProcess.h"

#include <QDateTime>
#include <QProcess>
#include <algorithm>
#include <map>

namespace {

const QByteArray tickId = "F0000000-0000-4000-8000-000000000001";
const QByteArray allowId = "F0000000-0000-4000-8000-000000000002";
const QByteArray ignoreId = "F0000000-0000-4000-8000-000000000003";
const QByteArray queueId = "F0000000-0000-4000-8000-000000000004";
const QByteArray stopId = "F0000000-0000-4000-8000-000000000005";

// "start <time> <trigger> <pid>", then after `seconds` "end <time> - <pid>"; "stopped <time> -
// <pid>" when stopped.
QByteArray lasting(const QString& file, int seconds) {
    const QByteArray f = "'" + file.toUtf8() + "'";
    return "#!/bin/bash\ntrap 'echo \"stopped $(date +%s.%N) - $$\" >> " + f +
           "; exit 130' INT\necho \"start $(date +%s.%N) $TARNWICK_TRIGGER $$\" >> " + f +
           "\nsleep " + QByteArray::number(seconds) +
           " & wait $!\necho \"end $(date +%s.%N) - $$\" >> " + f + "\n";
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
    QString pid;
};

QList<Line> linesOf(const QString& path) {
    QFile file(path);
    QList<Line> lines;
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QString& text : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = text.split(' ');
        lines.append({words.value(0), words.value(1).toDouble(), words.value(2), words.value(3)});
    }
    return lines;
}

QList<double> startsOf(const QList<Line>& lines, double from = 0) {
    QList<double> starts;
    for (const Line& line : lines) {
        if (line.what == "start" && line.at >= from) {
            starts << line.at;
        }
    }
    return starts;
}

// The most runs that went on at once, of those that began at `from` or later (one that has not
// ended goes on).
int mostAtOnce(const QList<Line>& lines, double from = 0) {
    std::map<QString, std::pair<double, double>> runs;
    for (const Line& line : lines) {
        if (line.what == "start") {
            runs[line.pid] = {line.at, 1e18};
        } else if (runs.contains(line.pid)) {
            runs[line.pid].second = line.at;
        }
    }
    std::vector<std::pair<double, int>> events;
    for (const auto& [pid, run] : runs) {
        if (run.first >= from) {
            events.emplace_back(run.first, 1);
            events.emplace_back(run.second, -1);
        }
    }
    std::sort(events.begin(), events.end());
    int now = 0;
    int most = 0;
    for (const auto& event : events) {
        now += event.second;
        most = std::max(most, now);
    }
    return most;
}

bool anyStopped(const QList<Line>& lines, double from = 0) {
    return std::any_of(lines.begin(), lines.end(), [from](const Line& line) {
        return line.what == "stopped" && line.at >= from;
    });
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
        // On the grid of two seconds: systemd's default accuracy of a minute would put them
        // anywhere in it. Each start, seen in the script, also has the hand-over's latency, and
        // on a loaded machine an elapse that finds the last start still going is left out.
        QList<double> apart;
        for (qsizetype i = 1; i < ticks.size(); ++i) {
            apart << ticks[i] - ticks[i - 1];
        }
        std::sort(apart.begin(), apart.end());
        const QString spacing =
            QString::number(apart.first()) + " .. " + QString::number(apart.last());
        QVERIFY2(apart[apart.size() / 2] > 1.5 && apart[apart.size() / 2] < 2.5,
                 qPrintable(spacing));
        QVERIFY2(apart.first() > 1.0 && apart.last() < 4.5, qPrintable(spacing));
        QVERIFY(waitUntil([&] { return startsOf(linesOf(out("stop"))).size() >= 3; }, 30000));
        const QList<Line> allow = linesOf(out("allow"));
        QVERIFY2(mostAtOnce(allow) >= 2, "\"allow\" never let two runs overlap");
        const QList<Line> ignore = linesOf(out("ignore"));
        QCOMPARE(mostAtOnce(ignore), 1);
        const QList<Line> queue = linesOf(out("queue"));
        QCOMPARE(mostAtOnce(queue), 1);
        const QList<Line> stop = linesOf(out("stop"));
        QVERIFY2(anyStopped(stop), "\"stop\" never stopped the running one");
        QCOMPARE(mostAtOnce(stop), 1);
        for (const Line& line : allow) {
            QVERIFY(line.what != "start" || line.trigger == "schedule");
        }
    }

    // Tarnwick quits while runs it was handed go on: their commands wait for them, so that with
    // Tarnwick closed the timers' own commands find them and the policies still hold, in the
    // data folder of the launch argument.
    void withTarnwickClosedThePoliciesHold() {
        QVERIFY(waitUntil([&] { return mostAtOnce(linesOf(out("allow"))) >= 2; }, 20000));
        stopInstance(instance);
        QVERIFY(waitForInstance(false, 20000));
        const double quit = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
        const qsizetype before = startsOf(linesOf(out("tick"))).size();
        QVERIFY2(
            waitUntil([&] { return startsOf(linesOf(out("tick"))).size() >= before + 3; }, 30000),
            qPrintable(systemctl({"list-units", "--all", "tarnwick-*"})));
        for (const Line& line : linesOf(out("tick"))) {
            QVERIFY(line.what != "start" || line.trigger == "schedule");
        }
        // Each run in a unit of its own while it goes on.
        QVERIFY2(waitUntil(
                     [] {
                         return systemctl({"list-units", "tarnwick-*-run-*"}).contains("-run-");
                     },
                     10000),
                 qPrintable(systemctl({"list-units", "--all"})));
        QVERIFY(waitUntil([&] { return anyStopped(linesOf(out("stop")), quit); }, 30000));
        QVERIFY(waitUntil([&] { return mostAtOnce(linesOf(out("allow")), quit) >= 2; }, 20000));
        QVERIFY(
            waitUntil([&] { return startsOf(linesOf(out("queue")), quit).size() >= 3; }, 30000));
        QVERIFY(startsOf(linesOf(out("ignore")), quit).size() >= 1);
        // Across the quit too: the runs Tarnwick left never overlap the ones after it.
        QCOMPARE(mostAtOnce(linesOf(out("ignore"))), 1);
        QCOMPARE(mostAtOnce(linesOf(out("queue"))), 1);
        QCOMPARE(mostAtOnce(linesOf(out("stop"))), 1);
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
