// On a bus that cannot tell who a caller is (one configured for anonymous connections), the
// running instance serves nobody: every method is refused and no script starts.
#include "TarnwickProcess.h"

namespace {

const QString service = QStringLiteral("io.tarnwick.Tarnwick");
const QString path = QStringLiteral("/io/tarnwick/Tarnwick");
const QString interface = QStringLiteral("io.tarnwick.Tarnwick");

} // namespace

class TestBusAccess : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess daemon;
    QProcess instance;
    QString address;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = home.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        return env;
    }
    QDBusConnection bus() const { return QDBusConnection("anonymous-bus"); }

private slots:
    void initTestCase() {
        QFile config(home.path("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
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
        QTRY_VERIFY_WITH_TIMEOUT(bus().interface()->isServiceRegistered(service).value(), 30000);
    }

    void cleanupTestCase() {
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
    void everyMethodIsRefused() {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus().call(call, QDBus::Block, 15000);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    }

    void theCommandLineSaysWhy() {
        const CommandResult result = home.command({"run", "Touch", "--wait"}, environment());
        QCOMPARE(result.exitCode, 125);
        QVERIFY2(result.err.contains("serves only the user"), result.err.constData());
        QCOMPARE(result.out, QByteArray());
    }

    void noScriptRan() {
        // A start would have launched the script before its answer; it would have ended by now.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(home.path("started")));
        QCOMPARE(instance.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestBusAccess)
#include "tst_dbusaccess.moc"
