#include "RemoteCommands.h"

#include "CommandLine.h"
#include "Console.h"
#include "JsonOutput.h"
#include "LocalCommands.h"
#include "RunFollower.h"
#include "RunProcessWatch.h"
#include "ScriptOptionsStore.h"
#include "ScriptRunLock.h"
#include "ScriptStart.h"
#include "TarnwickBus.h"
#include "TarnwickInterface.h"
#include "UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

void reportError(const QDBusError& error) {
    Console::error(error.message().isEmpty() ? error.name() : error.message());
}

// The bus carries plain integers, so a negative code stands for no exit code: -1 becomes nullopt,
// while 0 is kept as a real code.
std::optional<int> exitCodeOf(int code) {
    return code >= 0 ? std::optional<int>(code) : std::nullopt;
}

// Signal numbers start at 1, so 0 means that no signal ended the run: 15 passes through, 0 becomes
// nullopt.
std::optional<int> signalOf(int signalNumber) {
    return signalNumber > 0 ? std::optional<int>(signalNumber) : std::nullopt;
}

// Completion waits on these while the user waits for Tab: a hung instance must not hang the shell.
constexpr int queryTimeoutMs = 2000;

} // namespace

// Registers the types before a proxy has to decode them. Without a bus or an owner of the name,
// owner stays empty, which is what instanceRunning() tests; TarnwickMain asks it before it sends a
// command.
RemoteCommands::RemoteCommands(QDBusConnection connection) : bus(std::move(connection)) {
    TarnwickBus::registerTypes();
    if (bus.isConnected() && bus.interface()) {
        // Answers a unique name such as :1.42, which the bus does not give to a later connection;
        // when nobody owns the service name, the reply is an error and therefore not valid.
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
    if (name == TarnwickBus::badParameterError()) {
        return CommandLine::usageError;
    }
    if (name == TarnwickBus::emptyScriptError() || name == TarnwickBus::launchFailedError()) {
        return CommandLine::cannotStart;
    }
    return CommandLine::failed;
}

int RemoteCommands::list(bool json) {
    // JSON goes through scriptDetails() and so has its 2000 ms limit; the plain listing below sets
    // no limit of its own.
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

int RemoteCommands::run(const QString& idOrName, bool wait, bool json, const QStringList& arguments,
                        const QMap<QString, QString>& parameters) {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    if (!wait) {
        // The older method when there is nothing to give, so that an older instance still answers.
        QDBusPendingReply<QString> started =
            !parameters.isEmpty() ? proxy.RunScriptWithParameters(idOrName, parameters, arguments)
            : arguments.isEmpty() ? proxy.RunScript(idOrName)
                                  : proxy.RunScriptWithArguments(idOrName, arguments);
        started.waitForFinished();
        if (started.isError()) {
            reportError(started.error());
            return exitCode(started.error());
        }
        const QString runId = started.value();
        const bool queued = isQueued(runId);
        if (queued && !json) {
            Console::error(QStringLiteral("Queued behind the running one."));
        }
        Console::out(json ? QString::fromUtf8(JsonOutput::runStarted(runId, queued))
                          : runId + QLatin1Char('\n'));
        return 0;
    }
    // The instance writes the output straight into our own standard output and standard
    // error: every byte exactly, in order, with no copy through the bus and nothing for this
    // process to keep.
    if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        Console::error(QStringLiteral("the session bus cannot pass descriptors, so the output of "
                                      "the run cannot be shown (run it without --wait)"));
        return CommandLine::failed;
    }
    RunFollower follower;
    // Listening before the start, so that the end of a short run cannot pass unseen.
    bus.connect(owner, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
                QStringLiteral("RunFinished"), &follower, SLOT(runFinished(QString, int, int)));
    follower.onEnded = [](int code, int signalNumber) {
        if (code < 0 && signalNumber <= 0) {
            Console::error(QStringLiteral("The queued start was dropped before it began."));
        }
        QCoreApplication::exit(CommandLine::exitStatus(exitCodeOf(code), signalOf(signalNumber)));
    };
    const bool timer =
        parameters.isEmpty() && arguments.isEmpty() && ScriptStart::startedBySystemdTimer();
    // A timer's start follows the policy also against the timer's runs that outlived an
    // instance, and keeps its own run seen by the next ones.
    ScriptRunLock runLock(idOrName);
    if (timer) {
        const ScriptOptionsStore options;
        if (const std::optional<int> refused = LocalCommands::applyTimerPolicy(
                runLock, idOrName, options.options(idOrName).policy)) {
            return *refused;
        }
    }
    RunProcessWatch process([this, &follower] { return processOf(follower.runId()); });
    bool orphaned = false;
    QObject::connect(&process, &RunProcessWatch::ended, &process, [] {
        Console::error(QStringLiteral("The script ended; its exit status is unknown."));
        QCoreApplication::exit(CommandLine::failed);
    });
    QDBusServiceWatcher ownerWatcher(owner, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&ownerWatcher, &QDBusServiceWatcher::serviceUnregistered, &ownerWatcher,
                     [&process, &orphaned] {
                         if (process.outlivesInstance()) {
                             // Tarnwick leaves its runs running: this command waits for the
                             // script as a timer's service must.
                             orphaned = true;
                             Console::error(QStringLiteral("Tarnwick quit before the run ended; "
                                                           "waiting for the script (process %1)")
                                                .arg(process.processId()));
                             return;
                         }
                         Console::error(QStringLiteral("Tarnwick quit before the run ended"));
                         QCoreApplication::exit(CommandLine::failed);
                     });

    // Handled once the event loop runs, which is after the start has been answered.
    UnixSignalWatcher signalWatcher({SIGINT, SIGTERM, SIGHUP});
    int interrupts = 0;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &signalWatcher,
                     [&](int signalNumber) {
                         if (orphaned) {
                             // Nobody else can stop it now.
                             process.signal(signalNumber);
                             if (signalNumber != SIGINT || ++interrupts > 2) {
                                 QCoreApplication::exit(128 + signalNumber);
                             }
                             return;
                         }
                         handleSignal(proxy, follower.runId(), signalNumber, ++interrupts);
                     });

    Console::enlargeOutputPipe();
    const QDBusUnixFileDescriptor out(Console::openOutput(STDOUT_FILENO));
    const QDBusUnixFileDescriptor err(Console::openOutput(STDERR_FILENO));
    // The older method when there are no parameters, so that an older instance still answers;
    // a trigger's systemd timer hands its run over as one of the schedule.
    QDBusPendingReply<QString> started =
        !parameters.isEmpty()
            ? proxy.RunScriptWithParametersAndOutput(idOrName, parameters, arguments, out, err)
        : timer ? proxy.RunScheduledScriptWithOutput(idOrName, out, err)
                : proxy.RunScriptWithOutput(idOrName, arguments, out, err);
    started.waitForFinished();
    if (started.isError()) {
        reportError(started.error());
        return exitCode(started.error());
    }
    follower.setRunId(started.value());
    process.follow();
    if (isQueued(started.value())) {
        Console::error(QStringLiteral("Queued behind the running one; waiting for it to begin."));
    }
    const int status = QCoreApplication::exec();
    bus.disconnect(owner, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
                   QStringLiteral("RunFinished"), &follower, SLOT(runFinished(QString, int, int)));
    return status;
}

