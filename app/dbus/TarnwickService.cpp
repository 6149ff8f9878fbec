#include "TarnwickService.h"

#include "AppLogger.h"
#include "ChildProcess.h"
#include "ScriptDetails.h"
#include "ScriptLookup.h"
#include "ScriptStart.h"
#include "TarnwickAdaptor.h"
#include "TarnwickBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One minute unless changed. The value is read whenever a timer is started, so a change does not
// touch timers already running.
int& followableMs() {
    static int value = 60000;
    return value;
}

QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

QString errorName(ScriptStart::Failure failure) {
    switch (failure) {
    case ScriptStart::Failure::noSuchScript:
        return TarnwickBus::noSuchScriptError();
    case ScriptStart::Failure::ambiguousName:
        return TarnwickBus::ambiguousNameError();
    case ScriptStart::Failure::emptyScript:
        return TarnwickBus::emptyScriptError();
    case ScriptStart::Failure::badParameter:
        return TarnwickBus::badParameterError();
    case ScriptStart::Failure::none:
    case ScriptStart::Failure::launchFailed:
        break;
    }
    return TarnwickBus::launchFailedError();
}

} // namespace

TarnwickService::TarnwickService(ScriptsManager& scriptsManager, ScriptExecutorManager& executor,
                                 std::function<void()> showMainWindow, QObject* parent)
    : QObject(parent), scriptsManager(scriptsManager), executor(executor),
      showMainWindowCallback(std::move(showMainWindow)) {
    TarnwickBus::registerTypes();
    new TarnwickAdaptor(this); // owned by this object; relays RunStarted and RunEnded
    followerWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&followerWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &TarnwickService::followerGone);
    runsSubscription = executor.runningScripts.subscribe(
        [this](const RunningScriptList& list) { runsChanged(list); });
    connect(&executor, &ScriptExecutorManager::deferredStartDropped, this,
            [this](const QString& runId) { queuedStartDropped(runId); });
}

TarnwickService::~TarnwickService() {
    // The subscription's callback captures `this`, so it is ended before anything else is taken
    // down.
    runsSubscription.cancel();
    unexport();
}

int TarnwickService::followableAfterEndMs() {
    return followableMs();
}

void TarnwickService::setFollowableAfterEndMs(int milliseconds) {
    followableMs() = milliseconds;
}

// An earlier export is withdrawn first, so a failure to register leaves the service on no bus at
// all. `connection` is set only after success; sendOutput() and forwardingDrained() send nothing
// without it.
bool TarnwickService::exportOn(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return false;
    }
    unexport();
    QDBusConnection candidate = bus;
    if (!candidate.registerObject(TarnwickBus::objectPath(), this,
                                  QDBusConnection::ExportAdaptors)) {
        AppLogger::error(QStringLiteral("the object path ") + TarnwickBus::objectPath() +
                         QStringLiteral(" is taken on the session bus"));
        return false;
    }
    connection = candidate;
    followerWatcher.setConnection(candidate);
    return true;
}

// Does nothing when not exported, so it may be called at any time.
void TarnwickService::unexport() {
    if (connection) {
        connection->unregisterObject(TarnwickBus::objectPath());
        connection.reset();
    }
}

// On refusal the error reply has already been sent, so a caller of this method just returns; its
// return value does not reach the client.
bool TarnwickService::callerAllowed() {
    if (!calledFromDBus()) {
        return true; // a direct call from this program
    }
    // The session bus admits only its user, but a bus configured otherwise must not let
    // another account run this user's scripts.
    const QDBusReply<uint> uid =
        QDBusContext::connection().interface()->serviceUid(message().service());
    // The user id comes from the bus, not from the client. If the bus cannot tell it, the call is
    // refused.
    if (uid.isValid() && uid.value() == static_cast<uint>(::getuid())) {
        return true;
    }
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("Tarnwick serves only the user who runs it"));
    return false;
}

