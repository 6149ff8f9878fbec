/*
 * Turns a request to run a script into a child process and follows it until its end has been
 * handled. A start passes the check of the options, then begin, which has launch do the work and
 * may list a failure as a row. A launched run stays in activeRuns, keyed by its process, until its
 * output has drained; runningScripts is the published list and can lose the entry earlier. Starts
 * that must wait sit in deferred, and the end of a run begins the next one of the same script.
 * Timers capture the process pointer and look it up in activeRuns again, so a late one does
 * nothing.
 */
#include "ScriptExecutorManager.h"

#include "AppLogger.h"
#include "ChildProcess.h"
#include "RunEnvironment.h"
#include "RunLogFolder.h"
#include "ScriptFile.h"
#include "ScriptOptionsStore.h"
#include "StartFailure.h"
#include "TemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Or-ed onto the mode the script file already has, so 0600 would become 0700: the file is executed
// itself, and the kernel refuses one without an execute bit.
constexpr mode_t ownerExecute = 0100;

QString urlText(const QString& path) {
    return QUrl::fromLocalFile(path).toString();
}

// A new private file for the run's whole output; none (the run goes on without it) when the
// system refuses.
UniqueFd createLogFile(const QString& path) {
    // O_EXCL makes an existing name an error instead of reusing its file, and O_CLOEXEC keeps the
    // descriptor out of the scripts that are launched.
    UniqueFd fd(::open(QFile::encodeName(path).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        AppLogger::error(
            AppError::fromErrno(errno, QStringLiteral("The log file \"%1\" couldn't be created.")
                                           .arg(QFileInfo(path).fileName())),
            "startExecution(of:)", __LINE__);
    }
    return fd;
}

} // namespace

ScriptExecutorManager::ScriptExecutorManager(QObject* parent)
    : QObject(parent), runningScripts(RunningScriptList{}) {
    // Whoever changes the queue only has to emit this signal: the counts shown on the runs follow
    // from it.
    connect(this, &ScriptExecutorManager::deferredStartsChanged, this,
            &ScriptExecutorManager::showQueuedStarts);
}

// Children that still run are left running, as at the end of the program. The log files of
// the entries that are not kept go; a kept one stays for whoever opened it.
ScriptExecutorManager::~ScriptExecutorManager() {
    for (const RunningScriptPtr& running : runningScripts.value()) {
        if (!running->keep()) {
            running->removeLogFile();
        }
    }
}

// The script's saved options are not looked up on this path, unlike in start: folder, time limit
// and policy are those of a default RunContext.
ExecutionResult ScriptExecutorManager::startExecution(const ScriptPtr& script) {
    return startExecution(script, RunContext{});
}

// Builds the context from the script's saved options and binds the given parameters to the
// declared ones. A refusal here returns before begin, so it lists no failed row and leaves an
// earlier one in place.
ExecutionResult ScriptExecutorManager::start(const StartRequest& request) {
    // Before the context is made: the check reads a mended file again.
    if (auto failure = unknownOptions()) {
        return ExecutionResult::failure(*failure);
    }
    RunContext context = contextFor(request.script, request.origin, request.arguments);
    context.triggerPath = request.triggerPath;
    // A null script skips the binding and goes on to launch, which answers with the inconsistency
    // error.
    if (request.script) {
        const ScriptOptions options =
            optionsStoreValue ? optionsStoreValue->options(request.script->id()) : ScriptOptions{};
        const ParameterBinding binding =
            ParameterBinding::bind(options.parameters, request.parameters);
        if (!binding.ok()) {
            AppError failure = makeError(ExecutorManagerError::badParameter);
            failure.failureReason = binding.error;
            return ExecutionResult::failure(failure);
        }
        context.parameters = binding.values;
    }
    return begin(request.script, context, {});
}

// Returns the reason why nothing may start, or none. Having no options store at all is not an
// error: the callers then work with default options.
std::optional<AppError> ScriptExecutorManager::unknownOptions() {
    // Options that cannot be read leave the run's context unknown: nothing starts in a guess.
    if (!optionsStoreValue || optionsStoreValue->optionsKnown()) {
        return std::nullopt;
    }
    AppError failure = makeError(ExecutorManagerError::badContext);
    failure.failureReason =
        QStringLiteral("Its run options could not be read (%1); no script starts until "
                       "%2 is mended or moved away.")
            .arg(optionsStoreValue->loadError(),
                 QFileInfo(optionsStoreValue->filePath()).fileName());
    return failure;
}

