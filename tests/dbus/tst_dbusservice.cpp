// The running instance's interface on a real session bus, called as any D-Bus client would.
#include "DBusScriptInfo.h"
#include "TarnwickProcess.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QSignalSpy>

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString path = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interface = QStringLiteral("io.tarnwick.Tarnwick");
// Put before the short names in the tables: "NoSuchScript" is expected as
// io.tarnwick.Tarnwick.Error.NoSuchScript.
const QString errorPrefix = QStringLiteral("io.tarnwick.Tarnwick.Error.");

// Blocks for up to 15 seconds. A refusal or a timeout comes back as a message of type
// ErrorMessage, so callers must check the type before they read arguments. Signals that arrive
// meanwhile reach SignalLog only once the event loop runs again.
QDBusMessage call(const QString& method, const QVariantList& arguments = {},
                  QDBusConnection bus = QDBusConnection::sessionBus()) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 15000);
}

// What one RunEnded signal carried. A script ended by a signal has exitCode -1 and the signal's
// number, for example -1 and 9; one that exits by itself has signalNumber 0.
struct Ended {
    QString runId, scriptId;
    int exitCode = 0, signalNumber = 0;
};

} // namespace

// Collects the instance's signals as they arrive on one connection. The slots run only while
// events are processed, so a test must wait or spin the event loop before it reads the lists.
// Entries are never removed; tests pick out their own by run id.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QList<QPair<QString, QString>> started;
    QList<Ended> ended;
    // The text of all RunOutput signals of a run, joined in order of arrival. A run id that is
    // missing here means that no such signal came, so tests ask with contains() or value(), which
    // do not add an entry.
    QMap<QString, QString> output;
    int outputSignals = 0;

    // Must be called before the run of interest starts, since the bus does not repeat earlier
    // signals. The slot signatures are matched as text and must agree with the slots below. A
    // failed connection is recorded as a test failure.
    void listen(QDBusConnection bus) {
        QVERIFY(bus.connect(service, path, interface, "RunStarted", this,
                            SLOT(runStarted(QString, QString))));
        QVERIFY(bus.connect(service, path, interface, "RunEnded", this,
                            SLOT(runEnded(QString, QString, int, int))));
        QVERIFY(bus.connect(service, path, interface, "RunOutput", this,
                            SLOT(runOutput(QString, QString))));
    }
    // Empty as long as no RunEnded with this id has been delivered.
    std::optional<Ended> endOf(const QString& runId) const {
        for (const Ended& e : ended) {
            if (e.runId == runId) {
                return e;
            }
        }
        return std::nullopt;
    }
    // Looks in the log and not for a new signal, so a run that ended before this call is found
    // too.
    bool waitForEnd(const QString& runId, int timeoutMs = 15000) {
        return waitUntil([&] { return endOf(runId).has_value(); }, timeoutMs, 20);
    }

public slots:
    void runStarted(const QString& runId, const QString& scriptId) {
        started.append({runId, scriptId});
    }
    void runEnded(const QString& runId, const QString& scriptId, int exitCode, int signalNumber) {
        ended.append({runId, scriptId, exitCode, signalNumber});
    }
    void runOutput(const QString& runId, const QString& text) {
        output[runId] += text;
        ++outputSignals;
    }
};