DBusScriptInfoList TarnwickService::ListScripts() {
    DBusScriptInfoList list;
    if (!callerAllowed()) {
        return list;
    }
    for (const ScriptPtr& script : scriptsManager.scripts.value()) {
        list.append({script->id(), script->name(), script->category(), script->builtIn()});
    }
    return list;
}

void TarnwickService::setHotKeysSource(std::function<std::vector<RegisteredHotKey>()> source) {
    hotKeysSource = std::move(source);
}

DBusDictionaryList TarnwickService::ListScriptDetails() {
    DBusDictionaryList list;
    if (!callerAllowed()) {
        return list;
    }
    // Without a source the scripts are still listed, with empty hot keys.
    const std::vector<RegisteredHotKey> hotKeys =
        hotKeysSource ? hotKeysSource() : std::vector<RegisteredHotKey>();
    for (const ScriptDetails& details :
         ScriptDetails::of(scriptsManager.scripts.value(), hotKeys)) {
        list.append(details.toMap());
    }
    return list;
}

DBusDictionaryList TarnwickService::ListRuns() {
    DBusDictionaryList list;
    if (!callerAllowed()) {
        return list;
    }
    for (const RunningScriptPtr& running : executor.runningScripts.value()) {
        const auto tracked = runs.find(running->id());
        list.append({{QStringLiteral("runId"), running->id()},
                     {QStringLiteral("scriptId"),
                      tracked != runs.end() ? tracked->second.scriptId : QString()},
                     {QStringLiteral("name"), running->name()},
                     {QStringLiteral("startDate"), running->startDate().toString(Qt::ISODate)},
                     {QStringLiteral("running"), running->isRunning()},
                     // A waiting command follows the process past the instance's end.
                     {QStringLiteral("pid"),
                      qlonglong(running->process() ? running->process()->processId() : 0)}});
    }
    for (const auto& [runId, script] : executor.deferredStartList()) {
        list.append({{QStringLiteral("runId"), runId},
                     {QStringLiteral("scriptId"), script->id()},
                     {QStringLiteral("name"), script->name()},
                     {QStringLiteral("startDate"), QString()},
                     {QStringLiteral("running"), false},
                     {QStringLiteral("queued"), true}});
    }
    return list;
}

QString TarnwickService::RunScript(const QString& idOrName) {
    return RunScriptWithArguments(idOrName, {});
}

QString TarnwickService::RunScriptWithArguments(const QString& idOrName,
                                                const QStringList& arguments) {
    if (!callerAllowed()) {
        return {};
    }
    return start(idOrName, arguments);
}

QString TarnwickService::RunScriptWithParameters(const QString& idOrName,
                                                 const DBusStringMap& parameters,
                                                 const QStringList& arguments) {
    if (!callerAllowed()) {
        return {};
    }
    return start(idOrName, arguments, parameters);
}

QString TarnwickService::RunScriptWithOutput(const QString& idOrName, const QStringList& arguments,
                                             const QDBusUnixFileDescriptor& standardOutput,
                                             const QDBusUnixFileDescriptor& standardError) {
    return RunScriptWithParametersAndOutput(idOrName, {}, arguments, standardOutput, standardError);
}

QString
TarnwickService::RunScheduledScriptWithOutput(const QString& idOrName,
                                              const QDBusUnixFileDescriptor& standardOutput,
                                              const QDBusUnixFileDescriptor& standardError) {
    return startWithOutput(idOrName, {}, {}, standardOutput, standardError, true);
}

QString TarnwickService::RunScriptWithParametersAndOutput(
    const QString& idOrName, const DBusStringMap& parameters, const QStringList& arguments,
    const QDBusUnixFileDescriptor& standardOutput, const QDBusUnixFileDescriptor& standardError) {
    return startWithOutput(idOrName, parameters, arguments, standardOutput, standardError, false);
}

