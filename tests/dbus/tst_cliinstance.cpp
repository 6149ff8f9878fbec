// `tarnwick run NAME --wait` through the running instance, many times and at size: every run's
// output exact, a reader that does not read loses nothing and holds up nobody, and the instance
// is left as it was (descriptors, threads, no zombie).
#include "TarnwickProcess.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDirIterator>
#include <csignal>

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString objectPath = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interfaceName = QStringLiteral("io.tarnwick.Tarnwick");

// About 200 MB of numbered lines.
const QByteArray largeScript = "#!/bin/sh\nseq 1 24000000\n";
// About 60 MB, more than the instance keeps in memory for a reader.
const QByteArray slowScript = "#!/bin/sh\nseq 1 8000000\necho done >&2\n";

QByteArray library() {
    const QList<QByteArray> records = {
        record("D0000000-0000-4000-8000-000000000001", "Numbers", "#!/bin/sh\nseq 1 5000\n"),
        record("D0000000-0000-4000-8000-000000000002", "Ok", "#!/bin/sh\necho ok; exit 7\n"),
        record("D0000000-0000-4000-8000-000000000003", "Large", largeScript),
        record("D0000000-0000-4000-8000-000000000004", "Slow", slowScript),
    };
    return "[\n" + records.join(",\n") + "\n]\n";
}

// What the script writes on standard output when the shell runs it directly.
QByteArray directChecksum(const QByteArray& script) {
    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromUtf8(script)});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (shell.waitForReadyRead(30000) || shell.bytesAvailable() > 0) {
        hash.addData(shell.readAllStandardOutput());
    }
    shell.waitForFinished();
    return hash.result().toHex();
}

QString procFile(qint64 pid, const char* name) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

int entries(const QString& folder) {
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

qint64 residentKiB(qint64 pid) {
    QFile status(procFile(pid, "status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Children of `pid` that have ended and were not reaped.
int zombiesOf(qint64 pid) {
    int zombies = 0;
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) == "Z" && fields.at(1).toLongLong() == pid) {
            ++zombies;
        }
    }
    return zombies;
}

} // namespace

// Counts the runs that end from now on, as announced on the bus.
class EndWatcher : public QObject {
    Q_OBJECT
public:
    EndWatcher() {
        QDBusConnection::sessionBus().connect(service, objectPath, interfaceName, "RunEnded", this,
                                              SLOT(runEnded(QString, QString, int, int)));
    }
    bool waitForEnds(int count) {
        QElapsedTimer timer;
        timer.start();
        while (ends < count && timer.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return ends >= count;
    }

public slots:
    void runEnded(const QString&, const QString&, int, int) { ++ends; }

private:
    int ends = 0;
};

class TestCommandLineThroughInstance : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess instance;
    int descriptorsBefore = 0;
    int threadsBefore = 0;
    qint64 residentBefore = 0;

    qint64 instancePid() const { return instance.processId(); }

    // `runs` runs of the script, `parallel` at a time; each must give `out` and `exitCode`.
    void runMany(const QString& name, int runs, int parallel, const QByteArray& out, int exitCode) {
        int started = 0;
        int finished = 0;
        std::vector<std::unique_ptr<QProcess>> running;
        while (finished < runs) {
            while (started < runs && static_cast<int>(running.size()) < parallel) {
                auto command = std::make_unique<QProcess>();
                command->setProcessEnvironment(home.environment());
                command->start(TARNWICK_EXECUTABLE, {"run", name, "--wait"});
                QVERIFY(command->waitForStarted());
                running.push_back(std::move(command));
                ++started;
            }
            QProcess& first = *running.front();
            QVERIFY2(first.state() == QProcess::NotRunning || first.waitForFinished(30000),
                     "a run did not end");
            QCOMPARE(first.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.readAllStandardError(), QByteArray());
            QCOMPARE(first.exitCode(), exitCode);
            const QByteArray got = first.readAllStandardOutput();
            QVERIFY2(got == out, qPrintable(QStringLiteral("run %1: %2 bytes instead of %3")
                                                .arg(finished)
                                                .arg(got.size())
                                                .arg(out.size())));
            running.erase(running.begin());
            ++finished;
        }
    }

    // `tarnwick run Slow --wait | { wait for the file "go"; READER; }`
    void startHeldPipeline(QProcess& pipeline, const QString& reader) {
        pipeline.setProcessEnvironment(home.environment());
        const QString held = QStringLiteral("while [ ! -e '%1' ]; do sleep 0.05; done; %2")
                                 .arg(home.path("go"), reader);
        pipeline.start(
            "/bin/sh",
            {"-c",
             QStringLiteral("'%1' run Slow --wait | { %2; }").arg(TARNWICK_EXECUTABLE, held)});
        QVERIFY(pipeline.waitForStarted());
    }

    // The runs the instance lists (running, or ended and not yet removed).
    int runsListed() const {
        QDBusMessage list =
            QDBusMessage::createMethodCall(service, objectPath, interfaceName, "ListRuns");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(list, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return -1;
        }
        return static_cast<int>(qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0)).size());
    }

    bool instanceAnswers() const {
        QDBusMessage list =
            QDBusMessage::createMethodCall(service, objectPath, interfaceName, "ListScripts");
        return QDBusConnection::sessionBus().call(list, QDBus::Block, 5000).type() ==
               QDBusMessage::ReplyMessage;
    }

