#include "TarnwickService.h"

#include "AppLogger.h"
#include "ScriptDetails.h"
#include "ScriptLookup.h"
#include "ScriptStart.h"
#include "TarnwickAdaptor.h"
#include "TarnwickBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>
#include <unistd.h>

namespace {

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
}

TarnwickService::~TarnwickService() {
    runsSubscription.cancel();
    unexport();
}

int TarnwickService::followableAfterEndMs() {
    return followableMs();
}

void TarnwickService::setFollowableAfterEndMs(int milliseconds) {
    followableMs() = milliseconds;
}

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

void TarnwickService::unexport() {
    if (connection) {
        connection->unregisterObject(TarnwickBus::objectPath());
        connection.reset();
    }
}

bool TarnwickService::callerAllowed() {
    if (!calledFromDBus()) {
        return true; // a direct call from this program
    }
    // The session bus admits only its user, but a bus configured otherwise must not let
    // another account run this user's scripts.
    const QDBusReply<uint> uid =
        QDBusContext::connection().interface()->serviceUid(message().service());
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
                     {QStringLiteral("running"), running->isRunning()}});
    }
    return list;
}

QString TarnwickService::RunScript(const QString& idOrName) {
    if (!callerAllowed()) {
        return {};
    }
    const ScriptStart::Outcome found = ScriptStart::find(scriptsManager.scripts.value(), idOrName);
    if (found.failure != ScriptStart::Failure::none) {
        sendErrorReply(errorName(found.failure), found.message);
        return {};
    }
    startingScript = found.script;
    const ScriptStart::Outcome started =
        ScriptStart::start(found.script, executor, "RunScript(_:)");
    startingScript.reset();
    if (started.failure != ScriptStart::Failure::none) {
        sendErrorReply(errorName(started.failure), started.message);
        return {};
    }
    const RunningScriptPtr& running = started.running;
    auto it = runs.find(running->id());
    Run& run = it != runs.end() ? it->second : track(running, found.script->id());
    run.held = running;
    return running->id();
}

void TarnwickService::StopRun(const QString& runId) {
    if (!callerAllowed()) {
        return;
    }
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        sendErrorReply(TarnwickBus::noSuchRunError(),
                       QStringLiteral("No run has the id ") + quoted(runId) + QLatin1Char('.'));
        return;
    }
    const RunningScriptPtr running = it->second.running.lock();
    if (it->second.ended || !running || !running->isRunning()) {
        sendErrorReply(TarnwickBus::notRunningError(),
                       QStringLiteral("The run ") + quoted(runId) +
                           QStringLiteral(" has already ended or been stopped."));
        return;
    }
    executor.stop(running);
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
    ended = false;
    exitCode = -1;
    signalNumber = 0;
    if (!callerAllowed()) {
        return {};
    }
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        sendErrorReply(TarnwickBus::noSuchRunError(),
                       QStringLiteral("No run has the id ") + quoted(runId) + QLatin1Char('.'));
        return {};
    }
    Run& run = it->second;
    const RunningScriptPtr running = run.running.lock();
    if (run.ended || !running) {
        ended = true;
        exitCode = run.exitCode;
        signalNumber = run.signalNumber;
        return running ? running->logs.value() : QString();
    }
    if (calledFromDBus()) {
        const QString follower = message().service();
        run.followers.insert(follower);
        followerWatcher.addWatchedService(follower);
    }
    if (!run.logsSubscription.isActive()) {
        // Every append is published here at once, so the log of the reply plus the RunOutput
        // signals that follow it are the whole log, in order.
        run.sentLength = running->logs.value().size();
        run.logsSubscription =
            running->logs.subscribe([this, runId](const QString& log) { sendOutput(runId, log); });
    }
    return running->logs.value();
}

void TarnwickService::runsChanged(const RunningScriptList& list) {
    for (const RunningScriptPtr& running : list) {
        if (running && runs.find(running->id()) == runs.end()) {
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
    connect(running.get(), &RunningScript::ended, this, [this, runId] { runEnded(runId); });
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
    }
    run.ended = true;
    run.logsSubscription.cancel();
    const QSet<QString> followers = std::exchange(run.followers, {});
    emit RunEnded(runId, run.scriptId, run.exitCode, run.signalNumber);
    for (const QString& follower : followers) {
        bool stillFollowing = false;
        for (const auto& [id, other] : runs) {
            stillFollowing = stillFollowing || other.followers.contains(follower);
        }
        if (!stillFollowing) {
            followerWatcher.removeWatchedService(follower);
        }
    }
    QTimer::singleShot(followableAfterEndMs(), this, [this, runId] { forget(runId); });
}

void TarnwickService::sendOutput(const QString& runId, const QString& log) {
    const auto it = runs.find(runId);
    if (it == runs.end()) {
        return;
    }
    Run& run = it->second;
    if (log.size() <= run.sentLength) {
        return;
    }
    const QString part = log.mid(run.sentLength);
    run.sentLength = log.size();
    if (!connection) {
        return;
    }
    for (const QString& follower : run.followers) {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(
            follower, TarnwickBus::objectPath(), TarnwickBus::interfaceName(),
            QStringLiteral("RunOutput"));
        signal << runId << part;
        connection->send(signal);
    }
}

void TarnwickService::followerGone(const QString& name) {
    followerWatcher.removeWatchedService(name);
    for (auto& [id, run] : runs) {
        if (run.followers.remove(name) && run.followers.isEmpty()) {
            run.logsSubscription.cancel();
        }
    }
}

void TarnwickService::forget(const QString& runId) {
    const auto it = runs.find(runId);
    if (it != runs.end() && it->second.ended) {
        runs.erase(it);
    }
}