QString TarnwickService::startWithOutput(const QString& idOrName, const DBusStringMap& parameters,
                                         const QStringList& arguments,
                                         const QDBusUnixFileDescriptor& standardOutput,
                                         const QDBusUnixFileDescriptor& standardError,
                                         bool scheduled) {
    if (!callerAllowed()) {
        return {};
    }
    if (!standardOutput.isValid() || !standardError.isValid()) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Two open descriptors are needed for the output."));
        return {};
    }
    // Copies of our own: the message's go with it.
    UniqueFd out(::fcntl(standardOutput.fileDescriptor(), F_DUPFD_CLOEXEC, 3));
    UniqueFd err(::fcntl(standardError.fileDescriptor(), F_DUPFD_CLOEXEC, 3));
    if (!out || !err) {
        sendErrorReply(QDBusError::LimitsExceeded,
                       QStringLiteral("Tarnwick has no descriptor left for the output."));
        return {};
    }
    const QString caller = calledFromDBus() ? message().service() : QString();
    const QString runId = start(idOrName, arguments, parameters, scheduled);
    const auto it = runs.find(runId);
    if (runId.isEmpty() || it == runs.end()) {
        return runId; // the error has been answered
    }
    // Set before the event loop runs again, and so before the run's first output is handed
    // over: nothing of it can pass by.
    Run& run = it->second;
    run.forwardedTo = caller;
    run.forwarder = std::make_unique<OutputForwarder>(
        std::move(out), std::move(err), [this, runId] { forwardingDrained(runId); },
        [this, runId] {
            // The reader has seen enough (`| head`): as in a shell's pipeline, the writer stops.
            const auto found = runs.find(runId);
            const RunningScriptPtr running =
                found != runs.end() ? found->second.running.lock() : nullptr;
            if (running && running->isRunning()) {
                executor.stop(running);
            }
        });
    if (!caller.isEmpty()) {
        watch(caller);
    }
    if (run.ended) {
        run.forwarder->finish();
    }
    return runId;
}

QString TarnwickService::start(const QString& idOrName, const QStringList& arguments,
                               const DBusStringMap& parameters, bool scheduled) {
    const ScriptStart::Outcome found = ScriptStart::find(scriptsManager.scripts.value(), idOrName);
    if (found.failure != ScriptStart::Failure::none) {
        sendErrorReply(errorName(found.failure), found.message);
        return {};
    }
    startingScript = found.script;
    // A systemd timer of Tarnwick's hands its run over as one of the schedule.
    const StartRequest request{
        found.script, scheduled ? RunOrigin::schedule : RunOrigin::bus, parameters, arguments, {}};
    const ScriptStart::Outcome started = ScriptStart::start(executor, request, "RunScript(_:)");
    startingScript.reset();
    if (started.failure != ScriptStart::Failure::none) {
        sendErrorReply(errorName(started.failure), started.message);
        return {};
    }
    if (!started.queuedRunId.isEmpty()) {
        // Followed, stopped and forwarded as any run; its output comes once it begins.
        Run& run = runs[started.queuedRunId];
        run.queued = true;
        run.scriptId = found.script->id();
        return started.queuedRunId;
    }
    const RunningScriptPtr& running = started.running;
    if (runs.find(running->id()) == runs.end()) {
        track(running, found.script->id());
    }
    if (history && calledFromDBus()) {
        // Answered once the record is in place: an end of the program right after the answer
        // must not lose the run the caller was told of. A stuck history delays it only so long.
        setDelayedReply(true);
        unansweredStarts[running->id()].emplace_back(QDBusContext::connection(), message());
        QTimer::singleShot(startAnswerWaitMs, this,
                           [this, runId = running->id()] { answerStart(runId); });
    }
    return running->id();
}

void TarnwickService::setRunHistory(RunHistory* recorder) {
    if (history) {
        disconnect(history, nullptr, this, nullptr);
    }
    history = recorder;
    if (history) {
        connect(history, &RunHistory::recordOpened, this,
                [this](const QString& runId) { answerStart(runId); });
    }
}