// Translates the saved options into a context. The parameters and the trigger path are not filled
// in here; start adds them to what this returns.
RunContext ScriptExecutorManager::contextFor(const ScriptPtr& script, RunOrigin origin,
                                             QStringList arguments) const {
    RunContext context;
    context.origin = origin;
    context.arguments = std::move(arguments);
    if (!script) {
        return context;
    }
    const ScriptOptions options =
        optionsStoreValue ? optionsStoreValue->options(script->id()) : ScriptOptions{};
    context.environment = options.environment;
    // A limit of 90 seconds becomes 90000 ms; 0 stays 0, for which launch sets no timer.
    context.timeLimitMs = options.timeLimitSeconds * 1000;
    context.policy = options.policy;
    context.parametersAsArguments = options.parametersAsArguments;
    context.argumentsFirst = options.argumentsFirst;
    if (!options.workingFolder.isEmpty()) {
        const QString folder = options.workingFolder;
        // "~" gives the home folder itself and "~/work" the home folder followed by "/work", since
        // mid(1) drops just the tilde. Something like "~other/work" is left as it is, and launch
        // refuses it unless it is a folder.
        context.workingFolder =
            folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/"))
                ? QDir::homePath() + folder.mid(1)
                : folder;
    } else if (script->isLinked()) {
        // A linked script runs in the folder that holds its file; when the file can't be resolved,
        // it runs in the home folder like an unlinked one.
        const std::optional<QString> path = script->resolveBookmarkAndUpdateIfNeeded();
        context.workingFolder = path ? QFileInfo(*path).absolutePath() : QDir::homePath();
    } else {
        context.workingFolder = QDir::homePath();
    }
    return context;
}

// A run that was stopped, or whose process has exited while its output still drains, counts as
// going on: hasEnded turns true only when endOfRun records the end.
bool ScriptExecutorManager::hasRunGoingOn(const QString& scriptId) const {
    return std::any_of(activeRuns.begin(), activeRuns.end(), [&](const auto& entry) {
        return entry.second.script->id() == scriptId && !entry.second.running->hasEnded();
    });
}

int ScriptExecutorManager::deferredStarts(const QString& scriptId) const {
    return int(std::count_if(deferred.begin(), deferred.end(), [&](const Deferred& start) {
        return start.script->id() == scriptId;
    }));
}

void ScriptExecutorManager::clearDeferredStarts(const QString& scriptId) {
    // The ids are collected first and announced after the erasing, so that a handler which looks
    // at the queue no longer finds these starts in it.
    std::vector<QString> dropped;
    std::erase_if(deferred, [&](const Deferred& start) {
        const bool match = start.script->id() == scriptId;
        if (match) {
            dropped.push_back(start.runId);
        }
        return match;
    });
    if (dropped.empty()) {
        return;
    }
    for (const QString& runId : dropped) {
        emit deferredStartDropped(runId, scriptId);
    }
    emit deferredStartsChanged(scriptId);
}

// Works only while the run is in activeRuns, because the entry itself doesn't know its script's
// id. Once the end has been handled, this does nothing.
void ScriptExecutorManager::clearDeferredStarts(const RunningScriptPtr& running) {
    if (const ActiveRun* run = running ? activeRun(running) : nullptr) {
        clearDeferredStarts(run->script->id());
    }
}

void ScriptExecutorManager::showQueuedStarts(const QString& scriptId) {
    // On the newest listed run that goes on: the one the next start waits for last.
    RunningScriptPtr shown;
    // New runs are appended to the list, so the last match is the newest; each match replaces the
    // one before.
    for (const RunningScriptPtr& running : runningScripts.value()) {
        const ActiveRun* run = activeRun(running);
        if (run && run->script->id() == scriptId && !running->hasEnded()) {
            shown = running;
        }
    }
    const int count = deferredStarts(scriptId);
    // The other runs of the script are set to 0, so that the count appears once. With no listed
    // run going on, shown is null and all of them get 0.
    for (auto& [key, run] : activeRuns) {
        if (run.script->id() == scriptId) {
            run.running->setQueuedStarts(run.running == shown ? count : 0);
        }
    }
}

