// On a bus that cannot tell who a caller is (one configured for anonymous connections), the
// running instance serves nobody: every method is refused and no script starts. On a bus that
// admits every user, a caller running under another uid is refused and the instance's own user
// is served.
#include "TarnwickProcess.h"

#include <QStandardPaths>
#include <unistd.h>

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString path = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interface = QStringLiteral("io.tarnwick.Tarnwick");

} // namespace

// Two private buses are used, each with its own instance and data folder: one accepts anonymous
// connections, the other identifies callers by uid. initTestCase starts both and the slots share
// them, so a later test depends on the instances still running. Qt Test runs the slots in
// declaration order, which lets noScriptRan judge the effect of the calls before it.
class TestBusAccess : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess daemon;
    QProcess instance;
    // Empty until initTestCase has read it from the daemon, so environment() is of use only after
    // that.
    QString address;

    // Puts the private bus in place of any session bus in the home's environment. The instance and
    // the command line both get this environment, so they meet on the same bus.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = home.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        return env;
    }
    // Looks up the connection that initTestCase registered under this name. Before that, or after
    // cleanupTestCase, the result is a disconnected one.
    QDBusConnection bus() const { return QDBusConnection("anonymous-bus"); }

    // The bus open to every user, with an instance of its own (another data folder).
    TarnwickHome uidHome;
    // QTemporaryDir creates the folder for its owner alone and deletes it with the test object.
    // startUidBus has to widen the permissions before another uid can get in.
    QTemporaryDir socketFolder{QDir::tempPath() + "/tarnwick-uid-bus-XXXXXX"};
    QProcess uidDaemon;
    QProcess uidInstance;
    QString uidAddress;
    // Empty means that the bus is there. The tests that need it skip themselves with this text
    // otherwise.
    QString uidBusMissing; // why there is none

    // Both arguments are pasted into the XML unescaped, and `policy` may carry further elements
    // such as <auth> in front of the policy itself.
    static QByteArray busConfig(const QByteArray& listen, const QByteArray& policy) {
        return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>" +
               listen + "</listen>" + policy + "</busconfig>\n";
    }
    // Returns the address the daemon prints, or an empty string if it does not start or prints
    // nothing. With --nofork the daemon stays the child process itself, so terminate() on the
    // QProcess reaches it.
    static QString startDaemon(QProcess& daemon, const QString& configFile) {
        daemon.start("dbus-daemon", {"--config-file=" + configFile, "--nofork", "--print-address"});
        if (!daemon.waitForStarted()) {
            return {};
        }
        // The address may arrive in pieces, so this waits for a whole line. It gives up when 10
        // seconds pass without new output or the daemon exits.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(daemon.readLine()).trimmed();
    }
    // A missing precondition is noted in uidBusMissing and is no failure. A failed QVERIFY returns
    // from this helper only, not from its caller, which is one reason to call it as the last step
    // of initTestCase.
    void startUidBus() {
        if (::geteuid() != 0) {
            uidBusMissing = "a caller under a second uid needs root to start it (setpriv)";
            return;
        }
        if (QStandardPaths::findExecutable("setpriv").isEmpty() ||
            QStandardPaths::findExecutable("dbus-send").isEmpty()) {
            uidBusMissing = "setpriv or dbus-send is not installed";
            return;
        }
        // The other user must reach the socket.
        QVERIFY(socketFolder.isValid());
        // Others may list and enter the folder (mode 0755), but only the owner can create or
        // remove entries in it.
        QVERIFY(QFile::setPermissions(socketFolder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadOther |
                                                               QFile::ExeOther | QFile::ReadGroup |
                                                               QFile::ExeGroup));
        QFile config(uidHome.path("uid-bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // EXTERNAL takes the uid from the socket's credentials, so this bus can tell who calls.
        // Without <allow user="*"/> the bus would itself turn away a foreign uid, and the
        // instance's own check would never be reached. With unix:dir the daemon picks the socket
        // name, so the address is known only from its output.
        config.write(
            busConfig("unix:dir=" + socketFolder.path().toUtf8(),
                      "<auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/>"
                      "<allow own=\"*\"/></policy>"));
        // Closing flushes the buffered text; the daemon must find the whole file when it starts.
        config.close();
        uidAddress = startDaemon(uidDaemon, config.fileName());
        QVERIFY2(!uidAddress.isEmpty(), "the bus for every user did not start");
        QDBusConnection bus = QDBusConnection::connectToBus(uidAddress, "uid-bus");
        QVERIFY(bus.isConnected());
        // The library's one script creates this file, so its existence shows that a script was
        // started.
        const QByteArray marker = uidHome.path("started").toUtf8();
        uidHome.writeLibrary("[\n" +
                             record("A0000000-0000-4000-8000-000000000001", "Touch",
                                    "#!/bin/sh\ntouch '" + marker + "'\n") +
                             "\n]\n");
        QProcessEnvironment env = uidHome.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", uidAddress);
        uidInstance.setProcessEnvironment(env);
        uidInstance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        uidInstance.start(TARNWICK_EXECUTABLE);
        QVERIFY(uidInstance.waitForStarted());
        // A started process does not yet own its bus name. Calls made before that would fail for
        // want of a service, not for the caller's uid.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(service).value(), 30000);
    }
    // dbus-send on the bus for every user, as this user or under `uid`.
    CommandResult callOnUidBus(const QString& method, const QStringList& arguments,
                               std::optional<int> uid) const {
        QStringList command = {"--bus=" + uidAddress, "--print-reply", "--dest=" + service, path,
                               interface + "." + method};
        command += arguments;
        QString program = "dbus-send";
        // For uid 65534 the command becomes setpriv --reuid=65534 --regid=65534 --clear-groups
        // dbus-send --bus=... and so on. Clearing the groups drops the supplementary ones
        // inherited from root.
        if (uid) {
            const QString id = QString::number(*uid);
            command =
                QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", program} + command;
            program = "setpriv";
        }
        QProcess process;
        process.start(program, command);
        CommandResult result;
        // A call that hangs is killed and waited for, so no running process is left to the
        // QProcess destructor. The result then carries no output.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // setpriv replaces itself with dbus-send, so the exit code is dbus-send's own in both
        // cases.
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    void initTestCase() {
        QFile config(home.path("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // ANONYMOUS is the only mechanism offered, so a client cannot prove a uid, and
        // <allow_anonymous/> is what lets such a connection stay.
        config.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
            "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
            home.path("bus").toUtf8() +
            "</listen><auth>ANONYMOUS</auth><allow_anonymous/>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        daemon.start("dbus-daemon",
                     {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
        QVERIFY(daemon.waitForStarted());
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY2(!address.isEmpty(), "the bus did not start");
        // The connection outlives this temporary because Qt keeps it under its name, where bus()
        // finds it.
        QVERIFY(QDBusConnection::connectToBus(address, "anonymous-bus").isConnected());
        // The bus really does not know this caller's user.
        QVERIFY(!bus().interface()->serviceUid(bus().baseService()).isValid());

        const QByteArray marker = home.path("started").toUtf8();
        home.writeLibrary("[\n" +
                          record("A0000000-0000-4000-8000-000000000001", "Touch",
                                 "#!/bin/sh\ntouch '" + marker + "'\n") +
                          "\n]\n");
        instance.setProcessEnvironment(environment());
        instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        instance.start(TARNWICK_EXECUTABLE);
        QVERIFY(instance.waitForStarted());
        // The instance takes its name on this bus too, so the refusals tested later come from a
        // running service.
        QTRY_VERIFY_WITH_TIMEOUT(bus().interface()->isServiceRegistered(service).value(), 30000);
        startUidBus();
    }

    // Each instance is stopped and each client connection closed before the daemon they use is
    // terminated.
    void cleanupTestCase() {
        stopInstance(uidInstance);
        QDBusConnection::disconnectFromBus("uid-bus");
        uidDaemon.terminate();
        uidDaemon.waitForFinished();
        stopInstance(instance);
        QDBusConnection::disconnectFromBus("anonymous-bus");
        daemon.terminate();
        daemon.waitForFinished();
    }

    void everyMethodIsRefused_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::newRow("ListScripts") << "ListScripts" << QVariantList{};
        QTest::newRow("RunScript") << "RunScript" << QVariantList{"Touch"};
        QTest::newRow("StopRun") << "StopRun" << QVariantList{"F0000000-0000-4000-8000-0"};
        QTest::newRow("ShowMainWindow") << "ShowMainWindow" << QVariantList{};
        QTest::newRow("FollowRun") << "FollowRun" << QVariantList{"F0000000-0000-4000-8000-0"};
    }
    // The run ids in the table belong to no run, yet AccessDenied is expected for them as well:
    // the caller is judged before the arguments are.
    void everyMethodIsRefused() {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        // A timeout also comes back as an error message, so the error's name has to be compared,
        // not just its type.
        const QDBusMessage reply = bus().call(call, QDBus::Block, 15000);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    }

    void theCommandLineSaysWhy() {
        // The command line is a separate process that joins the anonymous bus through
        // environment(). The reason must go to standard error and leave standard output empty.
        const CommandResult result = home.command({"run", "Touch", "--wait"}, environment());
        QCOMPARE(result.exitCode, 125);
        QVERIFY2(result.err.contains("serves only the user"), result.err.constData());
        QCOMPARE(result.out, QByteArray());
    }

    // The arguments are in dbus-send's notation, a type and a value joined by a colon.
    void anotherUserIsRefused_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("ListScripts") << "ListScripts" << QStringList{};
        QTest::newRow("RunScript") << "RunScript" << QStringList{"string:Touch"};
        QTest::newRow("ShowMainWindow") << "ShowMainWindow" << QStringList{};
    }
    void anotherUserIsRefused() {
        if (!uidBusMissing.isEmpty()) {
            QSKIP(qPrintable(uidBusMissing));
        }
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        // The bus exists only if this test runs as uid 0, and the instance shares that uid, so
        // 65534 is a different user.
        const CommandResult other = callOnUidBus(method, arguments, 65534);
        // Refused by the instance itself (the bus let the call through), not by the bus.
        QCOMPARE(other.exitCode, 1);
        // A bus that denies a call uses the same error name, so the message text is what tells the
        // two apart.
        QVERIFY2(other.err.contains("org.freedesktop.DBus.Error.AccessDenied: Tarnwick serves "
                                    "only the user who runs it"),
                 other.err.constData());
        QCOMPARE(other.out, QByteArray());
        QVERIFY(!QFile::exists(uidHome.path("started")));
        QCOMPARE(uidInstance.state(), QProcess::Running);
    }

    void theOwnUserIsServedOnThatBus() {
        if (!uidBusMissing.isEmpty()) {
            QSKIP(qPrintable(uidBusMissing));
        }
        // Without a uid dbus-send runs as the instance's own user. Finding the script's name in
        // the output shows that the library was really read out.
        const CommandResult own = callOnUidBus("ListScripts", {}, std::nullopt);
        QCOMPARE(own.exitCode, 0);
        QVERIFY2(own.out.contains("Touch"), own.out + own.err);
    }

    // Stands last so that it covers every call made on the anonymous bus before it. The other
    // instance's marker is checked in anotherUserIsRefused.
    void noScriptRan() {
        // A start would have launched the script before its answer; it would have ended by now.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(home.path("started")));
        QCOMPARE(instance.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestBusAccess)
#include "tst_dbusaccess.moc"
