// The run history with the real binary: runs recorded by `tarnwick run` without an instance and
// by the instance, read back by `tarnwick history` and `tarnwick log`, and a run that was going
// when the instance was killed.
#include "TarnwickProcess.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <map>
#include <memory>
#include <sys/file.h>
#include <vector>

namespace {

QByteArray historyLibrary() {
    return "[\n" +
           record("B0000000-0000-4000-8000-000000000001", "Both",
                  "#!/bin/sh\necho out\necho err >&2\n") +
           ",\n" +
           record("B0000000-0000-4000-8000-000000000002", "Three",
                  "#!/bin/sh\necho three\nexit 3\n") +
           ",\n" +
           record("B0000000-0000-4000-8000-000000000003", "Sleeper",
                  "#!/bin/sh\necho $$ > \"$HOME/sleeper.pid\"\necho started\nexec sleep 60\n") +
           ",\n" +
           // 24 MiB of NUL bytes, then a file that says it is done.
           record("B0000000-0000-4000-8000-000000000004", "Flood",
                  "#!/bin/sh\ni=0\nwhile [ $i -lt 24 ]; do\n  head -c 1048576 /dev/zero\n"
                  "  i=$((i+1))\ndone\necho done > \"$HOME/flood.done\"\n") +
           ",\n" + record("B0000000-0000-4000-8000-000000000005", "Echo A", "#!/bin/sh\necho a\n") +
           ",\n" + record("B0000000-0000-4000-8000-000000000006", "Echo B", "#!/bin/sh\necho b\n") +
           ",\n" +
           record("B0000000-0000-4000-8000-000000000007", "Tab\\tand\\nline\\\\end",
                  "#!/bin/sh\necho odd\n") +
           "\n]\n";
}

// Text that does not parse as an array yields an empty one, so a failed command shows as a size
// mismatch wherever runs are expected.
QJsonArray jsonHistory(const CommandResult& result) {
    return QJsonDocument::fromJson(result.out).array();
}

// The run ids of the index's lines (doubled lines included), by script name.
QMap<QString, QStringList> indexedRuns(const QString& folder) {
    QMap<QString, QStringList> byScript;
    QFile index(folder + "/index.jsonl");
    if (!index.open(QIODevice::ReadOnly)) {
        // An index that cannot be opened counts as empty, so the tests can poll this before the
        // first run is recorded.
        return byScript;
    }
    // Each line of the index is one JSON object. The blank piece after the last newline is
    // skipped, or it would count as a run with an empty name.
    for (const QByteArray& line : index.readAll().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            const QJsonObject run = QJsonDocument::fromJson(line).object();
            byScript[run["scriptName"].toString()].append(run["id"].toString());
        }
    }
    return byScript;
}

// The run ids of the record files in the folder.
QSet<QString> recordedRuns(const QString& folder) {
    QSet<QString> ids;
    // Hidden files are asked for too, so that a record under a dotted name would also count and
    // upset the comparison with the index.
    for (const QString& name : QDir(folder).entryList({"*.run"}, QDir::Files | QDir::Hidden)) {
        // Drops the four characters of ".run", which leaves the run id.
        ids.insert(name.chopped(4));
    }
    return ids;
}

} // namespace

// All tests share one home, and Qt Test calls the slots in the order they are declared, so
// recorded runs carry over. The first test needs an empty history, and the test with the killed
// instance counts on the runs of Three and Both that the first one leaves. From
// twoWritersLoseNoRun() on, each test clears the history at its end. A test added or moved before
// then can change the expected counts.
class TestHistoryCommands : public QObject {
    Q_OBJECT
    TarnwickHome home;

    // No instance to be found: no display and a bus address that leads nowhere.
    QProcessEnvironment alone() const {
        QProcessEnvironment env = home.environment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Removing the variable would not be enough: the D-Bus library then tries places of its
        // own, such as the socket in the user's runtime directory.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path("no-bus"));
        return env;
    }
    QString runs() const { return home.path("state/io.tarnwick.Tarnwick/runs"); }

private slots:
    void initTestCase() { home.writeLibrary(historyLibrary()); }