// False means that no such start is waiting: the id is unknown, or its start has already begun or
// been dropped.
bool ScriptExecutorManager::cancelDeferredStart(const QString& runId) {
    const auto found = std::find_if(deferred.begin(), deferred.end(),
                                    [&](const Deferred& start) { return start.runId == runId; });
    if (found == deferred.end()) {
        return false;
    }
    // Copied before the erase, which makes the iterator invalid; both signals still need it.
    const QString scriptId = found->script->id();
    deferred.erase(found);
    emit deferredStartDropped(runId, scriptId);
    emit deferredStartsChanged(scriptId);
    return true;
}

std::vector<std::pair<QString, ScriptPtr>> ScriptExecutorManager::deferredStartList() const {
    std::vector<std::pair<QString, ScriptPtr>> list;
    for (const Deferred& start : deferred) {
        list.emplace_back(start.runId, start.script);
    }
    return list;
}

// The run id is made now, so that the caller can cancel the waiting start by it; launch later
// gives the same id to the run. The context is stored as it is: options changed during the wait
// don't reach this start, whereas the script's text is read when it is launched.
ExecutionResult ScriptExecutorManager::defer(const ScriptPtr& script, const RunContext& context) {
    const QString runId = RunningScript::newId();
    deferred.push_back(Deferred{script, context, runId});
    emit deferredStartsChanged(script->id());
    return ExecutionResult::deferred(runId);
}

// Begins the oldest waiting start of this script, if no other run of it goes on. Starts are
// appended to the queue and searched from its front, so those of one script begin in the order
// they were asked for.
void ScriptExecutorManager::startDeferred(const QString& scriptId) {
    if (hasRunGoingOn(scriptId)) {
        return;
    }
    const auto found = std::find_if(deferred.begin(), deferred.end(), [&](const Deferred& start) {
        return start.script->id() == scriptId;
    });
    if (found == deferred.end()) {
        return;
    }
    // A copy, because the entry leaves the queue before it begins; the count shown with the
    // script's runs then no longer includes it.
    const Deferred next = *found;
    deferred.erase(found);
    emit deferredStartsChanged(scriptId);
    const ExecutionResult result = begin(next.script, next.context, next.runId);
    if (const RunningScriptPtr running = result.runningScript()) {
        emit deferredStartBegan(running, next.script);
    } else if (!result) {
        AppLogger::error(result.error(), "startExecution(of:)", __LINE__);
        emit deferredStartFailed(next.script, result.error(), result.failedStart());
        emit deferredStartDropped(next.runId, scriptId);
        // A failed start has no process whose end would bring the next one, so the queue is moved
        // on here. Each round has taken one entry out, and the rounds stop when a start begins or
        // none waits.
        startDeferred(scriptId);
    }
}

ExecutionResult ScriptExecutorManager::startExecution(const ScriptPtr& script,
                                                      const RunContext& context) {
    // Also for a context made from the options (contextFor) by the caller.
    if (auto failure = unknownOptions()) {
        return ExecutionResult::failure(*failure);
    }
    // The empty run id marks a start that didn't come from the queue: begin reads it that way, and
    // the run gets a new id.
    return begin(script, context, {});
}

// The common path of direct and queued starts: launch decides the outcome, and this keeps the
// failed rows in step with it. A start put in the queue changes no row, as it has neither begun
// nor failed.
ExecutionResult ScriptExecutorManager::begin(const ScriptPtr& script, const RunContext& context,
                                             const QString& runId) {
    ExecutionResult result = launch(script, context, runId);
    if (!script || result.isDeferred()) {
        return result;
    }
    // An ignored start is what the script's policy asks for while a run goes on, so it gets no row
    // and an earlier failure stays visible.
    if (!result && isError(result.error(), ExecutorManagerError::startIgnored)) {
        return result;
    }
    // A later start replaces the script's failed row; but a queued start that begins does
    // not, or the row of the one before it in the queue that failed would go unseen.
    if (runId.isEmpty() || !result) {
        // Must come before the new row is listed below, which would otherwise be dropped together
        // with the old ones.
        dropFailedStarts(script->id());
    }
    // The command line and the bus tell their caller why; but a queued start's caller was
    // answered when it queued, so the row is the only place that says why it did not begin.
    const bool callerTold =
        context.origin == RunOrigin::commandLine || context.origin == RunOrigin::bus;
    if (!result && (!callerTold || !runId.isEmpty())) {
        // The row travels with the result, from which startDeferred passes it on in
        // deferredStartFailed.
        result.withFailedStart(listFailedStart(script, result.error()));
    }
    return result;
}

