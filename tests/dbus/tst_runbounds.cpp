// What runs leave behind and how far they may grow, through the real instance and the command
// line: the runs' private folders, where their logs go.
#include "TarnwickProcess.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDirIterator>
#include <QScopeGuard>
#include <sys/stat.h>

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString objectPath = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interfaceName = QStringLiteral("io.tarnwick.Tarnwick");

// About 190 MB of numbered lines: far more than the instance keeps for a reader.
const QByteArray numbersScript = "#!/bin/sh\nseq 1 25000000\n";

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

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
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

// The size of the files that `pid` has open under `folder` and that have no name any more
// (the unnamed file that keeps what a client has not read yet).
qint64 unnamedFileBytes(qint64 pid, const QString& folder) {
    qint64 total = 0;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + "/" + fd);
        if (!target.startsWith(folder) || !target.endsWith(" (deleted)")) {
            continue;
        }
        struct stat status {};
        if (::stat(QFile::encodeName(fds + "/" + fd).constData(), &status) == 0) {
            total += status.st_blocks * 512;
        }
    }
    return total;
}

QByteArray library() {
    const QList<QByteArray> records = {
        record("E0000000-0000-4000-8000-000000000001", "Secret",
               "#!/bin/sh\n# token=hunter2\necho ok\n"),
        record("E0000000-0000-4000-8000-000000000002", "Kept sleeper",
               "#!/bin/sh\necho awake\nexec sleep 30\n", "", true),
        record("E0000000-0000-4000-8000-000000000003", "Numbers", numbersScript),
        record("E0000000-0000-4000-8000-000000000007", "No interpreter", "echo hi\n"),
        record("E0000000-0000-4000-8000-000000000008", "Missing interpreter",
               "#!/nonexistent/tarnwick-shell\necho hi\n"),
        record("E0000000-0000-4000-8000-000000000005", "Stubborn",
               "#!/bin/sh\ntrap '' INT\necho ready\nsleep 20\n", "", true),
        record("E0000000-0000-4000-8000-000000000006", "Leaves a child",
               "#!/bin/sh\nsleep 3 >/dev/null 2>&1 &\necho left\n", "", true),
        record("E0000000-0000-4000-8000-000000000004", "Binary",
               "#!/bin/sh\necho start\nsleep 1\nprintf 'a\\000b\\377c\\n'\n"
               "printf 'e\\000\\n' >&2\n"),
    };
    return "[\n" + records.join(",\n") + "\n]\n";
}

// Every file and folder under `folder`, relative to it.
QStringList everythingUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << QDir(folder).relativeFilePath(it.next());
    }
    return found;
}

QList<QVariantMap> listRuns() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, interfaceName, "ListRuns");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return {};
    }
    return qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
}

} // namespace

// The output that the instance sends to a follower, as text and as bytes.
class Follower : public QObject {
    Q_OBJECT
public:
    QString text;
    QByteArray bytes;
    QByteArray errorBytes;
    Follower() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(service, objectPath, interfaceName, "RunOutput", this,
                    SLOT(output(QString, QString)));
        bus.connect(service, objectPath, interfaceName, "RunOutputBytes", this,
                    SLOT(outputBytes(QString, int, QByteArray)));
    }
public slots:
    void output(const QString&, const QString& part) { text += part; }
    void outputBytes(const QString&, int stream, const QByteArray& part) {
        (stream == 2 ? errorBytes : bytes) += part;
    }
};

class TestRunBounds : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess instance;

    void startInstance() {
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
    }

