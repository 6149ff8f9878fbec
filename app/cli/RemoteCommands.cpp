#include "RemoteCommands.h"

#include "CommandLine.h"
#include "Console.h"
#include "JsonOutput.h"
#include "RunFollower.h"
#include "TarnwickBus.h"
#include "TarnwickInterface.h"
#include "UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <csignal>

namespace {

void reportError(const QDBusError& error) {
    Console::error(error.message().isEmpty() ? error.name() : error.message());
}

std::optional<int> exitCodeOf(int code) {
    return code >= 0 ? std::optional<int>(code) : std::nullopt;
}

std::optional<int> signalOf(int signalNumber) {
    return signalNumber > 0 ? std::optional<int>(signalNumber) : std::nullopt;
}

// Completion waits on these while the user waits for Tab: a hung instance must not hang the shell.
constexpr int queryTimeoutMs = 2000;

} // namespace

RemoteCommands::RemoteCommands(QDBusConnection connection) : bus(std::move(connection)) {
    TarnwickBus::registerTypes();
    if (bus.isConnected() && bus.interface()) {
        const QDBusReply<QString> reply = bus.interface()->serviceOwner(TarnwickBus::serviceName());
        if (reply.isValid()) {
            owner = reply.value();
        }
    }
}

int RemoteCommands::exitCode(const QDBusError& error) {
    const QString name = error.name();
    if (name == TarnwickBus::noSuchScriptError()) {
        return CommandLine::notFound;
    }
    if (name == TarnwickBus::emptyScriptError() || name == TarnwickBus::launchFailedError()) {
        return CommandLine::cannotStart;
    }
    return CommandLine::failed;
}

int RemoteCommands::list(bool json) {
    if (json) {
        QDBusError error;
        const std::optional<QList<ScriptDetails>> scripts = scriptDetails(&error);
        if (!scripts) {
            reportError(error);
            return exitCode(error);
        }
        Console::out(QString::fromUtf8(JsonOutput::scripts(*scripts)));
        return 0;
    }
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    QDBusPendingReply<DBusScriptInfoList> reply = proxy.ListScripts();
    reply.waitForFinished();
    if (reply.isError()) {
        reportError(reply.error());
        return exitCode(reply.error());
    }
    QString text;
    for (const DBusScriptInfo& info : reply.value()) {
        text += Console::listLine(info);
    }
    Console::out(text);
    return 0;
}

int RemoteCommands::stop(const QString& runId) {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    QDBusPendingReply<> reply = proxy.StopRun(runId);
    reply.waitForFinished();
    if (reply.isError()) {
        reportError(reply.error());
        return exitCode(reply.error());
    }
    return 0;
}

int RemoteCommands::run(const QString& idOrName, bool wait, bool json,
                        const QStringList& arguments) {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    RunFollower follower;
    if (wait) {
        // Listening before the start, so that the end of a short run cannot pass unseen.
        const QString path = TarnwickBus::objectPath();
        const QString interface = TarnwickBus::interfaceName();
        bus.connect(owner, path, interface, QStringLiteral("RunEnded"), &follower,
                    SLOT(runEnded(QString, QString, int, int)));
        bus.connect(owner, path, interface, QStringLiteral("RunOutput"), &follower,
                    SLOT(runOutput(QString, QString)));
    }
    // The older method when there is nothing to give, so that an older instance still answers.
    QDBusPendingReply<QString> started = arguments.isEmpty()
                                             ? proxy.RunScript(idOrName)
                                             : proxy.RunScriptWithArguments(idOrName, arguments);
    started.waitForFinished();
    if (started.isError()) {
        reportError(started.error());
        return exitCode(started.error());
    }
    const QString runId = started.value();
    if (!wait) {
        Console::out(json ? QString::fromUtf8(JsonOutput::runStarted(runId))
                          : runId + QLatin1Char('\n'));
        return 0;
    }
    follower.setRunId(runId);
    const int status = follow(runId, follower);
    bus.disconnect(owner, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
                   QStringLiteral("RunEnded"), &follower,
                   SLOT(runEnded(QString, QString, int, int)));
    bus.disconnect(owner, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
                   QStringLiteral("RunOutput"), &follower, SLOT(runOutput(QString, QString)));
    return status;
}

int RemoteCommands::follow(const QString& runId, RunFollower& follower) {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    follower.onOutput = [](const QString& text) { Console::out(text); };
    follower.onEnded = [](int code, int signalNumber) {
        QCoreApplication::exit(CommandLine::exitStatus(exitCodeOf(code), signalOf(signalNumber)));
    };
    QDBusServiceWatcher ownerWatcher(owner, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&ownerWatcher, &QDBusServiceWatcher::serviceUnregistered, &ownerWatcher, [] {
        Console::error(QStringLiteral("Tarnwick quit before the run ended"));
        QCoreApplication::exit(CommandLine::failed);
    });

    // From now on (the signals wait in their pipe until the loop runs), Ctrl-C stops the run in the
    // instance, as its stop button does; a second one stops waiting.
    UnixSignalWatcher signalWatcher({SIGINT, SIGTERM, SIGHUP});
    int interrupts = 0;
    QObject::connect(
        &signalWatcher, &UnixSignalWatcher::signalReceived, &signalWatcher, [&](int signalNumber) {
            if (++interrupts == 1) {
                Console::error(QStringLiteral("stopping the run (again to stop waiting)"));
                proxy.StopRun(runId);
            } else {
                QCoreApplication::exit(128 + signalNumber);
            }
        });
    // The log so far comes with the answer; every later part follows as RunOutput, in order.
    QDBusPendingReply<QString, bool, int, int> followed = proxy.FollowRun(runId);
    followed.waitForFinished();
    if (followed.isError()) {
        reportError(followed.error());
        return CommandLine::failed;
    }
    Console::out(followed.argumentAt<0>());
    if (followed.argumentAt<1>()) {
        return CommandLine::exitStatus(exitCodeOf(followed.argumentAt<2>()),
                                       signalOf(followed.argumentAt<3>()));
    }

    return QCoreApplication::exec();
}

std::optional<QList<ScriptDetails>> RemoteCommands::scriptDetails(QDBusError* error) {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    proxy.setTimeout(queryTimeoutMs);
    QDBusPendingReply<DBusDictionaryList> reply = proxy.ListScriptDetails();
    reply.waitForFinished();
    if (reply.isError()) {
        if (error) {
            *error = reply.error();
        }
        return std::nullopt;
    }
    QList<ScriptDetails> scripts;
    for (const QVariantMap& map : reply.value()) {
        scripts.append(ScriptDetails::fromMap(map));
    }
    return scripts;
}

QStringList RemoteCommands::runIds() {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    proxy.setTimeout(queryTimeoutMs);
    QDBusPendingReply<DBusDictionaryList> reply = proxy.ListRuns();
    reply.waitForFinished();
    QStringList ids;
    if (!reply.isError()) {
        for (const QVariantMap& run : reply.value()) {
            ids.append(run.value(QStringLiteral("runId")).toString());
        }
    }
    return ids;
}