RunningScriptPtr ScriptExecutorManager::listFailedStart(const ScriptPtr& script,
                                                        const AppError& error) {
    auto entry = RunningScript::create(script->name());
    entry->recordStartFailure(StartFailure::explanation(script->content(), error));
    // The entry knows the script's name but not its id, so the id is kept beside it under the
    // entry's address. Whoever takes the entry out of failedStarts must erase this too: a later
    // entry could get the same address. It is set before the list is modified, so that a
    // subscriber's lookup finds it.
    failedStartScripts[entry.get()] = script->id();
    failedStarts.modify([&](RunningScriptList& list) { list.append(entry); });
    return entry;
}

void ScriptExecutorManager::dropFailedStarts(const QString& scriptId) {
    const RunningScriptList& list = failedStarts.value();
    // Looks first, so that the list isn't published again when nothing in it changes.
    const bool any = std::any_of(list.begin(), list.end(), [&](const RunningScriptPtr& entry) {
        const auto found = failedStartScripts.find(entry.get());
        return found != failedStartScripts.end() && found->second == scriptId;
    });
    if (!any) {
        return;
    }
    failedStarts.modify([&](RunningScriptList& entries) {
        entries.removeIf([&](const RunningScriptPtr& entry) {
            const auto found = failedStartScripts.find(entry.get());
            if (found == failedStartScripts.end() || found->second != scriptId) {
                return false;
            }
            failedStartScripts.erase(found);
            return true;
        });
    });
}