void TarnwickService::answerStart(const QString& runId) {
    const auto found = unansweredStarts.find(runId);
    if (found == unansweredStarts.end()) {
        return;
    }
    for (auto& [bus, call] : found->second) {
        bus.send(call.createReply(runId));
    }
    unansweredStarts.erase(found);
}

void TarnwickService::StopRun(const QString& runId) {
    if (!callerAllowed() || executor.cancelDeferredStart(runId)) {
        return; // a queued start is stopped by dropping it
    }
    if (const RunningScriptPtr running = runToStop(runId, false)) {
        executor.stop(running);
    }
}

void TarnwickService::ForceStopRun(const QString& runId) {
    if (!callerAllowed() || executor.cancelDeferredStart(runId)) {
        return;
    }
    if (const RunningScriptPtr running = runToStop(runId, true)) {
        executor.forceStop(running);
    }
}

// Finds the run to act on, or sends the error reply and returns null. An ended run answers
// NotRunning only while its record is kept; after forget() the same id answers NoSuchRun.
RunningScriptPtr TarnwickService::runToStop(const QString& runId, bool evenIfStopped) {
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        sendErrorReply(TarnwickBus::noSuchRunError(),
                       QStringLiteral("No run has the id ") + quoted(runId) + QLatin1Char('.'));
        return nullptr;
    }
    // The record holds the run weakly; the pointer returned keeps it alive while the caller stops
    // it.
    RunningScriptPtr running = it->second.running.lock();
    // A stopped run that still runs (it ignores SIGINT) can still be forced.
    if (it->second.ended || !running || running->hasEnded() ||
        (!evenIfStopped && !running->isRunning())) {
        sendErrorReply(TarnwickBus::notRunningError(),
                       QStringLiteral("The run ") + quoted(runId) +
                           QStringLiteral(" has already ended or been stopped."));
        return nullptr;
    }
    return running;
}

void TarnwickService::ShowMainWindow() {
    if (!callerAllowed()) {
        return;
    }
    if (showMainWindowCallback) {
        showMainWindowCallback();
    }
}

void TarnwickService::ShowLauncher() {
    if (!callerAllowed()) {
        return;
    }
    if (showLauncherCallback) {
        showLauncherCallback();
    }
}

QString TarnwickService::FollowRun(const QString& runId, bool& ended, int& exitCode,
                                   int& signalNumber) {
    // A bus string cannot hold NUL: it becomes U+FFFD, as bytes that are not UTF-8 did, rather
    // than ending the text there.
    QString log = follow(runId, false, ended, exitCode, signalNumber).value_or(QString());
    log.replace(QChar(0), QChar::ReplacementCharacter);
    return log;
}

QByteArray TarnwickService::FollowRunBytes(const QString& runId, bool& ended, int& exitCode,
                                           int& signalNumber) {
    return follow(runId, true, ended, exitCode, signalNumber).value_or(QString()).toUtf8();
}

std::optional<QString> TarnwickService::follow(const QString& runId, bool bytes, bool& ended,
                                               int& exitCode, int& signalNumber) {
    ended = false;
    exitCode = -1;
    signalNumber = 0;
    if (!callerAllowed()) {
        return std::nullopt;
    }
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        sendErrorReply(TarnwickBus::noSuchRunError(),
                       QStringLiteral("No run has the id ") + quoted(runId) + QLatin1Char('.'));
        return std::nullopt;
    }
    Run& run = it->second;
    const RunningScriptPtr running = run.running.lock();
    const auto addFollower = [&] {
        if (!calledFromDBus()) {
            return;
        }
        const QString follower = message().service();
        if (bytes) {
            run.byteFollowers.insert(follower);
        } else {
            if (run.followers.isEmpty()) {
                run.decoders = {}; // output is decoded only while someone follows
            }
            run.followers.insert(follower);
        }
        watch(follower);
    };
    if (run.queued && !run.ended) {
        addFollower();
        return QString(); // its output follows once it begins
    }
    if (run.ended || !running) {
        ended = true;
        exitCode = run.exitCode;
        signalNumber = run.signalNumber;
        // The log only of a run that keeps it; the others' went with their end.
        return running && running->keep() ? running->logs.value() : QString();
    }
    addFollower();
    // Every part of the output that comes after this answer is sent as a signal.
    return running->logs.value();
}

