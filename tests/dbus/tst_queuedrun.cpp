// A script whose options queue its starts, started with `tarnwick run` through the running
// instance: a queued start answers the id its run will have (and says it is queued), the
// instance lists it, `tarnwick stop` drops it, and `--wait` waits for it to begin and end and
// passes its status; each run prints the id it got, so the ids are checked against the script.
// The instance runs with "use my login shell's environment" on (SHELL=/bin/sh reading the
// private home's ~/.profile): its runs get the profile's variable.
#include "TarnwickProcess.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString objectPath = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interfaceName = QStringLiteral("io.tarnwick.Tarnwick");

// Each run takes one "go" token (created by the test) and then ends with status 4.
QByteArray library(const QString& home) {
    const QByteArray script = "#!/bin/sh\necho \"run=$TARNWICK_RUN_ID\"\n"
                              "while ! mv '" +
                              home.toUtf8() + "/go' '" + home.toUtf8() +
                              "/taken-'$$ 2>/dev/null; do sleep 0.02; done\necho done\nexit 4\n";
    return "[\n" + record("C0000000-0000-4000-8000-000000000001", "Queued", script) + ",\n" +
           record("C0000000-0000-4000-8000-000000000002", "Profile",
                  "#!/bin/sh\necho \"got=$TARNWICK_FROM_PROFILE\"\n") +
           "\n]\n";
}

bool isRunId(const QString& text) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return uuid.match(text).hasMatch();
}

} // namespace

class TestQueuedRun : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess instance;

    QList<QVariantMap> runs() const {
        QDBusMessage list =
            QDBusMessage::createMethodCall(service, objectPath, interfaceName, "ListRuns");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(list, QDBus::Block, 5000);
        return qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    }
    // "queued", "running" or "" (not listed).
    QString stateOf(const QString& runId) const {
        for (const QVariantMap& run : runs()) {
            if (run.value("runId").toString() == runId) {
                return run.value("queued").toBool()    ? QStringLiteral("queued")
                       : run.value("running").toBool() ? QStringLiteral("running")
                                                       : QStringLiteral("ended");
            }
        }
        return {};
    }
    void release() {
        QVERIFY(!QFileInfo::exists(home.path("go")));
        QFile go(home.path("go"));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QVERIFY(waitUntil([&] { return !QFileInfo::exists(home.path("go")); }));
    }

private slots:
    void initTestCase() {
        home.writeLibrary(library(home.path("")));
        QFile options(home.dataDirectory() + "/ScriptOptions.json");
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write(
            "[{\"id\": \"C0000000-0000-4000-8000-000000000001\", \"policy\": \"queue\"}]\n");
        options.close();
        QFile profile(home.path(".profile"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("export TARNWICK_FROM_PROFILE=from-the-profile\n");
        profile.close();
        QFile settings(home.path("config/io.tarnwick.Tarnwick.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\nUseLoginShellEnvironment=true\n");
        settings.close();
        qputenv("SHELL", "/bin/sh");
        qunsetenv("TARNWICK_FROM_PROFILE");
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
    }
    void cleanupTestCase() { stopInstance(instance); }

    void queuedStartsThroughTheCommandLine() {
        const CommandResult first = home.command({"run", "Queued"});
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.err, QByteArray());
        const QString firstId = QString::fromUtf8(first.out).trimmed();
        QVERIFY(isRunId(firstId));
        QCOMPARE(stateOf(firstId), QStringLiteral("running"));

        // Queued: the id it will have, and a line saying so on standard error.
        const CommandResult second = home.command({"run", "Queued"});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.err, QByteArray("tarnwick: Queued behind the running one.\n"));
        const QString secondId = QString::fromUtf8(second.out).trimmed();
        QVERIFY(isRunId(secondId) && secondId != firstId);
        QCOMPARE(stateOf(secondId), QStringLiteral("queued"));

        const CommandResult third = home.command({"run", "Queued", "--json"});
        QCOMPARE(third.exitCode, 0);
        const QJsonObject answer = QJsonDocument::fromJson(third.out).object();
        QCOMPARE(answer.value("queued").toBool(), true);
        const QString thirdId = answer.value("runId").toString();
        QVERIFY(isRunId(thirdId));

        // `--wait` on a queued start: it says so, then waits.
        QProcess waiting;
        waiting.setProcessEnvironment(home.environment());
        waiting.start(TARNWICK_EXECUTABLE, {"run", "Queued", "--wait"});
        QVERIFY(waiting.waitForStarted());
        QVERIFY(waitUntil([&] { return runs().size() == 4; }));
        const QString waitedId = runs().last().value("runId").toString();
        QCOMPARE(stateOf(waitedId), QStringLiteral("queued"));

        // Stopping a queued start drops it: it never runs.
        QCOMPARE(home.command({"stop", thirdId}).exitCode, 0);
        QCOMPARE(stateOf(thirdId), QString());

        // The first ends; the second begins with the id it was given.
        release();
        QVERIFY(waitUntil([&] { return stateOf(secondId) == "running"; }));
        QCOMPARE(stateOf(firstId), QString());
        release();
        QVERIFY(waitUntil([&] { return stateOf(waitedId) == "running"; }));
        release();
        QVERIFY(waiting.waitForFinished(20000));
        QCOMPARE(waiting.exitCode(), 4);
        QCOMPARE(waiting.readAllStandardOutput(), "run=" + waitedId.toUtf8() + "\ndone\n");
        QCOMPARE(waiting.readAllStandardError(),
                 QByteArray("tarnwick: Queued behind the running one; waiting for it to begin.\n"));
        QVERIFY(waitUntil([&] { return runs().isEmpty(); }));
        // Three runs took a token; the dropped one never did.
        QCOMPARE(QDir(home.path("")).entryList({"taken-*"}).size(), 3);
    }

    // Read once at start, off the window's thread: runs started once it is read get it.
    void instanceRunsGetTheLoginShellsEnvironment() {
        QByteArray got;
        QVERIFY(waitUntil([&] {
            got = home.command({"run", "Profile", "--wait"}).out;
            return got == "got=from-the-profile\n";
        }));
        // The instance's own environment never had it: only the login shell's did.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(instance.processId()));
        QVERIFY(environ.open(QIODevice::ReadOnly));
        QVERIFY(!environ.readAll().contains("TARNWICK_FROM_PROFILE"));
    }

    // A queued start that is dropped while `--wait` waits for it: the command says so and ends
    // with the status of a start that could not be made.
    void droppedWhileWaiting() {
        const CommandResult first = home.command({"run", "Queued"});
        QCOMPARE(first.exitCode, 0);
        const QString firstId = QString::fromUtf8(first.out).trimmed();
        QProcess waiting;
        waiting.setProcessEnvironment(home.environment());
        waiting.start(TARNWICK_EXECUTABLE, {"run", "Queued", "--wait"});
        QVERIFY(waiting.waitForStarted());
        QVERIFY(waitUntil([&] { return runs().size() == 2; }));
        const QString queuedId = runs().last().value("runId").toString();
        QCOMPARE(home.command({"stop", queuedId}).exitCode, 0);
        QVERIFY(waiting.waitForFinished(20000));
        QCOMPARE(waiting.exitCode(), 125);
        QCOMPARE(waiting.readAllStandardOutput(), QByteArray());
        QVERIFY(waiting.readAllStandardError().contains("dropped before it began"));
        QCOMPARE(stateOf(firstId), QStringLiteral("running"));
        release();
        QVERIFY(waitUntil([&] { return runs().isEmpty(); }));
    }
};

QTEST_GUILESS_MAIN(TestQueuedRun)
#include "tst_queuedrun.moc"