// Checks come first, then the policy, then the files and the process. A start that fails a check
// therefore never waits in the queue and never stops a running one. The run enters activeRuns and
// the list only after the process has been launched, so an earlier failure has just its files to
// clean up.
ExecutionResult ScriptExecutorManager::launch(const ScriptPtr& script, const RunContext& context,
                                              const QString& runId) {
    if (!script) {
        return ExecutionResult::failure(makeError(ExecutorManagerError::inconsistency));
    }
    // Blanks count as text: only a text without any character is empty.
    if (script->content().isEmpty()) {
        return ExecutionResult::failure(makeError(ExecutorManagerError::scriptIsEmpty));
    }
    RunEnvironment environment = RunEnvironment::inherited();
    if (const auto error = environment.apply(context.environment)) {
        AppError failure = makeError(ExecutorManagerError::badContext);
        failure.failureReason = QStringLiteral("Its environment: ") + *error;
        return ExecutionResult::failure(failure);
    }
    if (!context.workingFolder.isEmpty() && !QFileInfo(context.workingFolder).isDir()) {
        AppError failure = makeError(ExecutorManagerError::badContext);
        failure.failureReason = QStringLiteral("The working folder \u201C%1\u201D does not exist.")
                                    .arg(context.workingFolder);
        return ExecutionResult::failure(failure);
    }
    if (hasRunGoingOn(script->id())) {
        switch (context.policy) {
        case ScriptOptions::Policy::allowAnother:
            break;
        case ScriptOptions::Policy::ignoreNew:
            return ExecutionResult::failure(makeError(ExecutorManagerError::startIgnored));
        case ScriptOptions::Policy::stopRunning:
            for (const auto& [key, run] : activeRuns) {
                // A run already asked to stop is skipped, because a second stop would force it.
                // The loop can go on over activeRuns, since stop leaves the entry there until the
                // end is handled.
                if (run.script->id() == script->id() && !run.running->wasStopped()) {
                    stop(run.running);
                }
            }
            return defer(script, context);
        case ScriptOptions::Policy::queue:
            return defer(script, context);
        }
    }
    const std::optional<QString> location = tempraryFile();
    if (!location) {
        return ExecutionResult::failure(makeError(ExecutorManagerError::internalError));
    }
    const QString file = *location + QStringLiteral(".sh");
    AppLogger::debug(QStringLiteral("Save script to ") + urlText(file));

    // Read again: a linked script's file is read at this moment.
    if (auto error = ScriptFile::writePrivately(file, script->content().toUtf8())) {
        // Each failure from here on takes the file and its folder away again; after a successful
        // launch, endOfRun does it.
        ScriptFile::removeWithFolder(file);
        return ExecutionResult::failure(*error);
    }
    const auto mode = ScriptFile::permissions(file);
    if (const auto* error = std::get_if<AppError>(&mode)) {
        ScriptFile::removeWithFolder(file);
        return ExecutionResult::failure(*error);
    }
    if (auto error = ScriptFile::setPermissions(file, std::get<mode_t>(mode) | ownerExecute)) {
        ScriptFile::removeWithFolder(file);
        return ExecutionResult::failure(*error);
    }

    // A queued start brings the id it was given in defer; for a direct one runId is empty and a
    // new id is made.
    auto running = RunningScript::create(script->name(), runId);
    running->setKeep(script->keepLog());
    if (tailBytes != wholeLog) {
        // The setting is in bytes and the tail in characters of 2 bytes: the smallest setting,
        // 2048, gives 1024, the least that setTailLength takes.
        running->setTailLength(static_cast<qsizetype>(tailBytes / 2));
    }
    running->setKeepsLogText(keepsLogText);
    if (fileLimit > 0) {
        if (const std::optional<QString> folder = RunLogFolder::prepare()) {
            // The log is named after the script file: "abc.sh" gives "abc.log". When the folder or
            // the file can't be made, the run goes on without a log file.
            const QString logFile =
                *folder + QLatin1Char('/') + QFileInfo(file).completeBaseName() + ".log";
            if (UniqueFd fd = createLogFile(logFile)) {
                running->setLogFile(logFile, std::move(fd), fileLimit);
            }
        }
    }
    AppLogger::debug(QStringLiteral("try to execute ") + urlText(file));

    // Executing the file itself lets its interpreter line choose the interpreter; the three
    // arguments reach the script as its first three positional arguments, unless its options
    // drop them so that "$1" is the first one given.
    QStringList arguments;
    if (!context.argumentsFirst) {
        arguments = {QStringLiteral("/bin/sh"), QStringLiteral("-c"), file};
    }
    ParameterValues recorded;
    for (const ParameterValue& parameter : context.parameters) {
        // Set after the script's own environment was applied, so a parameter wins over a variable
        // of the same name. A secret one reaches the script this way but is left out of the
        // recorded values.
        environment.set("TARNWICK_PARAM_" + parameter.name.toUtf8(), parameter.value.toUtf8());
        // Other users may read any process's arguments, never its environment.
        if (context.parametersAsArguments && !parameter.secret) {
            arguments << parameter.value;
        }
        if (!parameter.secret) {
            recorded.push_back(parameter);
        }
    }
    // The given arguments follow the parameter values. With one value "a" passed as an argument
    // and one argument "b", the script sees them as $4 and $5, or as $1 and $2 when argumentsFirst
    // drops the three in front.
    arguments += context.arguments;
    running->setParameters(std::move(recorded), context.arguments);
    running->setOrigin(context.origin);
    auto process = std::make_shared<ChildProcess>(file, arguments);
    environment.set("TARNWICK_SCRIPT_ID", script->id().toUtf8());
    environment.set("TARNWICK_SCRIPT_NAME", script->name().toUtf8());
    environment.set("TARNWICK_RUN_ID", running->id().toUtf8());
    environment.set("TARNWICK_TRIGGER", RunOrigins::environmentName(context.origin).toUtf8());
    if (context.triggerPath.isEmpty()) {
        // One inherited from this program's own environment would otherwise reach the script as if
        // a path had triggered it.
        environment.unset("TARNWICK_TRIGGER_PATH");
    } else {
        environment.set("TARNWICK_TRIGGER_PATH", context.triggerPath.toUtf8());
    }
    process->setEnvironment(environment.entries());
    process->setWorkingDirectory(context.workingFolder);
    ChildProcess* key = process.get();
    // Connected before the launch, so that an early end isn't missed. The pointer serves as a key
    // for the lookup in activeRuns.
    connect(key, &ChildProcess::finished, this, [this, key] { processFinished(key); });

    running->setProcess(process);
    running->setRunning(true);
    if (auto error = running->startCapturingOutput()) {
        running->removeLogFile();
        ScriptFile::removeWithFolder(file);
        return ExecutionResult::failure(*error);
    }
    if (auto error = process->launch()) {
        running->removeLogFile();
        ScriptFile::removeWithFolder(file);
        return ExecutionResult::failure(*error);
    }
    // This reference keeps the process alive until its end is handled; the one in the run is
    // cleared as soon as the run is stopped.
    activeRuns.emplace(key, ActiveRun{script, running, std::move(process), file});
    if (context.timeLimitMs > 0) {
        // The timer goes with the process, so it never outlives the run.
        QPointer<ScriptExecutorManager> self(this);
        QTimer::singleShot(context.timeLimitMs, key, [self, key] {
            if (self) {
                self->timeOut(key);
            }
        });
    }
    runningScripts.modify([&](RunningScriptList& list) { list.append(running); });
    // After the append, since only listed runs are considered: the count of waiting starts moves
    // to this run, now the newest.
    showQueuedStarts(script->id());
    emit runStarted(script, running);
    return ExecutionResult::success(running);
}