    void runsWithoutAnInstanceAreRecorded() {
        // Without an instance, the command ends with the status of the script itself. Three runs
        // before Both, which fixes the order the list is checked for below.
        QCOMPARE(home.command({"run", "Three"}, alone()).exitCode, 3);
        QCOMPARE(home.command({"run", "Both"}, alone()).exitCode, 0);

        const CommandResult list = home.command({"history"}, alone());
        QCOMPARE(list.exitCode, 0);
        const QList<QByteArray> lines = list.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // Newest first: id, script, start, duration, outcome.
        QVERIFY2(lines.at(0).contains("\tBoth\t") && lines.at(0).endsWith("\tSucceeded"),
                 lines.at(0).constData());
        QVERIFY2(lines.at(1).contains("\tThree\t") &&
                     lines.at(1).endsWith("\tExited with status 3"),
                 lines.at(1).constData());

        // log takes a script's name as well as a run id, and ends with the status the run had: 3
        // here. It writes each recorded stream back to the stream it came from.
        const CommandResult three = home.command({"log", "Three"}, alone());
        QCOMPARE(three.exitCode, 3);
        QCOMPARE(three.out, QByteArray("three\n"));
        const CommandResult both = home.command({"log", "Both"}, alone());
        QCOMPARE(both.exitCode, 0);
        QCOMPARE(both.out, QByteArray("out\n"));
        QCOMPARE(both.err, QByteArray("err\n"));
        // A chosen stream goes to standard output, whichever it was: the script's error text
        // arrives in out, not in err.
        QCOMPARE(home.command({"log", "Both", "--stderr"}, alone()).out, QByteArray("err\n"));
        QCOMPARE(home.command({"log", "Both", "--stdout"}, alone()).out, QByteArray("out\n"));

        const QJsonArray json = jsonHistory(home.command({"history", "Three", "--json"}, alone()));
        QCOMPARE(json.size(), 1);
        QCOMPARE(json.at(0)["script"].toString(), "Three");
        QCOMPARE(json.at(0)["exitCode"].toInt(), 3);
        QCOMPARE(json.at(0)["trigger"].toString(), "command line");
        const QString id = json.at(0)["id"].toString();
        QCOMPARE(home.command({"log", id}, alone()).out, QByteArray("three\n"));
        QCOMPARE(home.command({"history", "--limit", "1"}, alone()).out.count('\n'), 1);

        // Private whatever the umask.
        QCOMPARE(QFileInfo(runs()).permissions() & 0x0077, QFileDevice::Permissions());
        // For a file of the calling user, Qt reports the owner's rights twice, as Owner and as
        // User. Mode 0600 therefore appears as these four flags.
        QCOMPARE(QFileInfo(runs() + "/" + id + ".run").permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    }

    // Status 127 goes with a run or script that cannot be found, 64 with arguments that make no
    // valid command. The messages are fragments looked for in the error output, so the rest of the
    // wording may change without breaking a row.
    void unknownRunsAndBadArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no such run") << QStringList{"log", "F0000000-0000-4000-8000-000000000000"}
                                     << 127 << QByteArray("no recorded run has the id");
        QTest::newRow("a path is no id")
            << QStringList{"log", "../../etc/passwd"} << 127 << QByteArray("no recorded run");
        QTest::newRow("both streams chosen") << QStringList{"log", "Both", "--stdout", "--stderr"}
                                             << 64 << QByteArray("cannot be combined");
        QTest::newRow("limit without number")
            << QStringList{"history", "--limit", "x"} << 64 << QByteArray("positive number");
        QTest::newRow("log without run") << QStringList{"log"} << 64 << QByteArray("log needs");
        QTest::newRow("history of no such script") << QStringList{"history", "Nosuch"} << 127
                                                   << QByteArray("no script has the id or name");
        QTest::newRow("history of no such script, json")
            << QStringList{"history", "Nosuch", "--json"} << 127
            << QByteArray("no recorded run has it");
    }
    void unknownRunsAndBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        const CommandResult result = home.command(arguments, alone());
        QCOMPARE(result.exitCode, status);
        QVERIFY2(result.err.contains(message), result.err.constData());
    }

    // A script of the library that has not run yet has an empty history, not an error; plain
    // history writes a name's tab, newline and backslash as list does.
    void plainHistoryEscapesAsListDoes() {
        QCOMPARE(home.command({"history", "Echo B"}, alone()).exitCode, 0);
        // The argument holds the real characters, as the decoded library name does, while the
        // output below must show them escaped.
        const QString odd = QString::fromUtf8("Tab\tand\nline\\end");
        QCOMPARE(home.command({"history", odd}, alone()).exitCode, 0);
        QCOMPARE(home.command({"run", odd}, alone()).exitCode, 0);
        const CommandResult history = home.command({"history", odd}, alone());
        QCOMPARE(history.exitCode, 0);
        // A newline written as it is would split the one run over two lines.
        QCOMPARE(history.out.count('\n'), 1);
        const QList<QByteArray> fields = history.out.trimmed().split('\t');
        // The fields are id, script, start, duration and outcome. An unescaped tab in the name
        // would make six of them.
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields.at(1), QByteArray("Tab\\tand\\nline\\\\end"));
        const CommandResult list = home.command({"list"}, alone());
        QVERIFY2(list.out.contains("\t" + fields.at(1) + "\t"), list.out.constData());
        // Removes this run again, because aRunGoingWhenTheInstanceIsKilledIsUnknown() counts the
        // whole history.
        QCOMPARE(home.command({"history", "--clear", odd}, alone()).exitCode, 0);
    }

    // Starts a long script through the instance, waits until its output is in the record, and
    // kills the instance so that it cannot write an end. A second start on the same home then has
    // to turn the unfinished record into a listed run with an unknown outcome.
    void aRunGoingWhenTheInstanceIsKilledIsUnknown() {
        QProcess instance;
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
        const CommandResult started = home.command({"run", "Sleeper"});
        QCOMPARE(started.exitCode, 0);
        // Without --wait the command returns as soon as the run has started and prints its id, so
        // the zero above says nothing about how the script ends.
        const QString runId = QString::fromUtf8(started.out.trimmed());
        // Its output reaches the record while it runs.
        const QString record = runs() + "/" + runId + ".run";
        // Polled because the file and the output come some time after the id is printed. Killing
        // the instance earlier could leave a record without the line that log must show at the
        // end.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(record) &&
                [&] {
                    QFile file(record);
                    return file.open(QIODevice::ReadOnly) && file.readAll().contains("started\n");
                }(),
            10000);
        ::kill(static_cast<pid_t>(instance.processId()), SIGKILL);
        QVERIFY(instance.waitForFinished(10000));
        // The old instance has to be off the bus before the next one starts, or the later wait for
        // an instance could be met by the dead one's name.
        QVERIFY(waitForInstance(false));
        // The script is a process of its own and is ended separately, as it could otherwise sleep
        // on for up to 60 seconds.
        QFile pidFile(home.path("sleeper.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        ::kill(static_cast<pid_t>(pidFile.readAll().trimmed().toInt()), SIGKILL);

        // The next start completes the record.
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
        // Being on the bus does not mean that recovery is over, so the test waits for the run id
        // to turn up in the index.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile index(runs() + "/index.jsonl");
                return index.open(QIODevice::ReadOnly) && index.readAll().contains(runId.toUtf8());
            }(),
            10000);
        const QJsonArray json = jsonHistory(home.command({"history", "Sleeper", "--json"}));
        QCOMPARE(json.size(), 1);
        QCOMPARE(json.at(0)["id"].toString(), runId);
        QCOMPARE(json.at(0)["outcome"].toString(), "Unknown (Tarnwick ended before the run)");
        QCOMPARE(json.at(0)["trigger"].toString(), "bus");
        const CommandResult log = home.command({"log", runId});
        QCOMPARE(log.out, QByteArray("started\n"));
        // No exit status of the script is known, so log ends with 125 instead, and still prints
        // the output that was kept.
        QCOMPARE(log.exitCode, 125);
        QVERIFY(log.err.contains("Unknown (Tarnwick ended before the run)"));

        // Runs of the instance are recorded too; clearing one script keeps the others.
        QCOMPARE(home.command({"run", "Both", "--wait"}).exitCode, 0);
        // Two runs: the one runsWithoutAnInstanceAreRecorded() left and the one just made. Polled
        // because the instance may record a run after the command has returned.
        QTRY_COMPARE_WITH_TIMEOUT(jsonHistory(home.command({"history", "Both", "--json"})).size(),
                                  2, 10000);
        QCOMPARE(home.command({"history", "--clear", "Both"}).exitCode, 0);
        QCOMPARE(jsonHistory(home.command({"history", "Both", "--json"})).size(), 0);
        // What remains is the run of Three from the first test and the recovered run of Sleeper.
        QCOMPARE(jsonHistory(home.command({"history", "--json"})).size(), 2);
        QCOMPARE(home.command({"history", "--clear"}).exitCode, 0);
        QCOMPARE(jsonHistory(home.command({"history", "--json"})).size(), 0);
        stopInstance(instance);
    }

    // The arguments a run was given are listed with it (the window's "Run Again" reuses them).
    // The history's lock held as by a stuck process: the run is not held back, prints every
    // byte, and its record marks in place what the history could not take.
    void aHistoryThatCannotKeepUpMarksWhatItDropped() {
        constexpr qint64 printed = qint64(24) << 20;
        // Opening the lock file creates the file but not its folder, so the folder must exist
        // first.
        QVERIFY(QDir().mkpath(runs()));
        QFile lock(runs() + "/.lock");
        QVERIFY(lock.open(QIODevice::ReadWrite));
        // The lock belongs to this open file. It lasts until it is released below or, if a check
        // fails before that, until the QFile is destroyed and closes it.
        QCOMPARE(::flock(lock.handle(), LOCK_EX), 0);
        QProcess run;
        run.setProcessEnvironment(alone());
        run.start(TARNWICK_EXECUTABLE, {"run", "Flood"});
        QVERIFY(run.waitForStarted());
        qint64 received = 0;
        const QString done = home.path("flood.done");
        QElapsedTimer timer;
        timer.start();
        // Reading goes on while the lock is held, because a full pipe would block the command and
        // the script behind it. The loop ends when the script has written its last file, the
        // command has ended or 60 seconds are over.
        while (!QFile::exists(done) && run.state() == QProcess::Running &&
               timer.elapsed() < 60000) {
            run.waitForReadyRead(100);
            received += run.readAllStandardOutput().size();
        }
        QVERIFY2(QFile::exists(done), "the script did not get to its end with the lock held");
        QCOMPARE(::flock(lock.handle(), LOCK_UN), 0);
        // The timer is not restarted, so both loops share the same 60 seconds.
        while (run.state() == QProcess::Running && timer.elapsed() < 60000) {
            run.waitForReadyRead(100);
            received += run.readAllStandardOutput().size();
        }
        // waitForFinished() answers false for a process that has already ended, hence the look at
        // the state first.
        QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(10000));
        received += run.readAllStandardOutput().size();
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(received, printed);

        const CommandResult log = home.command({"log", "Flood"}, alone());
        QCOMPARE(log.exitCode, 0);
        // Every byte on standard output must be one the script printed; the marks are looked for
        // in the error output only.
        QCOMPARE(log.out.count('\0'), log.out.size());
        qint64 marked = 0;
        static const QRegularExpression mark(
            R"(\[(\d+) bytes of standard output not recorded here: the history could not keep up\]$)",
            QRegularExpression::MultilineOption);
        for (auto match = mark.globalMatch(QString::fromUtf8(log.err)); match.hasNext();) {
            marked += match.next().captured(1).toLongLong();
        }
        // With the lock held for so long, some output must have been dropped; without a mark the
        // test would not have reached the case it is for.
        QVERIFY2(marked > 0, log.err.left(2000).constData());
        // A cut middle (the per-run limit) would say so too; the sum is what the script printed.
        static const QRegularExpression middle(R"(\[(\d+) bytes of output were left out here\]$)",
                                               QRegularExpression::MultilineOption);
        for (auto match = middle.globalMatch(QString::fromUtf8(log.err)); match.hasNext();) {
            marked += match.next().captured(1).toLongLong();
        }
        // Bytes kept and bytes marked must add up to 25165824. If 10485760 were kept, for example,
        // the marks would have to name 14680064.
        QCOMPARE(log.out.size() + marked, printed);
    }

    // The instance and `tarnwick run` without one record at the same time, each recovering what
    // it finds: every run is listed once and has its record, and the limit counts each once.
    void twoWritersLoseNoRun_data() {
        QTest::addColumn<int>("perScriptLimit");
        QTest::newRow("all kept") << 1000;
        QTest::newRow("pruned") << 100;
    }
    void twoWritersLoseNoRun() {
        QFETCH(int, perScriptLimit);
        QCOMPARE(home.command({"history", "--clear"}, alone()).exitCode, 0);
        QFile settings(home.path("config/io.tarnwick.Tarnwick.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("[General]\nHistoryRunsPerScript=" + QByteArray::number(perScriptLimit) +
                       "\n");
        // Closing flushes the buffered text, so the processes started next read the whole setting.
        settings.close();
        QProcess instance;
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
        constexpr int rounds = 3;
        constexpr int perWriterAndScript = 25; // 50 through the instance, 50 without, per round
        std::map<QString, int> started;
        int failed = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> processes;
            for (int i = 0; i < perWriterAndScript; ++i) {
                for (const QString& script : {QStringLiteral("Echo A"), QStringLiteral("Echo B")}) {
                    for (const bool headless : {false, true}) {
                        // QProcess can be neither copied nor moved, so the vector holds pointers.
                        // The reference is good only until the next emplace_back(), which may move
                        // the elements.
                        auto& process = processes.emplace_back(std::make_unique<QProcess>());
                        process->setProcessEnvironment(headless ? alone() : home.environment());
                        process->setStandardOutputFile(QProcess::nullDevice());
                        process->setStandardErrorFile(QProcess::nullDevice());
                        // With --wait the command also stays until the script ends when the
                        // instance runs it, so its exit code can be checked for both kinds of
                        // writer.
                        process->start(TARNWICK_EXECUTABLE, {"run", script, "--wait"});
                        ++started[script];
                    }
                }
            }
            for (const auto& process : processes) {
                if (!process->waitForFinished(60000) ||
                    process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
                    ++failed;
                }
            }
        }
        QCOMPARE(failed, 0);
        // The instance records its runs on its writer thread: all are in once the count is.
        const int expectedEach = std::min(perScriptLimit, rounds * perWriterAndScript * 2);
        QTRY_VERIFY_WITH_TIMEOUT(indexedRuns(runs()).value("Echo A").size() >= expectedEach &&
                                     indexedRuns(runs()).value("Echo B").size() >= expectedEach,
                                 20000);
        stopInstance(instance);
        const QMap<QString, QStringList> indexed = indexedRuns(runs());
        const QSet<QString> records = recordedRuns(runs());
        qsizetype lines = 0;
        QSet<QString> listed;
        for (const QString& script : {QStringLiteral("Echo A"), QStringLiteral("Echo B")}) {
            const QStringList ids = indexed.value(script);
            const QSet<QString> unique(ids.begin(), ids.end());
            QCOMPARE(started[script], rounds * perWriterAndScript * 2);
            // The list keeps doubled lines and the set does not, so the two sizes together show
            // that the number is right and no run is listed twice.
            QCOMPARE(ids.size(), expectedEach);
            QCOMPARE(unique.size(), expectedEach);
            const QJsonArray shown =
                jsonHistory(home.command({"history", script, "--json"}, alone()));
            QCOMPARE(shown.size(), expectedEach);
            lines += ids.size();
            listed.unite(unique);
        }
        QCOMPARE(lines, qsizetype(indexed.value("Echo A").size() + indexed.value("Echo B").size()));
        // A line that does not parse would land under an empty name and make a third key.
        QCOMPARE(indexed.size(), 2);
        QCOMPARE(records.size(), lines);
        // Equal sets mean that no record file lacks its index line and no index line lacks its
        // record.
        QCOMPARE(records, listed);
        QCOMPARE(home.command({"history", "--clear"}, alone()).exitCode, 0);
        QVERIFY(QFile::remove(settings.fileName()));
    }

    // The instance killed within 50 ms of starts it answered, a hundred times, while its
    // history is busy (bursts of starts, every end pruning to the limit): every run id it gave
    // out is in the history afterwards, complete or recovered as ended before the run.
    void everyAnsweredRunSurvivesAKill() {
        QCOMPARE(home.command({"history", "--clear"}, alone()).exitCode, 0);
        QFile settings(home.path("config/io.tarnwick.Tarnwick.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A hundred rounds of eight starts make 400 runs for each script, so the limit of 1000
        // never prunes one whose id is expected below.
        settings.write("[General]\nHistoryRunsPerScript=1000\n");
        settings.close();
        QStringList answered;
        QElapsedTimer timer;
        timer.start();
        // The loop variable hides the function of the same name, which is why the signal is sent
        // with ::kill.
        for (int kill = 0; kill < 100; ++kill) {
            QProcess instance;
            home.startInstance(instance);
            QVERIFY(waitForInstance(true, 30000));
            std::vector<QDBusPendingCall> calls;
            for (int i = 0; i < 8; ++i) {
                QDBusMessage start =
                    QDBusMessage::createMethodCall("io.tarnwick.Tarnwick", "/io/tarnwick/Tarnwick",
                                                   "io.tarnwick.Tarnwick", "RunScript");
                start << (i % 2 ? "Echo A" : "Echo B");
                // All eight calls are sent before the first reply is awaited, so the instance has
                // several starts in hand at once.
                calls.push_back(QDBusConnection::sessionBus().asyncCall(start));
            }
            for (QDBusPendingCall& call : calls) {
                call.waitForFinished();
                const QDBusMessage reply = call.reply();
                QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
                         qPrintable(reply.errorMessage()));
                // A reply without arguments would add an empty id, which the history does not
                // list, and so would count as lost.
                answered.append(reply.arguments().value(0).toString());
            }
            calls.clear();
            // Half at once after the last answer, half within the 50 ms after it.
            if (kill % 2) {
                // The bound is in microseconds: 0 to 49999, just under 50 ms.
                QThread::usleep(QRandomGenerator::global()->bounded(50000));
            }
            ::kill(static_cast<pid_t>(instance.processId()), SIGKILL);
            QVERIFY(instance.waitForFinished(10000));
            QVERIFY(waitForInstance(false));
        }
        qInfo("100 kills, %lld answered starts, in %lld ms",
              static_cast<long long>(answered.size()), static_cast<long long>(timer.elapsed()));
        // No instance is started after the last kill, so this command has to account for that
        // round's runs without one.
        const QJsonArray json = jsonHistory(home.command({"history", "--json"}, alone()));
        QSet<QString> listed;
        for (const QJsonValue run : json) {
            listed.insert(run["id"].toString());
            const QString outcome = run["outcome"].toString();
            QVERIFY2(outcome == "Succeeded" || outcome == "Unknown (Tarnwick ended before the run)",
                     qPrintable(outcome));
        }
        // Missing ids are collected first, so that a failure names all of them.
        QStringList lost;
        for (const QString& id : answered) {
            if (!listed.contains(id)) {
                lost.append(id);
            }
        }
        QVERIFY2(lost.isEmpty(),
                 qPrintable(QString::number(lost.size()) + " lost: " + lost.join(' ')));
        QCOMPARE(QDir(runs()).entryList({"*.damaged"}, QDir::Files), QStringList());
        QCOMPARE(home.command({"history", "--clear"}, alone()).exitCode, 0);
        QVERIFY(QFile::remove(settings.fileName()));
    }

    // A record damaged in the middle: `log` shows what is intact, says what is not, and fails.
    void aDamagedRecordIsTold() {
        QCOMPARE(home.command({"run", "Both"}, alone()).exitCode, 0);
        const QJsonArray json =
            jsonHistory(home.command({"history", "Both", "--limit", "1", "--json"}, alone()));
        QCOMPARE(json.size(), 1);
        const QString id = json.at(0)["id"].toString();
        QFile record(runs() + "/" + id + ".run");
        QVERIFY(record.open(QIODevice::ReadWrite));
        QByteArray bytes = record.readAll();
        // The frames start after the second newline of the file.
        const qsizetype frames = bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1;
        // A frame is a stream letter, a length of four bytes with the lowest first, and the data:
        // 1 + 4 + 4 = 9 bytes for "out\n". The second frame thus starts at frames + 9 and its
        // length at frames + 10. The explicit size is needed because the literal contains NUL
        // bytes.
        QCOMPARE(bytes.mid(frames, 9), QByteArray("o\x04\0\0\0out\n", 9));
        // The second frame ("err\n") says it is 2 GiB long.
        bytes.replace(frames + 10, 4, QByteArray("\xff\xff\xff\x7f", 4));
        // The replacement is as long as what it replaces, so writing from the start covers the old
        // contents exactly and nothing has to be truncated.
        QVERIFY(record.seek(0));
        record.write(bytes);
        record.close();
        const CommandResult log = home.command({"log", id}, alone());
        // The run itself succeeded; 125 tells that its record could not be read in full.
        QCOMPARE(log.exitCode, 125);
        QCOMPARE(log.out, QByteArray("out\n"));
        QVERIFY2(log.err.contains("damaged") && log.err.contains(".damaged"), log.err.constData());
        // Removing fails for a missing file, so this also checks that the damaged file lies beside
        // the record.
        QVERIFY(QFile::remove(runs() + "/" + id + ".run.damaged"));
        QCOMPARE(home.command({"history", "--clear"}, alone()).exitCode, 0);
    }

    void argumentsAreListed() {
        QCOMPARE(home.command({"run", "Both", "--", "p q", "r"}, alone()).exitCode, 0);
        const QJsonArray json =
            jsonHistory(home.command({"history", "Both", "--limit", "1", "--json"}, alone()));
        QCOMPARE(json.size(), 1);
        // "p q" must come back as one argument, not split at its space.
        QCOMPARE(json.at(0)["arguments"].toArray(), (QJsonArray{"p q", "r"}));
        // The default of true makes a missing key fail the check.
        QCOMPARE(json.at(0)["timedOut"].toBool(true), false);
        QCOMPARE(home.command({"history", "--clear"}, alone()).exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestHistoryCommands)
#include "tst_history.moc"