private slots:
    void initTestCase() {
        home.writeLibrary(library());
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
        // What the first runs set up once (the bus's buffers, caches) is not a leak; start-up
        // is over once they have run.
        runMany("Ok", 10, 2, "ok\n", 7);
        QTRY_COMPARE_WITH_TIMEOUT(runsListed(), 0, 30000);
        descriptorsBefore = entries(procFile(instancePid(), "fd"));
        threadsBefore = entries(procFile(instancePid(), "task"));
        residentBefore = residentKiB(instancePid());
    }

    void cleanupTestCase() { stopInstance(instance); }

    void numberedLinesAreExactEveryTime() {
        QByteArray lines;
        for (int i = 1; i <= 5000; ++i) {
            lines += QByteArray::number(i) + '\n';
        }
        runMany("Numbers", 200, 4, lines, 0);
    }

    void shortRunsAlwaysPrintAndPassTheirStatus() {
        // The end of a run this short comes right after its start: its output comes first.
        runMany("Ok", 200, 4, "ok\n", 7);
    }

    void aLargeOutputArrivesWhole() {
        const QByteArray expected = directChecksum(largeScript);
        QProcess command;
        command.setProcessEnvironment(home.environment());
        command.start(TARNWICK_EXECUTABLE, {"run", "Large", "--wait"});
        QVERIFY(command.waitForStarted());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 size = 0;
        while (command.waitForReadyRead(30000) || command.bytesAvailable() > 0) {
            const QByteArray part = command.readAllStandardOutput();
            size += part.size();
            hash.addData(part);
        }
        QVERIFY(command.state() == QProcess::NotRunning || command.waitForFinished(30000));
        QCOMPARE(command.exitCode(), 0);
        QVERIFY2(size > 190'000'000, qPrintable(QString::number(size)));
        QCOMPARE(hash.result().toHex(), expected);
        QVERIFY(instanceOnBus());
    }

    void aReaderThatDoesNotReadLosesNothingAndHoldsUpNobody() {
        // The reader starts only when told: until then the client's standard output is a full
        // pipe. The script still ends (the instance keeps reading it), the instance still
        // answers, and the reader later gets every byte.
        EndWatcher ends;
        QProcess pipeline;
        startHeldPipeline(pipeline, "sha256sum | cut -d' ' -f1");
        QVERIFY(ends.waitForEnds(1));
        QCOMPARE(pipeline.state(), QProcess::Running);
        QVERIFY(instanceAnswers());
        QVERIFY(QFile(home.path("go")).open(QIODevice::WriteOnly));
        QVERIFY(pipeline.waitForFinished(60000));
        QCOMPARE(pipeline.exitCode(), 0);
        QCOMPARE(pipeline.readAllStandardOutput().trimmed(),
                 directChecksum("#!/bin/sh\nseq 1 8000000\n"));
        QCOMPARE(pipeline.readAllStandardError(), QByteArray("done\n"));
        QFile::remove(home.path("go"));
    }

    void aClientKilledWhileItsOutputWaitsLeavesNothingBehind() {
        // The instance is blocked writing into the pipe of a client that goes away: it lets
        // the output go and keeps nothing of it (checked in the last test).
        EndWatcher ends;
        QProcess pipeline;
        startHeldPipeline(pipeline, "cat > /dev/null");
        QVERIFY(ends.waitForEnds(1));
        QProcess pgrep;
        pgrep.start("pgrep", {"-P", QString::number(pipeline.processId()), "-x", "tarnwick"});
        QVERIFY(pgrep.waitForFinished());
        const pid_t client = pgrep.readAllStandardOutput().trimmed().toInt();
        QVERIFY(client > 0);
        ::kill(client, SIGKILL);
        QVERIFY(QFile(home.path("go")).open(QIODevice::WriteOnly));
        QVERIFY(pipeline.waitForFinished(60000));
        QVERIFY(instanceAnswers());
        QFile::remove(home.path("go"));
    }

    void theInstanceIsLeftAsItWas() {
        // Threads and descriptors of the runs go once they have ended; give them that time.
        QTRY_COMPARE_WITH_TIMEOUT(runsListed(), 0, 30000);
        const QString fds = procFile(instancePid(), "fd");
        const QString tasks = procFile(instancePid(), "task");
        // Not more than before: the count before may hold what a call just answered still
        // had open for a moment, but anything kept per run would show here 422 times over.
        QTRY_VERIFY2_WITH_TIMEOUT(entries(fds) <= descriptorsBefore,
                                  qPrintable(QStringLiteral("%1 descriptors, %2 before")
                                                 .arg(entries(fds))
                                                 .arg(descriptorsBefore)),
                                  30000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            entries(tasks) <= threadsBefore,
            qPrintable(
                QStringLiteral("%1 threads, %2 before").arg(entries(tasks)).arg(threadsBefore)),
            30000);
        QTRY_COMPARE_WITH_TIMEOUT(zombiesOf(instancePid()), 0, 30000);
        qInfo("instance after %d runs: %d descriptors, %d threads, resident %lld KiB (%lld KiB "
              "before)",
              422, entries(fds), entries(tasks), residentKiB(instancePid()), residentBefore);
        QVERIFY(instanceOnBus());
    }
};

QTEST_GUILESS_MAIN(TestCommandLineThroughInstance)
#include "tst_cliinstance.moc"