// All tests share one instance and one signal log. Each run has its own id, which keeps signals of
// earlier tests from being taken for those of the current one.
class TestDBusService : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess instance;
    SignalLog signalLog;

    // Gives the new run's id, or an empty string after a refusal, whose error goes to the test
    // output. It does not fail the test itself, so callers check the id.
    QString start(const QString& idOrName) {
        const QDBusMessage reply = call("RunScript", {idOrName});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning() << reply.errorName() << reply.errorMessage();
            return {};
        }
        return reply.arguments().value(0).toString();
    }

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<DBusScriptInfo>();
        qDBusRegisterMetaType<DBusScriptInfoList>();
        // The library must be on disk before the instance starts.
        home.writeLibrary(testLibrary());
        home.startInstance(instance, {"-IncludeBuiltInScripts", "true"});
        QVERIFY(waitForInstance(true, 30000));
        // Subscribing comes after the instance is up and before the first test starts a run, so no
        // run's signals are missed.
        signalLog.listen(QDBusConnection::sessionBus());
    }

    void cleanupTestCase() {
        stopInstance(instance);
        QVERIFY(waitForInstance(false));
    }

    void introspectionDescribesTheInterface() {
        // Made by hand because call() is tied to the application's own interface.
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                service, path, "org.freedesktop.DBus.Introspectable", "Introspect"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString xml = reply.arguments().value(0).toString();
        for (const char* member :
             {"ListScripts", "RunScript", "StopRun", "ShowMainWindow", "FollowRun", "RunStarted",
              "RunEnded", "RunOutput", "RunScriptWithOutput", "ForceStopRun", "RunFinished"}) {
            // The closing quote is part of the searched text, so RunScriptWithOutput cannot stand
            // in for a missing RunScript. Methods and signals are looked up alike; their kind is
            // not checked.
            QVERIFY2(xml.contains(QStringLiteral("name=\"%1\"").arg(member)), member);
        }
        // An array of structures, each of three strings and a boolean: the shape of
        // DBusScriptInfo.
        QVERIFY(xml.contains("type=\"a(sssb)\""));
    }

    void listScriptsGivesTheLibraryInOrder() {
        const QDBusMessage reply = call("ListScripts");
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.signature(), QStringLiteral("a(sssb)"));
        // Qt leaves a structured argument undecoded as a QDBusArgument. The signature is compared
        // first because the cast relies on that layout.
        const auto list =
            qdbus_cast<DBusScriptInfoList>(reply.arguments().value(0).value<QDBusArgument>());
        // The shipped built-in scripts stand first, then the file's records in file order.
        QCOMPARE(list.size(), 15);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(list.at(i).builtIn, qPrintable(list.at(i).name));
        }
        // Four built-in scripts come first, so the file's record n stands at index n + 3: record 1
        // at 4, record 4 at 7, and record 10, whose id ends in 0A, at 13. The eleven records fill
        // indexes 4 to 14.
        QCOMPARE(list.at(4),
                 (DBusScriptInfo{"A0000000-0000-4000-8000-000000000001", "Succeed", "Net", false}));
        QCOMPARE(list.at(5).name, QStringLiteral("Exit three"));
        QCOMPARE(list.at(7).id, QStringLiteral("A0000000-0000-4000-8000-000000000004"));
        QCOMPARE(list.at(8).name, QStringLiteral("Twice"));
        QCOMPARE(list.at(13).id, QStringLiteral("A0000000-0000-4000-8000-00000000000A"));
        for (int i = 4; i < 15; ++i) {
            QVERIFY(!list.at(i).builtIn);
        }
    }

    // Names and ids must match exactly: a different case or a trailing blank already gives
    // NoSuchScript. The last rows are scripts that are found but cannot be started.
    void refusedStarts_data() {
        QTest::addColumn<QString>("idOrName");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("missing") << "Nope"
                                 << "NoSuchScript"
                                 << "Nope";
        QTest::newRow("other case") << "succeed"
                                    << "NoSuchScript"
                                    << "succeed";
        QTest::newRow("extra blank") << "Succeed "
                                     << "NoSuchScript"
                                     << "Succeed ";
        QTest::newRow("empty argument") << ""
                                        << "NoSuchScript"
                                        << "";
        QTest::newRow("lower-case id") << "a0000000-0000-4000-8000-000000000001"
                                       << "NoSuchScript"
                                       << "a0000000";
        // Two records bear this name, and the instance refuses to choose between them.
        QTest::newRow("shared name") << "Twice"
                                     << "AmbiguousName"
                                     << "2 scripts are named";
        QTest::newRow("empty text") << "Empty"
                                    << "EmptyScript"
                                    << "Empty";
        QTest::newRow("no interpreter line") << "No interpreter"
                                             << "LaunchFailed"
                                             << "could not be started";
    }
    void refusedStarts() {
        QFETCH(QString, idOrName);
        QFETCH(QString, error);
        QFETCH(QString, messagePart);
        // Earlier tests may have filled the log, so the count is compared with its value before
        // the call, not with zero.
        const int startedBefore = signalLog.started.size();
        const QDBusMessage reply = call("RunScript", {idOrName});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), errorPrefix + error);
        QVERIFY2(reply.errorMessage().contains(messagePart), qPrintable(reply.errorMessage()));
        // Lets the event loop run, so that a RunStarted sent by mistake would be delivered and
        // counted.
        QTest::qWait(50);
        QCOMPARE(signalLog.started.size(), startedBefore);
    }

    void runsReportTheirStartAndEnd_data() {
        QTest::addColumn<QString>("idOrName");
        QTest::addColumn<QString>("scriptId");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("exit 3") << "Exit three"
                                << "A0000000-0000-4000-8000-000000000002" << 3 << 0;
        QTest::newRow("by id") << "A0000000-0000-4000-8000-000000000005"
                               << "A0000000-0000-4000-8000-000000000005" << 0 << 0;
        // The run has no exit code of its own, hence -1 next to signal 9.
        QTest::newRow("killed") << "Killed"
                                << "A0000000-0000-4000-8000-000000000003" << -1 << 9;
        QTest::newRow("arguments") << "Arguments"
                                   << "A0000000-0000-4000-8000-00000000000A" << 0 << 0;
    }
    void runsReportTheirStartAndEnd() {
        QFETCH(QString, idOrName);
        QFETCH(QString, scriptId);
        QFETCH(int, exitCode);
        QFETCH(int, signalNumber);
        const QString runId = start(idOrName);
        // Covers a refused start as well, since an empty or malformed text parses to a null UUID.
        QVERIFY(QUuid::fromString(runId).isNull() == false);
        QVERIFY(signalLog.waitForEnd(runId));
        // The signal names the script by its id even when the start was asked for by name.
        QVERIFY(signalLog.started.contains(qMakePair(runId, scriptId)));
        // The optional holds a value here, because waitForEnd has just returned true.
        const Ended end = *signalLog.endOf(runId);
        QCOMPARE(end.scriptId, scriptId);
        QCOMPARE(end.exitCode, exitCode);
        QCOMPARE(end.signalNumber, signalNumber);
        // Nobody followed it, so no output was sent.
        QVERIFY(!signalLog.output.contains(runId));

        // After its end, how it ended can still be asked; its log went with it (the script
        // does not keep its log), so the instance holds nothing of the run.
        const QDBusMessage followed = call("FollowRun", {runId});
        QCOMPARE(followed.type(), QDBusMessage::ReplyMessage);
        // The log so far, whether the run has ended, its exit code and its signal number. For
        // "Exit three" the values are an empty text, true, 3 and 0.
        QCOMPARE(followed.signature(), QStringLiteral("sbii"));
        QCOMPARE(followed.arguments().at(0).toString(), QString());
        QCOMPARE(followed.arguments().at(1).toBool(), true);
        QCOMPARE(followed.arguments().at(2).toInt(), exitCode);
        QCOMPARE(followed.arguments().at(3).toInt(), signalNumber);
    }

    void followingGivesTheWholeLogToTheFollowerOnly() {
        // A second client that listens to everything gets no RunOutput of a run it does not follow.
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "onlooker");
        // A connection under a name of its own is a separate client on the bus. sessionBus() would
        // return the connection that signalLog already uses, and the two could not be told apart.
        QVERIFY(other.isConnected());
        SignalLog onlooker;
        onlooker.listen(other);

        const QString runId = start("Lines");
        QVERIFY(!runId.isEmpty());
        const QDBusMessage followed = call("FollowRun", {runId});
        QCOMPARE(followed.type(), QDBusMessage::ReplyMessage);
        QVERIFY(signalLog.waitForEnd(runId));
        QCoreApplication::processEvents();
        // The run was still going when it was followed. Otherwise the whole log could have come in
        // the reply and the signals would go untested.
        QCOMPARE(followed.arguments().at(1).toBool(), false);
        // The reply holds the log so far, the signals the rest: together the whole log, in order.
        QVERIFY(!signalLog.output.value(runId).isEmpty());
        // The comparison is exact, so a piece lost between the reply and the first signal, or sent
        // in both, would show.
        const QString log = followed.arguments().at(0).toString() + signalLog.output.value(runId);
        QCOMPARE(log.toUtf8(), linesOutput());
        // RunStarted and RunEnded go to every listener. Waiting for the end first gives stray
        // output time to arrive before its absence is checked.
        QVERIFY(onlooker.waitForEnd(runId));
        QVERIFY(!onlooker.output.contains(runId));
        QVERIFY(onlooker.started.contains(
            qMakePair(runId, QStringLiteral("A0000000-0000-4000-8000-000000000009"))));
        QDBusConnection::disconnectFromBus("onlooker");
    }

    void stoppingARun() {
        const QString runId = start("Sleep");
        QVERIFY(!runId.isEmpty());
        const QDBusMessage followed = call("FollowRun", {runId});
        QCOMPARE(followed.type(), QDBusMessage::ReplyMessage);
        // The stop must hit a script that is already at work. Its first output may be in the reply
        // or in a later signal, so both are searched.
        QTRY_VERIFY((followed.arguments().at(0).toString() + signalLog.output.value(runId))
                        .contains("sleeping"));
        // The reply only says that the request was accepted; the end is reported by RunEnded.
        QCOMPARE(call("StopRun", {runId}).type(), QDBusMessage::ReplyMessage);
        QVERIFY(signalLog.waitForEnd(runId));
        const Ended end = *signalLog.endOf(runId);
        QCOMPARE(end.signalNumber, 2); // SIGINT
        QCOMPARE(end.exitCode, -1);

        // A run that has ended is still known, so the answer is NotRunning and not the NoSuchRun
        // that unknownRuns expects.
        const QDBusMessage again = call("StopRun", {runId});
        QCOMPARE(again.errorName(), errorPrefix + "NotRunning");
    }

    void unknownRuns_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("StopRun") << "StopRun";
        QTest::newRow("FollowRun") << "FollowRun";
    }
    void unknownRuns() {
        QFETCH(QString, method);
        // The id is well formed but was never given out, so the lookup fails and not the parsing.
        const QDBusMessage reply = call(method, {"F0000000-0000-4000-8000-000000000000"});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), errorPrefix + "NoSuchRun");
    }

    void wrongArgumentsAreRefusedByTheBusLayer() {
        // The number travels as an integer, and RunScript takes a string. QtDBus finds no method
        // for that signature and answers by itself, which is why the error lacks the application's
        // prefix.
        const QDBusMessage reply = call("RunScript", {42});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    }

    void showMainWindowAnswers() {
        // The state is checked after the reply, so an instance that answers and then is found to
        // have exited would fail here.
        QCOMPARE(call("ShowMainWindow").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(instance.state(), QProcess::Running);
    }
};

// Runs on a QCoreApplication, which gives the event loop that D-Bus signals need without a display
// for the test process.
QTEST_GUILESS_MAIN(TestDBusService)
#include "tst_dbusservice.moc"
