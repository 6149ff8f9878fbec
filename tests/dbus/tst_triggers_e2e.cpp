// Triggers in the real program: a short interval, a login, a file written into a watched folder
// and a fake logind's wake each start real runs with TARNWICK_TRIGGER (and the path) set, which
// the history records; a trigger also for when Tarnwick is closed gets its systemd units, told
// to a fake systemd1 on the test's bus, and they pass `systemd-analyze verify`. A trigger's start
// of a script whose options queue starts waits behind the running one, as any other start.
#include "FakeSystemd.h"
#include "TarnwickProcess.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray tickId = "E0000000-0000-4000-8000-000000000001";
const QByteArray loginId = "E0000000-0000-4000-8000-000000000002";
const QByteArray dropId = "E0000000-0000-4000-8000-000000000003";
const QByteArray wakeId = "E0000000-0000-4000-8000-000000000004";
const QByteArray nightlyId = "E0000000-0000-4000-8000-000000000005";
const QByteArray heldId = "E0000000-0000-4000-8000-000000000006";

// Appends its trigger and path to a file of the home.
QByteArray recorder(const QString& file) {
    return "#!/bin/sh\necho \"$TARNWICK_TRIGGER ${TARNWICK_TRIGGER_PATH-none}\" >> '" +
           file.toUtf8() + "'\n";
}

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestTriggersEndToEnd : public QObject {
    Q_OBJECT
    TarnwickHome home;
    QProcess instance;
    FakeSystemd systemd;
    QDBusConnection fakes = QDBusConnection(QString());

    QString out(const char* name) const { return home.path(QString::fromLatin1(name) + ".out"); }

private slots:
    void initTestCase() {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        fakes = QDBusConnection::connectToBus(address, QStringLiteral("fakes"));
        QVERIFY(fakes.isConnected());
        QVERIFY(systemd.serveOn(fakes));
        QVERIFY(fakes.registerService(QStringLiteral("org.freedesktop.login1")));
        QDir().mkpath(home.path("drop"));
        // Held's first run waits while this file is there.
        QFile hold(home.path("hold"));
        QVERIFY(hold.open(QIODevice::WriteOnly));
        hold.close();

        home.writeLibrary(
            "[\n" +
            QList<QByteArray>{record(tickId, "Tick", recorder(out("tick"))),
                              record(loginId, "Boot",
                                     "#!/bin/sh\necho \"$TARNWICK_TRIGGER "
                                     "$TARNWICK_PARAM_who\" >> '" +
                                         out("login").toUtf8() + "'\n"),
                              record(dropId, "Drop", recorder(out("drop"))),
                              record(wakeId, "Wake", recorder(out("wake"))),
                              record(nightlyId, "Nightly", recorder(out("nightly"))),
                              record(heldId, "Held",
                                     recorder(out("held")) + "while [ -e '" +
                                         home.path("hold").toUtf8() + "' ]; do sleep 0.05; done\n")}
                .join(",\n") +
            "\n]\n");
        const QByteArray options =
            "[{\"id\": \"" + tickId +
            "\", \"triggers\": [{\"kind\": \"every\", \"interval\": 1, \"unit\": \"seconds\"}]},"
            " {\"id\": \"" +
            loginId +
            "\", \"triggers\": [{\"kind\": \"login\"}], \"parameters\": [{\"name\": \"who\", "
            "\"default\": \"me\"}]},"
            " {\"id\": \"" +
            dropId + "\", \"triggers\": [{\"kind\": \"path\", \"path\": \"" +
            home.path("drop").toUtf8() + "\"}]}," + " {\"id\": \"" + wakeId +
            "\", \"triggers\": [{\"kind\": \"wake\"}]}," + " {\"id\": \"" + nightlyId +
            "\", \"triggers\": [{\"kind\": \"daily\", \"time\": \"02:30\", \"weekdays\": "
            "[\"mon\", \"fri\"], \"catchUp\": true, \"alsoWhenNotRunning\": true}]},"
            " {\"id\": \"" +
            heldId +
            "\", \"policy\": \"queue\", \"triggers\": [{\"kind\": \"every\", \"interval\": 1, "
            "\"unit\": \"seconds\"}]}]";
        QFile file(home.dataDirectory() + "/ScriptOptions.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(options);
        file.close();

        QProcessEnvironment environment = home.environment();
        environment.insert("TARNWICK_LOGIND_BUS_ADDRESS", address);
        instance.setProcessEnvironment(environment);
        instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        instance.start(TARNWICK_EXECUTABLE, {});
        QVERIFY(instance.waitForStarted());
        QVERIFY(waitForInstance(true, 30000));
    }

    void cleanupTestCase() { stopInstance(instance); }

    void shortIntervalRunsAgainAndAgain() {
        QVERIFY(waitUntil([&] { return linesOf(out("tick")).size() >= 3; }, 30000));
        for (const QString& line : linesOf(out("tick"))) {
            QCOMPARE(line, QStringLiteral("schedule none"));
        }
        // The history records what started them.
        const CommandResult history = home.command({"history", "Tick", "--json"});
        QCOMPARE(history.exitCode, 0);
        const QJsonArray runs = QJsonDocument::fromJson(history.out).array();
        QVERIFY2(!runs.isEmpty(), history.out.constData());
        QCOMPARE(runs.first().toObject().value("trigger").toString(), QStringLiteral("schedule"));
    }

    void loginRunsOnceAtStart() {
        QVERIFY(waitUntil([&] { return !linesOf(out("login")).isEmpty(); }, 30000));
        // A parameter takes its default: no form is shown for a trigger.
        QCOMPARE(linesOf(out("login")), QStringList{"login me"});
    }

    void aFileDroppedInAWatchedFolder() {
        QFile file(home.path("drop/new.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        QVERIFY(waitUntil([&] { return !linesOf(out("drop")).isEmpty(); }, 30000));
        QCOMPARE(linesOf(out("drop")), QStringList{"path " + home.path("drop")});
    }

    void wakeFromLogind() {
        QVERIFY(linesOf(out("wake")).isEmpty());
        // The instance follows the signal once its connection is up: the wake is repeated
        // until the run is seen, as the instance may still be connecting.
        QVERIFY(waitUntil(
            [&] {
                QDBusMessage signal =
                    QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("PrepareForSleep"));
                signal << false;
                fakes.send(signal);
                return !linesOf(out("wake")).isEmpty();
            },
            30000, 500));
        QCOMPARE(linesOf(out("wake")).first(), QStringLiteral("wake none"));
    }

    void aTriggersStartQueuesBehindTheRunningOne() {
        const auto heldQueued = [] {
            QDBusMessage list = QDBusMessage::createMethodCall(
                QStringLiteral("io.tarnwick.Tarnwick"), QStringLiteral("/io/tarnwick/Tarnwick"),
                QStringLiteral("io.tarnwick.Tarnwick"), QStringLiteral("ListRuns"));
            const QDBusMessage reply = QDBusConnection::sessionBus().call(list, QDBus::Block, 5000);
            for (const QVariantMap& run :
                 qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0))) {
                if (run.value("scriptId").toString() == QLatin1String(heldId) &&
                    run.value("queued").toBool()) {
                    return true;
                }
            }
            return false;
        };
        // The first run holds; the next second's start waits under it instead of being dropped
        // or run beside it.
        QVERIFY(waitUntil(heldQueued, 30000));
        QCOMPARE(linesOf(out("held")), QStringList{"schedule none"});
        QVERIFY(QFile::remove(home.path("hold")));
        QVERIFY(waitUntil([&] { return linesOf(out("held")).size() >= 2; }, 30000));
        for (const QString& line : linesOf(out("held"))) {
            QCOMPARE(line, QStringLiteral("schedule none"));
        }
        // The queued start that began is recorded as the trigger's.
        QVERIFY(waitUntil(
            [&] {
                const CommandResult history = home.command({"history", "Held", "--json"});
                return QJsonDocument::fromJson(history.out).array().size() >= 2;
            },
            30000));
        const CommandResult history = home.command({"history", "Held", "--json"});
        for (const auto& run : QJsonDocument::fromJson(history.out).array()) {
            QCOMPARE(run.toObject().value("trigger").toString(), QStringLiteral("schedule"));
        }
    }

    void unitsForWhenTarnwickIsClosed() {
        const QString base = home.path("config/systemd/user/tarnwick-") + nightlyId;
        QVERIFY(waitUntil([&] {
            return systemd.calls.contains("StartUnit tarnwick-" + nightlyId + ".timer replace");
        }));
        QVERIFY(systemd.calls.contains("EnableUnitFiles tarnwick-" + nightlyId + ".timer 0 1"));
        QVERIFY(QFile::exists(base + ".timer"));
        // Only the trigger that asks for it has units.
        QVERIFY(!QFile::exists(home.path("config/systemd/user/tarnwick-") + tickId + ".timer"));
        QProcess verify;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", home.runtimeDirectory());
        verify.setProcessEnvironment(environment);
        verify.start("systemd-analyze", {"verify", "--user", base + ".timer", base + ".service"});
        QVERIFY(verify.waitForFinished(30000));
        const QByteArray errors = verify.readAllStandardError();
        QVERIFY2(verify.exitCode() == 0 && errors.trimmed().isEmpty(), errors.constData());
        QFile service(base + ".service");
        QVERIFY(service.open(QIODevice::ReadOnly));
        const QByteArray text = service.readAll();
        QVERIFY2(text.contains(" \"" TARNWICK_EXECUTABLE "\" run \"" + nightlyId + "\" --wait\n"),
                 text.constData());
    }

    // What the timer's service runs, by hand: as the service, with the instance running (the
    // run is handed over) and then without one (the command line runs it itself).
    void theTimersCommandIsASchedule() {
        QProcessEnvironment environment = home.environment();
        environment.insert("INVOCATION_ID", "0123456789abcdef0123456789abcdef");
        environment.insert("TARNWICK_TRIGGER", "schedule");
        CommandResult result =
            home.command({"run", QString::fromLatin1(nightlyId), "--wait"}, environment);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(linesOf(out("nightly")), QStringList{"schedule none"});
        stopInstance(instance);
        QVERIFY(waitForInstance(false, 30000));
        result = home.command({"run", QString::fromLatin1(nightlyId), "--wait"}, environment);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(linesOf(out("nightly")), (QStringList{"schedule none", "schedule none"}));
        const CommandResult history = home.command({"history", "Nightly", "--json"});
        const QJsonArray runs = QJsonDocument::fromJson(history.out).array();
        QCOMPARE(runs.size(), 2);
        for (const auto& run : runs) {
            QCOMPARE(run.toObject().value("trigger").toString(), QStringLiteral("schedule"));
        }
        // The same command from a terminal (no service) is the command line's.
        result = home.command({"run", QString::fromLatin1(nightlyId), "--wait"});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(linesOf(out("nightly")).last(), QStringLiteral("command-line none"));
    }
};

QTEST_GUILESS_MAIN(TestTriggersEndToEnd)
#include "tst_triggers_e2e.moc"