void ScriptExecutorManager::processFinished(ChildProcess* process) {
    auto found = activeRuns.find(process);
    if (found == activeRuns.end()) {
        return;
    }
    // Handle the end once the output written before it is in the log. The run stays in
    // `activeRuns` until then, so the waiting callback holds nothing of it.
    QPointer<ScriptExecutorManager> self(this);
    found->second.running->whenOutputDrained([self, process] {
        if (!self) {
            return;
        }
        // Looked up again, because this runs later from the event loop and the entry may be gone
        // by then.
        auto run = self->activeRuns.find(process);
        if (run == self->activeRuns.end()) {
            return;
        }
        // Moved out before the erase, so that the process and the script live until this callback
        // returns. The erase comes before endOfRun, whose notifications then find the run no
        // longer active.
        ActiveRun ended = std::move(run->second);
        self->activeRuns.erase(run);
        self->endOfRun(ended);
        self->startDeferred(ended.script->id());
    });
}

void ScriptExecutorManager::endOfRun(const ActiveRun& run) {
    AppLogger::debug(QStringLiteral("script ") + run.script->name() +
                     QStringLiteral(" ended with code ") +
                     QString::number(run.process->terminationStatus()) + QStringLiteral(")"));
    run.running->setProcess(nullptr);
    run.running->setQueuedStarts(0);
    // Recorded before setRunning(false), so that a handler of isRunningChanged already finds the
    // exit code or signal and hasEnded true.
    run.running->recordEnd(run.process->exitCode(), run.process->terminationSignal());
    run.running->setRunning(false);
    if (!run.running->keep()) {
        RunningScriptPtr running = run.running;
        // Queued, so that the entry leaves the list only after the current callback, with its
        // start of the next waiting run, is done.
        QMetaObject::invokeMethod(
            this, [this, running] { remove(running); }, Qt::QueuedConnection);
    }
    ScriptFile::removeWithFolder(run.file);
}

// A linear search, since the map is keyed by process. The pointer leads into activeRuns and is
// good only until that entry is erased; null means that the end was handled or the run was never
// launched.
ScriptExecutorManager::ActiveRun*
ScriptExecutorManager::activeRun(const RunningScriptPtr& running) {
    for (auto& [key, run] : activeRuns) {
        if (run.running == running) {
            return &run;
        }
    }
    return nullptr;
}

// The first call interrupts the process; another one, while the run still hasn't ended, forces it.
void ScriptExecutorManager::stop(const RunningScriptPtr& running) {
    if (!running) {
        return;
    }
    if (running->wasStopped() && !running->hasEnded()) {
        forceStop(running);
        return;
    }
    // An ended or already detached run has no process here: then only the two assignments at the
    // end happen, and it isn't marked as stopped by the user.
    if (auto process = running->process(); process && process->isRunning()) {
        process->interrupt();
        running->recordStopRequested();
        if (activeRun(running)) {
            // The timer goes with the process, so it never outlives the run.
            ChildProcess* key = process.get();
            QPointer<ScriptExecutorManager> self(this);
            QTimer::singleShot(forceStopOfferDelay, key, [self, key] {
                if (self) {
                    self->offerForceStop(key);
                }
            });
        }
    }
    // The entry shows as not running at once, though the process may go on. activeRuns still holds
    // the process, which is how forceStop reaches it.
    running->setProcess(nullptr);
    running->setRunning(false);
}