// The count includes the present signal, so it starts at 1. SIGTERM ends with 128 + 15 = 143,
// SIGHUP with 129, a third Ctrl-C with 130.
void RemoteCommands::handleSignal(TarnwickInterface& proxy, const QString& runId, int signalNumber,
                                  int interrupts) {
    if (signalNumber != SIGINT) {
        // As a shell's child would: end now, with the status that tells the signal, once the
        // instance has the request to stop the run (a short wait, so that it surely left).
        QDBusMessage stop =
            QDBusMessage::createMethodCall(owner, TarnwickBus::objectPath(),
                                           TarnwickBus::interfaceName(), QStringLiteral("StopRun"));
        stop << runId;
        // The result is ignored: the process ends with the signal's status even when the instance
        // gives no answer.
        bus.call(stop, QDBus::Block, 2000);
        QCoreApplication::exit(128 + signalNumber);
        return;
    }
    // Ctrl-C: first an interrupt, as the stop button; then a forced stop; then stop waiting.
    if (interrupts == 1) {
        Console::error(QStringLiteral("stopping the run (Ctrl-C again to force it)"));
        // Not waited for, so that the loop stays free for the end of the run or the next Ctrl-C.
        proxy.StopRun(runId);
    } else if (interrupts == 2) {
        Console::error(QStringLiteral("forcing the run to stop (Ctrl-C again to stop waiting)"));
        proxy.ForceStopRun(runId);
    } else {
        QCoreApplication::exit(128 + signalNumber);
    }
}

// A failed call gives nullopt and an instance without scripts an empty list, so the caller can
// tell them apart.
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

pid_t RemoteCommands::processOf(const QString& runId) {
    if (runId.isEmpty()) {
        return 0;
    }
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    proxy.setTimeout(queryTimeoutMs);
    QDBusPendingReply<DBusDictionaryList> reply = proxy.ListRuns();
    reply.waitForFinished();
    if (reply.isError()) {
        return 0;
    }
    for (const QVariantMap& run : reply.value()) {
        if (run.value(QStringLiteral("runId")).toString() == runId) {
            return pid_t(run.value(QStringLiteral("pid")).toLongLong());
        }
    }
    return 0;
}

bool RemoteCommands::isQueued(const QString& runId) {
    TarnwickInterface proxy(owner, TarnwickBus::objectPath(), bus);
    proxy.setTimeout(queryTimeoutMs);
    QDBusPendingReply<DBusDictionaryList> reply = proxy.ListRuns();
    reply.waitForFinished();
    if (reply.isError()) {
        return false;
    }
    const DBusDictionaryList& runs = reply.value();
    return std::any_of(runs.begin(), runs.end(), [&](const QVariantMap& run) {
        return run.value(QStringLiteral("runId")).toString() == runId &&
               run.value(QStringLiteral("queued")).toBool();
    });
}

// Here an error and an instance without runs give the same empty list.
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