private slots:
    void initTestCase() { home.writeLibrary(library()); }
    void cleanup() {
        stopInstance(instance);
        QVERIFY(waitForInstance(false));
    }

    // Each run's copy of its script (with whatever secret its text holds) and the private
    // folder made for it go when the run ends, with and without an instance.
    void aRunLeavesNoFolderBehind() {
        for (int i = 0; i < 5; ++i) {
            const CommandResult local = home.command({"run", "Secret"});
            QCOMPARE(local.exitCode, 0);
            QCOMPARE(local.out, QByteArray("ok\n"));
        }
        QCOMPARE(everythingUnder(home.runtimeDirectory()), QStringList());
        startInstance();
        for (int i = 0; i < 20; ++i) {
            const CommandResult through = home.command({"run", "Secret", "--wait"});
            QCOMPARE(through.exitCode, 0);
            QCOMPARE(through.out, QByteArray("ok\n"));
        }
        // Only what the instance keeps for itself (its bus socket's folder, if any) stays.
        QTRY_VERIFY_WITH_TIMEOUT(
            everythingUnder(home.runtimeDirectory()).filter("io.tarnwick.Tarnwick.").isEmpty(),
            10000);
    }

    // A run's log goes to the cache folder, never to the small runtime folder that the rest
    // of the session needs; it goes with its entry.
    void runLogsAreKeptOutOfTheRuntimeFolder() {
        startInstance();
        const CommandResult started = home.command({"run", "Kept sleeper"});
        QCOMPARE(started.exitCode, 0);
        const QString logs = home.path(".cache/io.tarnwick.Tarnwick/logs");
        QTRY_COMPARE_WITH_TIMEOUT(QDir(logs).entryList({"*.log"}, QDir::Files).size(), 1, 10000);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(logs).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        const QString log = logs + "/" + QDir(logs).entryList({"*.log"}, QDir::Files).first();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(log).size() == 6, 10000); // "awake\n"
        QCOMPARE(everythingUnder(home.runtimeDirectory()).filter(".log"), QStringList());
        const QString runId = listRuns().value(0).value("runId").toString();
        QVERIFY(!runId.isEmpty());
        QCOMPARE(home.command({"stop", runId}).exitCode, 0);
    }

    // The command line says why a start failed in the words of the window's failed-start row,
    // with and without an instance, not in the system's ("Exec format error").
    void failedStartsAreExplained_data() {
        QTest::addColumn<bool>("withInstance");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sentence");
        for (const bool withInstance : {false, true}) {
            const char* where = withInstance ? "instance, " : "alone, ";
            QTest::addRow("%sno interpreter line", where)
                << withInstance << "No interpreter"
                << QByteArray("has no interpreter line, such as #!/bin/sh, so it cannot be run.");
            QTest::addRow("%smissing interpreter", where)
                << withInstance << "Missing interpreter"
                << QByteArray("The interpreter /nonexistent/tarnwick-shell named on the first "
                              "line does not exist.");
        }
    }
    void failedStartsAreExplained() {
        QFETCH(bool, withInstance);
        QFETCH(QString, name);
        QFETCH(QByteArray, sentence);
        if (withInstance) {
            startInstance();
        }
        for (const QStringList& arguments : {QStringList{"run", name, "--wait"}, {"run", name}}) {
            const CommandResult result = home.command(arguments);
            QCOMPARE(result.exitCode, 126);
            QVERIFY2(result.err.contains(sentence), result.err.constData());
            QVERIFY2(!result.err.contains("(Exec format error)") &&
                         !result.err.contains("(No such file or directory)"),
                     result.err.constData());
        }
    }

    // A stopped run whose process ignores the interrupt is still running, and says it is
    // stopping, until its process group is gone; so is an ended run whose children go on.
    void listedRunsRunUntilTheirProcessGroupIsGone() {
        startInstance();
        QCOMPARE(home.command({"run", "Stubborn"}).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(listRuns().size() == 1, 10000);
        const QString runId = listRuns().first().value("runId").toString();
        QCOMPARE(listRuns().first().value("state").toString(), QString("running"));
        QTest::qWait(300); // past its trap
        QCOMPARE(home.command({"stop", runId}).exitCode, 0);
        QTest::qWait(500);
        QVariantMap run = listRuns().value(0);
        QCOMPARE(run.value("running").toBool(), true);
        QCOMPARE(run.value("state").toString(), QString("stopping"));
        QDBusMessage force =
            QDBusMessage::createMethodCall(service, objectPath, interfaceName, "ForceStopRun");
        force << runId;
        QCOMPARE(QDBusConnection::sessionBus().call(force).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(listRuns().value(0).value("state").toString(), QString("ended"),
                                  10000);
        QCOMPARE(listRuns().value(0).value("running").toBool(), false);

        const CommandResult leaving = home.command({"run", "Leaves a child", "--wait"});
        QCOMPARE(leaving.exitCode, 0);
        QCOMPARE(leaving.out, QByteArray("left\n"));
        QVariantMap parent;
        for (const QVariantMap& listed : listRuns()) {
            if (listed.value("name") == "Leaves a child") {
                parent = listed;
            }
        }
        QCOMPARE(parent.value("running").toBool(), true); // its sleep goes on
        QCOMPARE(parent.value("state").toString(), QString("running"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QVariantMap& listed : listRuns()) {
                    if (listed.value("name") == "Leaves a child") {
                        return listed.value("state") == "ended";
                    }
                }
                return false;
            }(),
            10000);
    }

    // NUL and bytes that are not UTF-8: exact through FollowRunBytes, U+FFFD in the text of
    // FollowRun and RunOutput, and never the end of the text there.
    void followersGetBytesExactAndTextWhole() {
        startInstance();
        Follower follower;
        const CommandResult started = home.command({"run", "Binary"});
        QCOMPARE(started.exitCode, 0);
        const QString runId = listRuns().value(0).value("runId").toString();
        QVERIFY(!runId.isEmpty());
        for (const char* method : {"FollowRun", "FollowRunBytes"}) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(service, objectPath, interfaceName, method);
            call << runId;
            const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(reply.arguments().value(1).toBool(), false); // not ended yet
        }
        QTRY_VERIFY_WITH_TIMEOUT(follower.bytes.endsWith("c\n") && !follower.errorBytes.isEmpty(),
                                 10000);
        QCOMPARE(follower.bytes, QByteArray("a\0b\377c\n", 6));
        QCOMPARE(follower.errorBytes, QByteArray("e\0\n", 3));
        QTRY_VERIFY_WITH_TIMEOUT(follower.text.contains("c\n") && follower.text.contains("e"),
                                 10000);
        QVERIFY2(follower.text.contains(QString::fromUtf8("a\uFFFDb\uFFFDc\n")),
                 qPrintable(follower.text));
        QVERIFY2(follower.text.contains(QString::fromUtf8("e\uFFFD\n")), qPrintable(follower.text));
    }

    // `tarnwick run Numbers --wait | R` where R reads nothing for a minute: the instance keeps
    // a bounded part of the output for it, in memory and in its unnamed file, and holds the
    // script back on its full pipe beyond that; when R starts reading, every byte arrives.
    void aClientThatDoesNotReadHoldsTheRunBackWithinBounds() {
        startInstance();
        const QByteArray expected = directChecksum(numbersScript);
        // The instance's share of memory before: after a run, so that what a first run sets
        // up once is not counted.
        QCOMPARE(home.command({"run", "Secret", "--wait"}).exitCode, 0);
        const qint64 residentBefore = residentKiB(instance.processId());
        QProcess pipeline;
        pipeline.setProcessEnvironment(home.environment());
        const QString go = home.path("go");
        pipeline.start("/bin/sh",
                       {"-c", QStringLiteral("'%1' run Numbers --wait | { while [ ! -e '%2' ]; do "
                                             "sleep 0.1; done; sha256sum | cut -d' ' -f1; }")
                                  .arg(TARNWICK_EXECUTABLE, go)});
        QVERIFY(pipeline.waitForStarted());
        // A failed check must not leave the reader waiting for ever: let it read and end.
        const auto release = qScopeGuard([&] {
            QFile(go).open(QIODevice::WriteOnly);
            pipeline.waitForFinished(60000);
        });
        qint64 mostResident = 0;
        qint64 mostInFile = 0;
        const QString logs = home.path(".cache/io.tarnwick.Tarnwick/logs");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            QTest::qWait(500);
            mostResident = std::max(mostResident, residentKiB(instance.processId()));
            mostInFile =
                std::max(mostInFile, unnamedFileBytes(instance.processId(), home.path("")));
        }
        qint64 logBytes = 0;
        for (const QFileInfo& log : QDir(logs).entryInfoList({"*.log"}, QDir::Files)) {
            logBytes += log.size();
        }
        qInfo("over 60 s: resident %lld KiB at most (%lld before), unnamed file %lld KiB at most, "
              "log %lld KiB",
              mostResident, residentBefore, mostInFile / 1024, logBytes / 1024);
        QVERIFY2(mostInFile <= qint64(64 * 1024 * 1024), qPrintable(QString::number(mostInFile)));
        QVERIFY2(mostInFile > 0, "the unnamed file was not found");
        // AddressSanitizer keeps freed memory aside (its quarantine), so resident size tells
        // nothing of the bound there; the release suite checks it.
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(mostResident - residentBefore <= 80 * 1024,
                 qPrintable(QString::number(mostResident - residentBefore)));
#endif
        // What was read of the run (and so logged) is what waits, not the whole output.
        QVERIFY2(logBytes < 120 * 1024 * 1024, qPrintable(QString::number(logBytes)));
        // Still held: the script has not been let to write everything.
        QCOMPARE(pipeline.state(), QProcess::Running);
        QVERIFY2(listRuns().size() == 1 && listRuns().first().value("running").toBool(),
                 "the run should be held back, not ended");
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(pipeline.waitForFinished(120000));
        QCOMPARE(pipeline.exitCode(), 0);
        QCOMPARE(pipeline.readAllStandardOutput().trimmed(), expected);
        QFile::remove(go);
    }
};

QTEST_GUILESS_MAIN(TestRunBounds)
#include "tst_runbounds.moc"