// At its limit a run is stopped as the stop button does, and forced when it goes on.
void ScriptExecutorManager::timeOut(ChildProcess* process) {
    const auto found = activeRuns.find(process);
    if (found == activeRuns.end() || found->second.running->hasEnded()) {
        return;
    }
    const RunningScriptPtr running = found->second.running;
    // Recorded before the stop, so that a handler notified by the stop can already tell a time
    // limit from the stop button.
    running->recordTimedOut();
    // stop on a run already asked to stop would force it at once, without the delay below.
    if (!running->wasStopped()) {
        stop(running);
    }
    QPointer<ScriptExecutorManager> self(this);
    QTimer::singleShot(forceStopOfferDelay, process, [self, process] {
        if (!self) {
            return;
        }
        if (const auto run = self->activeRuns.find(process); run != self->activeRuns.end()) {
            self->forceStop(run->second.running);
        }
    });
}

void ScriptExecutorManager::offerForceStop(ChildProcess* process) {
    const auto found = activeRuns.find(process);
    if (found == activeRuns.end() || found->second.running->hasEnded()) {
        return;
    }
    const RunningScriptPtr running = found->second.running;
    // An entry that is gone cannot offer anything: it is forced.
    if (!runningScripts.value().contains(running)) {
        forceStop(running);
        return;
    }
    running->setForceStopAvailable(true);
}

void ScriptExecutorManager::forceStop(const RunningScriptPtr& running) {
    ActiveRun* run = running ? activeRun(running) : nullptr;
    // A run is forced at most once, and only while its process runs. The process comes from
    // activeRuns, because stop has cleared the one in the entry.
    if (!run || running->hasEnded() || running->wasForced() || !run->process->isRunning()) {
        return;
    }
    running->recordStopRequested();
    running->recordForceStopRequested();
    run->process->terminate();
    ChildProcess* key = run->process.get();
    QPointer<ScriptExecutorManager> self(this);
    QTimer::singleShot(killDelay, key, [self, key] {
        if (!self) {
            return;
        }
        // Killed only if the run is still in activeRuns after the delay; one whose end was handled
        // meanwhile is not found.
        if (const auto found = self->activeRuns.find(key); found != self->activeRuns.end()) {
            found->second.process->kill();
        }
    });
    running->setProcess(nullptr);
    running->setRunning(false);
}

void ScriptExecutorManager::remove(const RunningScriptPtr& running) {
    if (!running) {
        return;
    }
    // A failed start has no process, log file or place in runningScripts: only its row and the
    // script id kept for it go.
    if (running->neverStarted()) {
        if (failedStarts.value().contains(running)) {
            failedStartScripts.erase(running.get());
            failedStarts.modify([&](RunningScriptList& list) { list.removeAll(running); });
        }
        return;
    }
    if (!running->wasStopped()) {
        stop(running); // and forced later if it goes on: the entry is no longer there to do it
    } else if (running->canForceStop()) {
        // When forcing hasn't been offered yet, nothing is done here: the timer set by stop finds
        // the entry gone and forces the run itself.
        forceStop(running);
    }
    const QString id = running->id();
    const RunningScriptList& list = runningScripts.value();
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const RunningScriptPtr& r) { return r->id() == id; });
    if (!listed) {
        return; // nothing changes, so nothing is published
    }
    // The log file goes with the entry, even when the process still runs.
    running->removeLogFile();
    runningScripts.modify([&](RunningScriptList& entries) {
        entries.removeIf([&](const RunningScriptPtr& r) { return r->id() == id; });
    });
    // Its script's waiting starts are shown with another run of it, if one is listed.
    if (const ActiveRun* run = activeRun(running)) {
        showQueuedStarts(run->script->id());
    }
}

void ScriptExecutorManager::setLogTailBytes(qint64 bytes) {
    // Zero or less keeps the whole log, and a small value is raised: 100 becomes 2048. launch
    // reads the setting, so runs already started keep their tail.
    tailBytes = bytes <= 0 ? wholeLog : qMax<qint64>(2048, bytes);
}

void ScriptExecutorManager::setStopDelays(int forceStopOfferMs, int killMs) {
    // A negative delay counts as 0, which lets the timer fire as soon as the event loop is
    // reached. Timers already set keep their old delay.
    forceStopOfferDelay = qMax(0, forceStopOfferMs);
    killDelay = qMax(0, killMs);
}
