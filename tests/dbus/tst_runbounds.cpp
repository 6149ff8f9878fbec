// What runs leave behind and how far they may grow, through the real instance and the command
// line: the runs' private folders, where their logs go.
#include "TarnwickProcess.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDirIterator>
#include <sys/stat.h>

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString objectPath = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interfaceName = QStringLiteral("io.tarnwick.Tarnwick");

QByteArray library() {
    const QList<QByteArray> records = {
        record("E0000000-0000-4000-8000-000000000001", "Secret",
               "#!/bin/sh\n# token=hunter2\necho ok\n"),
        record("E0000000-0000-4000-8000-000000000002", "Kept sleeper",
               "#!/bin/sh\necho awake\nexec sleep 30\n", "", true),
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
};

QTEST_GUILESS_MAIN(TestRunBounds)
#include "tst_runbounds.moc"