void TarnwickService::runsChanged(const RunningScriptList& list) {
    for (const RunningScriptPtr& running : list) {
        const auto known = running ? runs.find(running->id()) : runs.end();
        if (running && known != runs.end() && known->second.queued) {
            track(running, known->second.scriptId); // a queued start that began
        } else if (running && known == runs.end()) {
            // A run from the menu, a hot key or the main window: its script is known by name.
            const QString scriptId =
                startingScript ? startingScript->id()
                               : ScriptLookup::uniqueIdForName(scriptsManager.scripts.value(),
                                                               running->name());
            track(running, scriptId);
        }
    }
}

TarnwickService::Run& TarnwickService::track(const RunningScriptPtr& running,
                                             const QString& scriptId) {
    const QString runId = running->id();
    Run& run = runs[runId];
    run.running = running;
    run.scriptId = scriptId;
    run.queued = false;
    connect(running.get(), &RunningScript::ended, this, [this, runId] { runEnded(runId); });
    connect(running.get(), &RunningScript::outputReceived, this,
            [this, runId](OutputStream stream, const QByteArray& bytes) {
                outputReceived(runId, stream, bytes);
            });
    emit RunStarted(runId, scriptId);
    if (running->hasEnded()) {
        runEnded(runId);
    }
    return run;
}

void TarnwickService::runEnded(const QString& runId) {
    const auto it = runs.find(runId);
    if (it == runs.end() || it->second.ended) {
        return;
    }
    Run& run = it->second;
    if (const RunningScriptPtr running = run.running.lock()) {
        run.exitCode = running->exitCode().value_or(-1);
        run.signalNumber = running->terminationSignal().value_or(0);
        // Output that comes later (a child of the script that goes on) is not followed.
        running->disconnect(this);
    }
    run.ended = true;
    if (!run.followers.isEmpty()) {
        for (std::size_t i = 0; i < run.decoders.size(); ++i) {
            sendOutput(runId, run.followers, run.decoders[i].finish());
        }
    }
    const QSet<QString> followers =
        std::exchange(run.followers, {}) + std::exchange(run.byteFollowers, {});
    emit RunEnded(runId, run.scriptId, run.exitCode, run.signalNumber);
    for (const QString& follower : followers) {
        unwatchIfIdle(follower);
    }
    if (run.forwarder) {
        run.forwarder->finish(); // RunFinished follows once it is all written
    }
    QTimer::singleShot(followableAfterEndMs(), this, [this, runId] { forget(runId); });
}

void TarnwickService::queuedStartDropped(const QString& runId) {
    const auto it = runs.find(runId);
    if (it != runs.end() && it->second.queued) {
        it->second.queued = false;
        runEnded(runId); // never ran: no exit status, no signal
    }
}

void TarnwickService::outputReceived(const QString& runId, OutputStream stream,
                                     const QByteArray& bytes) {
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        return;
    }
    Run& run = it->second;
    if (run.forwarder) {
        const RunningScriptPtr running = run.running.lock();
        run.forwarder->push(stream, bytes,
                            running ? running->holdOutput(bytes.size()) : OutputBacklog::Hold());
    }
    if (!run.followers.isEmpty()) {
        const std::size_t index = stream == OutputStream::standardError ? 1 : 0;
        sendOutput(runId, run.followers, run.decoders[index].decode(bytes));
    }
    if (!run.byteFollowers.isEmpty()) {
        sendBytes(runId, run.byteFollowers, stream, bytes);
    }
}

void TarnwickService::sendBytes(const QString& runId, const QSet<QString>& followers,
                                OutputStream stream, const QByteArray& bytes) {
    if (!connection || bytes.isEmpty()) {
        return;
    }
    constexpr qsizetype partSize = 768 * 1024;
    const int number = stream == OutputStream::standardError ? 2 : 1;
    for (qsizetype from = 0; from < bytes.size(); from += partSize) {
        const QByteArray part = bytes.mid(from, partSize);
        for (const QString& follower : followers) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(
                follower, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
                QStringLiteral("RunOutputBytes"));
            signal << runId << number << part;
            connection->send(signal);
        }
    }
}

void TarnwickService::sendOutput(const QString& runId, const QSet<QString>& followers,
                                 const QString& text) {
    if (!connection || text.isEmpty()) {
        return;
    }
    // Parts of at most 256 Ki characters (768 KiB of UTF-8), whole characters only, so that no
    // message grows beyond what the bus and a slow follower take in one go.
    constexpr qsizetype partSize = 256 * 1024;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype size = std::min(partSize, text.size() - from);
        if (from + size < text.size() && text.at(from + size - 1).isHighSurrogate()) {
            --size;
        }
        QString part = text.mid(from, size);
        part.replace(QChar(0), QChar::ReplacementCharacter); // a bus string ends at NUL
        from += size;
        for (const QString& follower : followers) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(
                follower, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
                QStringLiteral("RunOutput"));
            signal << runId << part;
            connection->send(signal);
        }
    }
}

// Called when the forwarder has written everything after finish(). As finish() is called only for
// an ended run, the exit code and signal are final here.
void TarnwickService::forwardingDrained(const QString& runId) {
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        return;
    }
    Run& run = it->second;
    // Emptied at once, so that RunFinished is sent only once and the client no longer counts as
    // waiting when unwatchIfIdle() looks.
    const QString caller = std::exchange(run.forwardedTo, {});
    if (connection && !caller.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(caller, TarnwickBus::objectPath(),
                                                                 TarnwickBus::interfaceName(),
                                                                 QStringLiteral("RunFinished"));
        signal << runId << run.exitCode << run.signalNumber;
        connection->send(signal);
    }
    // Not from within the forwarder's own call.
    QMetaObject::invokeMethod(
        this,
        [this, runId, caller] {
            // Looked up again, because the record or its forwarder may have gone before this
            // queued call runs.
            const auto found = runs.find(runId);
            if (found != runs.end() && found->second.forwardedTo.isEmpty()) {
                found->second.forwarder.reset();
            }
            if (!caller.isEmpty()) {
                unwatchIfIdle(caller);
            }
        },
        Qt::QueuedConnection);
}

// One watch serves all runs of a client, however many it follows.
void TarnwickService::watch(const QString& name) {
    if (!followerWatcher.watchedServices().contains(name)) {
        followerWatcher.addWatchedService(name);
    }
}

void TarnwickService::unwatchIfIdle(const QString& name) {
    for (const auto& [id, run] : runs) {
        if (run.followers.contains(name) || run.byteFollowers.contains(name) ||
            run.forwardedTo == name) {
            return;
        }
    }
    followerWatcher.removeWatchedService(name);
}

void TarnwickService::followerGone(const QString& name) {
    followerWatcher.removeWatchedService(name);
    for (auto& [id, run] : runs) {
        run.followers.remove(name);
        run.byteFollowers.remove(name);
        if (run.forwardedTo == name) {
            // Nobody waits for this output any more; the run itself goes on.
            run.forwardedTo.clear();
            run.forwarder.reset();
        }
    }
}

// Removes an ended run's record, after which its id is unknown to clients. A forwarder still at
// work puts this off: with the default delay it is checked at 60 s, 120 s and so on, until the
// output is written or the reader has gone.
void TarnwickService::forget(const QString& runId) {
    const auto it = runs.find(runId);
    if (it != runs.end() && it->second.ended && !it->second.forwarder) {
        runs.erase(it);
    } else if (it != runs.end() && it->second.ended) {
        // Still writing for a slow reader: look again later.
        QTimer::singleShot(followableAfterEndMs(), this, [this, runId] { forget(runId); });
    }
}
